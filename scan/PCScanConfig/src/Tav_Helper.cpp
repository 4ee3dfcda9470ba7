#include "Tav_Helper.h"

#include "LogSys.h"
#include "PCScanConfig/QVRPCScanConfigTypes.h"
#include "ProgramStarter.h"

#include "OEMFramework/COEMManager.h"
#include "common/TavRecordWriter.h"

#include <plat/registry.h>

#include <plat/text.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex g_lock;
Tav_Helper* g_helper = nullptr;

// The spooler companion's event receiver, named in the records of its tasks.
constexpr CLSID CLSID_CTandry = plat::com::guid("{04163DC3-4FA8-4A95-820D-03413E562633}");

// A little-endian number into a record read from the server.
void put32(std::vector<BYTE>& r, std::size_t offset, ULONG value)
{
    for (int i = 0; i < 4; ++i)
        r[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

// An object identifier into its zero-filled 256-byte field; false when it does not fit whole.
bool putOid(std::vector<BYTE>& r, const std::wstring& oid)
{
    const std::string text = plat::toUtf8(oid);
    if (text.size() > 255)
        return false;
    std::fill(r.begin() + 464, r.begin() + 720, 0);
    std::copy(text.begin(), text.end(), r.begin() + 464);
    return true;
}

// A trace line of the helper.
void log(const std::string& text)
{
    PCScanConfig::LogSys(plat::fromUtf8(text));
}

} // namespace

// Tests, then tests again under the lock.
Tav_Helper* Tav_Helper::Instance()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_helper == nullptr)
        g_helper = new Tav_Helper();
    return g_helper;
}

// Under the same lock.
void Tav_Helper::ReleaseInstance()
{
    std::lock_guard<std::mutex> lock(g_lock);
    delete g_helper;
    g_helper = nullptr;
}

// The server's task manager, or none when the server cannot be reached.
Tav_Helper::Tav_Helper()
{
    if (FAILED(CreateTavTaskManager(manager_)))
        manager_.reset();
}

// The new polling interval.
HRESULT Tav_Helper::ModifyPollingIntervalInScanToPCTask(ULONG taskId, int intervalMs)
{
    log("Start Tav_Helper::ModifyPollingIntervalInScanToPCTask ()");
    return Edit("ModifyPollingIntervalInScanToPCTask", taskId, Purpose::Interval, L"", intervalMs);
}

// The scan watch of the registration.
HRESULT Tav_Helper::ModifyTavTaskFromStatusToScan(ULONG taskId, const std::wstring& instanceId)
{
    return Edit("ModifyTavTaskFromStatusToScan", taskId, Purpose::Scan, instanceId, 0);
}

// The fax watch of the registration.
HRESULT Tav_Helper::ModifyTavTaskFromStatusToFax(ULONG taskId, const std::wstring& instanceId)
{
    return Edit("ModifyTavTaskFromStatusToFax", taskId, Purpose::Fax, instanceId, 0);
}

// Back to the status watch.
HRESULT Tav_Helper::ModifyTavTaskFromScanFaxToStatus(ULONG taskId)
{
    return Edit("ModifyTavTaskFromScanFaxToStatus", taskId, Purpose::Status, L"", 0);
}

// Only the scan watch's instance id.
HRESULT Tav_Helper::ModifyInstanceIdInScanToPCTask(ULONG taskId, const std::wstring& instanceId)
{
    log("Start Tav_Helper::ModifyInstanceIdInScanToPCTask ()");
    return Edit("ModifyInstanceIdInScanToPCTask", taskId, Purpose::ScanInstance, instanceId, 0);
}

// Only the fax watch's instance id.
HRESULT Tav_Helper::ModifyInstanceIdInFaxToPCTask(ULONG taskId, const std::wstring& instanceId)
{
    return Edit("ModifyInstanceIdInFaxToPCTask", taskId, Purpose::FaxInstance, instanceId, 0);
}

// Stop, read, rewrite an SNMP agent record, start and save; Save's result.
HRESULT Tav_Helper::Edit(const char* name, ULONG taskId, Purpose purpose, const std::wstring& instanceId,
                         int intervalMs)
{
    const std::string end = std::string("End Tav_Helper::") + name + " ().";
    if (taskId == 0 || !manager_) {
        log(end + " fail");
        return E_FAIL;
    }
    // The instance id ends the OID the server polls and goes into the companion's command line.
    const bool takesInstance = purpose == Purpose::Scan || purpose == Purpose::Fax ||
                               purpose == Purpose::ScanInstance || purpose == Purpose::FaxInstance;
    if (takesInstance && !PCScanConfig::IsDigits(instanceId)) {
        log(end + " fail");
        return E_INVALIDARG;
    }
    ComPtr<ITavTaskInfo> task;
    HRESULT hr = manager_->GetTaskInfo(taskId, task.put());
    if (FAILED(hr) || !task) {
        log(end + " fail");
        return FAILED(hr) ? hr : E_FAIL;
    }
    log("spTavTaskManager->GetTaskInfo(). success");
    task->Stop();
    std::vector<BYTE> record(4096, 0);
    ULONG size = 0;
    HRESULT edited = E_FAIL;
    if (SUCCEEDED(task->GetMonitor(static_cast<ULONG>(record.size()), record.data(), &size))) {
        log("pTavTaskInfo->GetMonitor(). success");
        const ULONG type = static_cast<ULONG>(record[4]) | static_cast<ULONG>(record[5]) << 8 |
                           static_cast<ULONG>(record[6]) << 16 | static_cast<ULONG>(record[7]) << 24;
        if (size >= kEditedMonitorSize && size <= record.size() && type == kSnmpAgentMonitor) {
            log("Monitor type is snmp monitor");
            const std::wstring scanOid = kScanToPcOidPrefix + instanceId;
            const std::wstring faxOid = kFaxToPcOidPrefix + instanceId;
            auto purposeFields = [&](ULONG interval, ULONG valueType, BYTE at724, BYTE at980,
                                     const std::wstring& oid) {
                put32(record, 8, 0x20000);
                put32(record, 52, interval);
                put32(record, 720, valueType);
                record[724] = at724;
                record[980] = at980;
                return putOid(record, oid);
            };
            bool fits = true;
            switch (purpose) {
            case Purpose::Interval:
                put32(record, 52, static_cast<ULONG>(intervalMs));
                break;
            case Purpose::Scan:
                fits = purposeFields(3000, 0x40004, 0, 31, scanOid);
                break;
            case Purpose::Fax:
                fits = purposeFields(3000, 0x40004, 1, 7, faxOid);
                break;
            case Purpose::Status:
                fits = purposeFields(5000, 0x40008, 0, 7, kDeviceStatusOid);
                break;
            case Purpose::ScanInstance:
                fits = putOid(record, scanOid);
                break;
            case Purpose::FaxInstance:
                fits = putOid(record, faxOid);
                break;
            }
            if (!fits) {
                edited = E_INVALIDARG;
            } else {
                log("Setting monitor data.");
                edited = task->SetMonitor(size, record.data());
                if (SUCCEEDED(edited))
                    log("Setting monitor data is success.");
            }
        }
    }
    // The task runs again either way; a record left as it was is not reported as edited.
    task->Start();
    hr = task->Save();
    if (SUCCEEDED(hr) && FAILED(edited))
        hr = edited;
    log(end + (SUCCEEDED(hr) ? " success" : " fail"));
    return hr;
}

// The server's delete.
HRESULT Tav_Helper::DeleteTask(ULONG taskId)
{
    if (taskId == 0 || !manager_)
        return E_FAIL;
    return manager_->DeleteTask(taskId);
}

// The 1552-byte spooler monitor and the action record starting the companion.
HRESULT Tav_Helper::CallTaskServerWithParameter(ULONG eventMask, ULONG* taskId)
{
    if (!manager_)
        return E_FAIL;
    std::vector<BYTE> monitor(4096, 0), action(2048, 0);
    TavRecordWriter m(monitor.data(), 1552);
    m.U32(0, 0x10000);
    m.U32(4, 0x10000);
    m.U32(8, 0);
    m.U32(12, eventMask);
    TavRecordWriter a(action.data(), 44);
    a.U32(0, 0x10000);
    a.U32(4, 0x10000);
    a.Guid(12, GUID_WEX_PRODUCT);
    a.Guid(28, CLSID_CTandry);
    return manager_->CreateTask(100, 1552, monitor.data(), 44, action.data(), taskId);
}

// The OEM's registry key and value name, then the value.
std::wstring Tav_Helper::LoadOemSnmpSettings()
{
    COEMManager oem;
    std::wstring key, name;
    oem.Initialize();
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.registry.properties.snmpcommunityname", key);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_code", name);
    oem.UnInitialize();
    plat::RegKey reg;
    if (key.empty() || name.empty() || reg.open(HKEY_CURRENT_USER, key) != 0)
        return {};
    std::wstring value = reg.getString(name).value_or(L"");
    if (value.size() > 260)
        value.resize(260);
    return value;
}

// The status watch's record, the address and community whole in their fields.
HRESULT Tav_Helper::CreateStatusTask(const std::wstring& address, ULONG* taskId)
{
    if (!manager_)
        return E_FAIL;
    std::string community = plat::toUtf8(LoadOemSnmpSettings());
    if (community.empty())
        community = "public";
    const std::string host = plat::toUtf8(address);
    if (host.size() > 39 || community.size() > 127)
        return E_INVALIDARG;
    std::vector<BYTE> monitor(4096, 0), action(2048, 0);
    TavRecordWriter m(monitor.data(), 980);
    m.U32(0, 0x10000);
    m.U32(4, kSnmpAgentMonitor);
    m.U32(8, 0x20000);
    m.U32(12, 5000);
    m.Narrow(16, 40, host);
    m.Narrow(60, 128, community);
    m.U32(196, 10);
    m.Narrow(208, 256, plat::toUtf8(kDeviceStatusOid));
    m.U32(464, 0x40008);
    m.U32(724, 6);
    TavRecordWriter a(action.data(), 44);
    a.U32(0, 0x10000);
    a.U32(4, 0x10000);
    a.Guid(12, GUID_WEX_PRODUCT);
    a.Guid(28, CLSID_CTandry);
    return manager_->CreateTask(128, 980, monitor.data(), 44, action.data(), taskId);
}
