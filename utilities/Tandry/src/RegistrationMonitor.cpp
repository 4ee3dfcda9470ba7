#include "RegistrationMonitor.h"

#include "DeviceCommUtil.h"
#include "LogSys.h"
#include "RegistrationRequests.h"
#include "ScanToPCMonitor.h"
#include "Tav_Helper.h"
#include "common/StringUtil.h"

#include <plat/secret.h>

#include <utility>

namespace tandry {

using PCScanConfig::RegistrationReply;

// The configuration server's system trace.
void TavDebugLog(const std::wstring& text)
{
    PCScanConfig::LogSys(text);
}

// The sweeps for code 1 only.
int ScanToPCMonitor::Notify(std::uint16_t code)
{
    if (code == 1) {
        StartScanToPCRegistration();
        StartFaxToPCRegistration();
    }
    return 0;
}

// Every device of the task map that has its activated-device record: a USB device without a panel
// over USB, a network device with its credentials over the network. A device that refuses loses its
// task, its map entry and its credentials (a USB device its activated-device record); its records
// go only when its task went.
void ScanToPCMonitor::StartScanToPCRegistration()
{
    TavDebugLog(L"Start : ScanToPCMonitor::StartScanToPCRegistration()");
    credentials_.clear();
    tasks_.clear();
    const bool credentialsLoaded = LoadNWScanActivationData();
    LoadTavTaskStatus();
    ScanActivatedDeviceList devices;
    bool isUpdate = false;
    const bool devicesLoaded = LoadScanActivatedDeviceInfo(devices, isUpdate);

    // A refused device and the record that goes with it once its task is deleted.
    struct Failed {
        std::wstring key;
        ScanActivatedDeviceRecord* device = nullptr;
        ScanCredentialRecord* credential = nullptr;
    };
    std::vector<Failed> failed;
    for (const auto& [key, taskId] : tasks_) {
        ScanActivatedDeviceRecord* device = FindScanActivatedDevice(devices, key);
        if (device == nullptr)
            continue;
        if (device->is_usb) {
            // A device with a panel is left alone.
            if (!device->nonelcd)
                continue;
            std::wstring result;
            if (!RegisterUsbScanToPc(device->vid, device->pid, device->model, L"ADD", result))
                failed.push_back({key, device, nullptr});
            continue;
        }
        ScanCredentialRecord* credential = nullptr;
        for (ScanCredentialRecord& r : credentials_)
            if (r.port == key && !r.uniqueid.empty()) {
                credential = &r;
                break;
            }
        if (credential == nullptr)
            continue;
        if (!ReRegisterScanToPc(*credential, StringUtil::ToInt(taskId)))
            failed.push_back({key, nullptr, credential});
    }

    bool changed = false;
    for (const Failed& f : failed) {
        const auto it = tasks_.find(f.key);
        if (it == tasks_.end() || !DeleteTavTask(it->second))
            continue;
        tasks_.erase(it);
        changed = true;
        if (f.device != nullptr)
            f.device->drop = true;
        if (f.credential != nullptr)
            f.credential->drop = true;
    }
    if (changed) {
        if (credentialsLoaded)
            SaveScanActivationCred();
        SaveTavInfo();
        if (devicesLoaded)
            SaveScanActivatedDeviceInfo(devices, isUpdate);
    }
    TavDebugLog(L"End : ScanToPCMonitor::StartScanToPCRegistration()");
}

// The registration with the record's credentials; the task learns a new instance id.
bool ScanToPCMonitor::ReRegisterScanToPc(ScanCredentialRecord& record, int taskId)
{
    const std::wstring before = record.instanceid;
    std::wstring pin;
    // A PIN that does not open would be refused by the device: such a device is not asked.
    if (!PinText(record, pin)) {
        TavDebugLog(L"ScanToPCMonitor::ReRegisterScanToPc: the stored PIN of " + record.port +
                    L" does not open, the device is not asked");
        return true;
    }
    std::wstring result;
    const RegistrationReply reply = PCScanConfig::DeviceCommUtil::ExchangeScanRegistration(
        record.port, PCScanConfig::BuildScanToPcRegistrationXml(record.userid, pin, record.uniqueid, L"ADD"),
        record.instanceid, result);
    plat::wipeSecret(pin);
    if (reply == RegistrationReply::Accepted && record.instanceid != before)
        Tav_Helper::Instance()->ModifyInstanceIdInScanToPCTask(static_cast<ULONG>(taskId), record.instanceid);
    return reply != RegistrationReply::Refused;
}

// The configuration server's USB registration.
bool ScanToPCMonitor::RegisterUsbScanToPc(std::uint16_t vid, std::uint16_t pid, const std::wstring& model,
                                          const std::wstring& type, std::wstring& result)
{
    std::wstring regiBy;
    return ::ScanToPCMonitor::RegisterLocalUSBUser(vid, pid, model, type, result, regiBy);
}

// The configuration server's USB options exchange.
bool ScanToPCMonitor::SetUsbFaxToPcOption(std::uint16_t vid, std::uint16_t pid, const std::wstring& model)
{
    return ::ScanToPCMonitor::SetFax2PCOptionsOverUSB(vid, pid, model);
}

// Every device of the fax task map that has its activated-device record: over USB the options, over
// the network the registration with its credentials. A device that refuses (a USB device that cannot
// be reached) loses its task, its map entry and its activated-device record. Both files are written
// back, the task map in key order.
void ScanToPCMonitor::StartFaxToPCRegistration()
{
    TaskMap tasks;
    LoadFaxTavTaskStatus(tasks);
    if (tasks.empty())
        return;
    FaxCredentialMap credentials;
    LoadFax2PC_RegistrationInfo(credentials);
    FaxDeviceMap devices;
    const bool devicesLoaded = LoadFaxActivatedDeviceInfo(devices);
    std::vector<std::wstring> removed;
    for (const auto& [key, taskId] : tasks) {
        const auto device = FaxActivationFiles::Find(devices, key);
        if (device == devices.end())
            continue;
        bool refused = false;
        if (device->second.isusb != 0) {
            refused = !SetUsbFaxToPcOption(device->second.vendorid, device->second.productid,
                                           device->second.modelname);
        } else {
            const auto credential = FaxActivationFiles::Find(credentials, key);
            if (credential == credentials.end())
                continue;
            FaxActivationCredentials& c = credential->second;
            const std::wstring before = c.instanceid;
            const RegistrationReply reply = PCScanConfig::DeviceCommUtil::ExchangeFaxRegistration(
                credential->first, c.userid, c.uniqueid, c.instanceid);
            if (reply == RegistrationReply::Accepted && c.instanceid != before)
                Tav_Helper::Instance()->ModifyInstanceIdInFaxToPCTask(
                    static_cast<ULONG>(StringUtil::ToInt(taskId)), c.instanceid);
            refused = reply == RegistrationReply::Refused;
        }
        if (refused && DeleteTavTask(taskId)) {
            devices.erase(device);
            removed.push_back(key);
        }
    }
    for (const std::wstring& key : removed)
        tasks.erase(key);
    Tav_Helper::ReleaseInstance();
    SaveFaxTavInfo(tasks);
    if (devicesLoaded)
        SaveFaxActivatedDeviceInfo(devices);
}

// The server's delete of the number.
bool ScanToPCMonitor::DeleteTavTask(const std::wstring& taskId)
{
    TavDebugLog(L"Start : ScanToPCMonitor::DeleteTavTask() , task id = " + taskId);
    const std::int32_t id = StringUtil::ToInt(taskId);
    return SUCCEEDED(Tav_Helper::Instance()->DeleteTask(static_cast<ULONG>(id)));
}

namespace {

// The map's first entry of the task number loses its task and leaves the saved map.
template <class Load, class Save> void deleteTask(const std::wstring& taskId, Load load, Save save)
{
    TaskMap tasks;
    load(tasks);
    for (auto it = tasks.begin(); it != tasks.end(); ++it) {
        if (it->second != taskId)
            continue;
        if (ScanToPCMonitor::DeleteTavTask(taskId)) {
            tasks.erase(it);
            save(tasks);
        }
        return;
    }
}

} // namespace

// The scan task map's entry of the number.
int ScanToPCMonitor::DeleteScanToPcTask(const std::wstring& taskId)
{
    deleteTask(
        taskId,
        [this](TaskMap& tasks) {
            LoadTavTaskStatus();
            tasks = tasks_;
        },
        [this](const TaskMap& tasks) {
            tasks_ = tasks;
            SaveTavInfo();
        });
    return 1;
}

// The fax task map's entry of the number.
bool DeleteFaxToPcTask(const std::wstring& taskId)
{
    deleteTask(taskId, &ScanToPCMonitor::LoadFaxTavTaskStatus, &ScanToPCMonitor::SaveFaxTavInfo);
    return true;
}

} // namespace tandry
