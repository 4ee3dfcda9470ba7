#include "common/EnrollScrPrtDevices.h"

#include <vector>

#include "common/TavRecordWriter.h"
#include "common/TavTaskManager.h"
#include "common/TavTaskNotifyCallback.h"
#include "plat/trace.h"

// The monitor record: version, USB print monitor, 2000 ms polling, the names, the status request.
bool EnrollScrPrtDevices::FillTavUSBMonitor(BYTE* buffer, ULONG* size, const std::wstring& portName,
                                            const std::wstring& modelName)
{
    if (buffer == nullptr || size == nullptr || *size < kMonitorSize)
        return false;
    TavRecordWriter w(buffer, kMonitorSize);
    w.U32(0, 0x10000);
    w.U32(4, TAV_MONITOR_TYPE_USB_PRINT);
    w.U32(12, 2000);
    w.Wide(40, 256, modelName);
    w.Wide(552, 256, portName);
    w.U32(1064, 0x0022003C);
    w.U32(1068, 3);
    const BYTE request[] = {0x23, 0x01, 0x00};
    w.Bytes(1072, request, sizeof request);
    w.U32(1328, 8);
    w.U8(1594, m_autoPowerOff ? 1 : 0);
    w.U8(1595, m_screenPrint ? 3 : 0);
    *size = kMonitorSize;
    return true;
}

// The action record: the suite's product and the screen-print program's notification class.
bool EnrollScrPrtDevices::FillTavAction(BYTE* buffer, ULONG* size)
{
    if (buffer == nullptr || size == nullptr || *size < kActionSize)
        return false;
    TavRecordWriter w(buffer, kActionSize);
    w.U32(0, 0x10000);
    w.U32(4, 0x10000);
    w.Guid(12, GUID_WEX_PRODUCT);
    w.Guid(28, CLSID_ScreenPrintNotify);
    *size = kActionSize;
    return true;
}

// Both records, then the server's task; its number only when it made one.
bool EnrollScrPrtDevices::CreateTask(const std::wstring& portName, const std::wstring& modelName,
                                     std::int32_t* taskId)
{
    plat::trace(L"EnrollScrPrtDevices::CreateTask " + portName);
    std::vector<BYTE> monitor(4096), action(2048);
    ULONG monitorSize = static_cast<ULONG>(monitor.size());
    ULONG actionSize = static_cast<ULONG>(action.size());
    if (!FillTavUSBMonitor(monitor.data(), &monitorSize, portName, modelName) ||
        !FillTavAction(action.data(), &actionSize))
        return false;
    ComPtr<ITavTaskManager> server;
    m_result = CreateTavTaskManager(server);
    if (FAILED(m_result) || !server) {
        plat::tracef("EnrollScrPrtDevices::CreateTask: no device-task server (0x%08X)",
                     static_cast<unsigned>(m_result));
        return false;
    }
    ULONG id = 0;
    m_result = server->CreateTask(0, monitorSize, monitor.data(), actionSize, action.data(), &id);
    if (FAILED(m_result) || id == 0) {
        plat::tracef("EnrollScrPrtDevices::CreateTask: refused (0x%08X)", static_cast<unsigned>(m_result));
        return false;
    }
    if (taskId != nullptr)
        *taskId = static_cast<std::int32_t>(id);
    return true;
}

// The server's deletion of the task; a missing or refusing server deletes nothing.
bool EnrollScrPrtDevices::DeleteTask(std::int32_t taskId)
{
    if (taskId < 1)
        return false;
    ComPtr<ITavTaskManager> server;
    m_result = CreateTavTaskManager(server);
    if (FAILED(m_result) || !server) {
        plat::tracef("EnrollScrPrtDevices::DeleteTask: no device-task server (0x%08X)", static_cast<unsigned>(m_result));
        return false;
    }
    m_result = server->DeleteTask(static_cast<ULONG>(taskId));
    if (FAILED(m_result))
        plat::tracef("EnrollScrPrtDevices::DeleteTask %d: refused (0x%08X)", taskId, static_cast<unsigned>(m_result));
    return SUCCEEDED(m_result);
}

// The live-update server's callback, called once and released.
bool EnrollScrPrtDevices::NotifyLiveUpdate()
{
    ComPtr<ITavTaskNotifyCallback> callback;
    HRESULT hr = CoCreateInstance(CLSID_LiveUpdateNotify, nullptr, CLSCTX_LOCAL_SERVER, callback);
    if (FAILED(hr) || !callback) {
        plat::tracef("EnrollScrPrtDevices::NotifyLiveUpdate: no live-update server (0x%08X)",
                     static_cast<unsigned>(hr));
        return false;
    }
    hr = callback->OnEventNotify(kLiveUpdateTask, 0, nullptr);
    if (FAILED(hr))
        plat::tracef("EnrollScrPrtDevices::NotifyLiveUpdate: refused (0x%08X)", static_cast<unsigned>(hr));
    return SUCCEEDED(hr);
}
