#include "StatusMonitor.h"

#include "SnmpStatusReader.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "deviceio/StatusMonitorInfoReader.h"
#include "deviceio/UsbPrintPort.h"
#include "plat/variant.h"
#include "uimanager/IUIManagerServices.h"

#include <cstring>

using QVR::DeviceIO::StatusMonitorInfoReader;

namespace {

struct Level {
    const wchar_t* text;
    const wchar_t* word;
    int code;
};
constexpr Level kLevels[] = {{L"Error", L"error", 4}, {L"Warning", L"warning", 3}, {L"Info", L"ready", 2}};
constexpr int kOtherLevel = 12;

} // namespace

// An empty monitor.
StatusMonitor::StatusMonitor(IUIManagerServices* ui) : ui_(ui) {}

// Asks every worker to stop first, so that they end side by side, then joins them.
StatusMonitor::~StatusMonitor()
{
    std::lock_guard<std::mutex> l(lock_);
    for (auto& w : workers_)
        w.second->RequestStop();
    workers_.clear();
}

// The worker of the key, or null.
StatusWorker* StatusMonitor::Find(const std::wstring& key)
{
    std::lock_guard<std::mutex> l(lock_);
    auto it = workers_.find(key);
    return it == workers_.end() ? nullptr : it->second.get();
}

// The key; a worker for it with the record, or the record given to the one there.
bool StatusMonitor::startMonitor(DeviceData record, std::wstring& key)
{
    GetDeviceKey(record, key);
    std::lock_guard<std::mutex> l(lock_);
    auto it = workers_.find(key);
    if (it == workers_.end())
        workers_.emplace(key, std::make_unique<StatusWorker>(key, record));
    else
        it->second->SetDevice(record);
    return true;
}

// Starts or resumes the key's worker.
std::int32_t StatusMonitor::startMonitor(const std::wstring& key)
{
    FunctionTrace ft(g_pLogger, &g_logCompDevIo, L"StatusMonitor::startMonitor");
    StatusWorker* w = Find(key);
    return w ? w->Start([this](StatusWorker& worker) { WorkerProc(worker); }) : kFail;
}

// Pauses the key's worker.
std::int32_t StatusMonitor::stopMonitor(const std::wstring& key)
{
    FunctionTrace ft(g_pLogger, &g_logCompDevIo, L"StatusMonitor::stopMonitor");
    StatusWorker* w = Find(key);
    return w ? w->Suspend() : kFail;
}

// The worker's texts; a level change of this device is told to the user interface once.
std::int32_t StatusMonitor::getDevStatusDesc(const std::wstring& key, std::wstring& out)
{
    FunctionTrace ft(g_pLogger, &g_logCompDevIo, L"StatusMonitor::getDevStatusDesc");
    StatusWorker* w = Find(key);
    if (!w)
        return kFail;
    StatusWorker::Snapshot s = w->Read();
    out = s.level + L":" + s.description;
    const wchar_t* word = L"";
    int code = kOtherLevel;
    for (const Level& level : kLevels)
        if (s.level == level.text) {
            word = level.word;
            code = level.code;
        }
    w->currentLevel = code;
    if (w->currentLevel != w->lastLevel) {
        refreshDeviceStatus(word);
        w->lastLevel = w->currentLevel;
    }
    return 0;
}

// Home interface: the main page's refreshDeviceStatus(word); advanced interface: WM_USER+4.
int StatusMonitor::refreshDeviceStatus(const std::wstring& levelWord)
{
    if (!ui_)
        return 0;
    int mode = 0;
    ui_->GetUIMode(&mode);
    if (mode == 2) {
        VARIANT arg;
        arg.vt = VT_BSTR;
        arg.bstrVal = ::SysAllocString(levelWord.c_str());
        DISPPARAMS params{&arg, nullptr, 1, 0};
        VARIANT result;
        ::VariantInit(&result);
        ui_->callJavaScript(L"refreshDeviceStatus", &params, &result, L"main");
        ::VariantClear(&result);
        ::VariantClear(&arg);
    } else if (mode == 1) {
        ui_->NotifyMainWindowStatus(true);
    }
    return 0;
}

// Model name + "_" + port, IPv6 or IPv4 address.
bool StatusMonitor::GetDeviceKey(DeviceData record, std::wstring& key)
{
    key = record.modelname + L"_" +
          (record.isusb    ? record.portname
           : record.isipv6 ? record.ipv6absoluteaddr
                           : record.ipaddress);
    return true;
}

// Copies the worker's bytes.
std::int32_t StatusMonitor::GetStatusBytes(const std::wstring& key, std::uint8_t (&out)[8])
{
    StatusWorker* w = Find(key);
    if (!w)
        return kFail;
    StatusWorker::Snapshot s = w->Read();
    std::memcpy(out, s.status.data(), 8);
    return 0;
}

// One read through a reader of its own.
bool StatusMonitor::ReadStatus(const DeviceData& record, const std::wstring& community,
                               DeviceStatusBytes& status)
{
    SnmpStatusReader reader;
    return ReadStatus(reader, record, community, status);
}

// USB: the status request through the port opened for this read; network: one SNMP get through the
// reader, which keeps its manager for the next.
bool StatusMonitor::ReadStatus(SnmpStatusReader& reader, const DeviceData& record, const std::wstring& community,
                               DeviceStatusBytes& status)
{
    status.fill(0);
    if (record.isusb) {
        UsbPrintPort port;
        if (port.Open(record) != UsbPrintPort::kOk)
            return false;
        bool ok = port.ReadStatus(status.data(), 8) == UsbPrintPort::kOk;
        port.Close();
        return ok;
    }
    reader.Configure(record, community);
    std::uint8_t bytes[8] = {};
    if (reader.ReadNetworkStatus(bytes) != 0)
        return false;
    std::memcpy(status.data(), bytes, 8);
    return true;
}

// Reads every period; bytes that changed (or a device that stopped or started answering) are
// decoded, a read that got no answer as no status at all.
void StatusMonitor::WorkerProc(StatusWorker& worker)
{
    StatusMonitorInfoReader reader;
    reader.SetCacheDeviceFromRecord(worker.Device());
    reader.SetValidateCache(true);
    SnmpStatusReader snmpReader;
    while (worker.WaitUntilRunning()) {
        DeviceStatusBytes status{};
        const std::wstring community = ui_ ? ui_->GetSnmpCommunity() : std::wstring();
        bool answered = ReadStatus(snmpReader, worker.Device(), community, status);
        std::wstring level, description;
        const bool changed = worker.Differs(status, !answered);
        if (changed) {
            std::wstring extra;
            std::int32_t flag = 0;
            const std::uint8_t* bytes = answered ? status.data() : nullptr;
            const std::uint32_t length = answered ? 8 : 0;
            std::int32_t result = reader.DecodeStatus(bytes, length, level, description, extra, flag);
            if ((result & 0xFFFF) == 2) {
                reader.RefetchStatusXml();
                level.clear();
                description.clear();
                reader.DecodeStatus(bytes, length, level, description, extra, flag);
            }
        }
        worker.Store(status, !answered, changed, level, description);
        worker.SleepPeriod(kPeriodMs);
    }
}
