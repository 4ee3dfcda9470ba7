#include "SpoolerEventReciever.h"

#include <vector>

#include "CTandryModule.h"
#include "SpoolerListSync.h"
#include "SystemMonitor.h"
#include "common/CriticalSectionLock.h"
#include "common/TavRecordReader.h"

namespace {

constexpr ULONG kMonitorBuffer = 4096;
constexpr ULONG kDataBuffer = 1024;
constexpr std::uint32_t kSpoolerMonitor = 0x10000;
constexpr ULONG kAdd = 0x1, kSet = 0x2, kDelete = 0x4, kSetDriver = 0x20000000;

} // namespace

// The lock lives as long as the process.
CriticalSection& SpoolerCheckLock()
{
    static CriticalSection lock;
    return lock;
}

// One module lock while the object lives.
SpoolerEventReciever::SpoolerEventReciever()
{
    CTandryModule::Instance().Lock();
}

// The object's lock given back.
SpoolerEventReciever::~SpoolerEventReciever()
{
    CTandryModule::Instance().Unlock();
}

// "/udl=add", "/udl=del" or "/udl=chg".
std::wstring SpoolerEventReciever::LaunchArgument(ULONG flags)
{
    if ((flags & (kAdd | kSet | kDelete | kSetDriver)) == 0)
        return {};
    if (flags & kAdd)
        return L"/udl=add";
    if (flags & kDelete)
        return L"/udl=del";
    return L"/udl=chg";
}

// The monitor and the data read first; a spooler record's change launches when the list changed.
HRESULT SpoolerEventReciever::OnEventNotify(ULONG, ULONG data, ITavTaskInfo* task)
{
    CriticalSectionLock lock(SpoolerCheckLock());
    if (task == nullptr)
        return S_OK;
    ComPtr<ITavTaskInfo> held(task);
    std::vector<BYTE> monitor(kMonitorBuffer), bytes(kDataBuffer);
    ULONG monitorSize = 0, dataSize = 0;
    if (FAILED(held->GetMonitor(kMonitorBuffer, monitor.data(), &monitorSize)) || monitorSize < 12 ||
        monitorSize > kMonitorBuffer)
        return S_OK;
    if (FAILED(held->GetData(kDataBuffer, bytes.data(), &dataSize)))
        return S_OK;
    held = nullptr;
    const std::wstring argument = LaunchArgument(data);
    if (TavRecordReader(monitor.data(), monitorSize).U32(4) == kSpoolerMonitor && !argument.empty())
        SpoolerListSync().LaunchIfChanged(argument);
    CTandryModule::Instance().PostQuit();
    return S_OK;
}

// The status's upper 16 bits to the monitors, then the quit.
HRESULT SpoolerEventReciever::OnStatusNotify(ULONG, ULONG status, ITavTaskInfo*)
{
    tandry::SystemMonitor monitor;
    monitor.Notify(static_cast<std::uint16_t>(status >> 16));
    CTandryModule::Instance().PostQuit();
    return S_OK;
}
