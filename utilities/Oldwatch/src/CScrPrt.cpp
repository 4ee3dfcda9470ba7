#include "CScrPrt.h"

#include <algorithm>
#include <chrono>

#include "CDataManager.h"
#include "CDefPrnNameMgr.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "COldwatchApp.h"
#include "Oldwatch.h"
#include "UsbPrintRecord.h"
#include "common/CriticalSectionLock.h"
#include "plat/clock.h"
#include "plat/process.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "tavbus/SessionHelper.h"

namespace oldwatch {

CScrPrt* gScrPrt = nullptr;

namespace {

constexpr std::uint64_t kPassMs = 2000;
constexpr int kNoActiveWindowExit = 23;
const wchar_t* const kNoActiveWindow =
    L"No Active Window. Please select a window and press the button again.";

std::wstring upper(std::wstring text)
{
    return plat::toUpper(text);
}

std::wstring replaceFirst(std::wstring text, std::wstring_view from, std::wstring_view to)
{
    const std::size_t at = text.find(from);
    if (at != std::wstring::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

CScrPrt::~CScrPrt()
{
    m_stop = true;
    ResumePolling();
    Join();
    if (gScrPrt == this)
        gScrPrt = nullptr;
}

bool CScrPrt::StartPolling()
{
    if (m_thread.joinable())
        return false;
    m_ended = false;
    try {
        m_thread = std::thread([this] {
            PollingThread();
            m_ended = true;
        });
    } catch (const std::system_error&) {
        return false;
    }
    gScrPrt = this;
    return true;
}

void CScrPrt::SuspendPolling()
{
    std::lock_guard<std::mutex> l(m_suspendLock);
    m_suspended = true;
}

void CScrPrt::ResumePolling()
{
    {
        std::lock_guard<std::mutex> l(m_suspendLock);
        m_suspended = false;
    }
    m_resumed.notify_all();
}

void CScrPrt::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<CScrPrt::Device> CScrPrt::Devices() const
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_devices;
}

std::wstring CScrPrt::GetDeviceID(plat::UsbDevice& device)
{
    std::string id;
    if (device.deviceId(id) != plat::UsbStatus::Ok || id.empty())
        return {};
    id = id.substr(0, std::min(id.find('\0'), static_cast<std::size_t>(255)));
    return plat::fromCodePage(id);
}

bool CScrPrt::CheckScrPrtModel(plat::UsbDevice& device, std::wstring& deviceId)
{
    deviceId = GetDeviceID(device);
    if (deviceId.empty() || deviceId.find(L"EXT") == std::wstring::npos)
        return false;
    char reply[255] = {};
    std::size_t got = 0;
    if (device.vendorRequest({0xE0, 0x01, 0x00}, reply, sizeof reply, got) != plat::UsbStatus::Ok)
        return false;
    return std::string(reply, std::min(got, sizeof reply)).find("SCR") != std::string::npos;
}

int CScrPrt::PrintScreenData(plat::UsbDevice& device)
{
    unsigned char reply[8] = {};
    std::size_t got = 0;
    if (device.vendorRequest({0x23, 0x01, 0x00}, reply, sizeof reply, got) != plat::UsbStatus::Ok)
        return -1;
    return got >= 8 && (reply[7] == 1 || reply[7] == 2) ? reply[7] : 0;
}

// Each attached printer (or the one arrived) is opened and asked once, outside the list's lock.
bool CScrPrt::UpdateDeviceList(const std::wstring& arrivedPort)
{
    for (const plat::UsbPrinterPort& port : plat::listUsbPrinterPorts()) {
        if (!arrivedPort.empty() && !plat::equalsNoCaseAscii(port.portName, arrivedPort))
            continue;
        {
            std::lock_guard<std::mutex> l(m_lock);
            if (std::any_of(m_devices.begin(), m_devices.end(),
                            [&](const Device& d) { return d.path == port.path; }))
                continue;
        }
        Device device{port.path, port.portNumber, {}, false};
        if (std::unique_ptr<plat::UsbDevice> usb = plat::openUsbPrinterPort(port)) {
            device.screenPrint = CheckScrPrtModel(*usb, device.deviceId);
            device.deviceId = Cut(device.deviceId, 511);
        }
        std::lock_guard<std::mutex> l(m_lock);
        if (std::none_of(m_devices.begin(), m_devices.end(),
                         [&](const Device& d) { return d.path == port.path; }))
            m_devices.push_back(device);
    }
    return true;
}

void CScrPrt::DeviceArrived(const std::wstring& port)
{
    UpdateDeviceList(port);
}

void CScrPrt::DeviceRemoved(const std::wstring& port)
{
    std::lock_guard<std::mutex> l(m_lock);
    const auto found = std::find_if(m_devices.begin(), m_devices.end(), [&](const Device& d) {
        return plat::equalsNoCaseAscii(plat::usbPortName(d.port), port);
    });
    if (found != m_devices.end())
        m_devices.erase(found);
}

bool CScrPrt::Stopping() const
{
    return m_stop || CMainFrame::StopFlag();
}

void CScrPrt::Pause(std::uint64_t ms)
{
    PauseUnless(ms, [this] { return Stopping(); });
}

// Only the console's unlocked session is polled; a wake-up's live update runs on the frame.
void CScrPrt::PollingThread()
{
    UpdateDeviceList();
    while (!Stopping()) {
        {
            // The frame's stop flag comes without a notification: looked at in short waits.
            std::unique_lock<std::mutex> l(m_suspendLock);
            while (m_suspended && !Stopping())
                m_resumed.wait_for(l, std::chrono::milliseconds(100));
        }
        if (Stopping())
            break;
        const int version = CMainFrame::VersionCode();
        if (version == 5 || version == 6) {
            if (!SessionHelper::IsActiveConsoleUnlocked()) {
                plat::trace("Inside ScreenPrint\t-\tsession is inactive, or unlocked, aborting...");
                Pause(kPassMs);
                continue;
            }
            if (CMainFrame::WakeUpFlag().exchange(false)) {
                plat::trace(
                    "m_bWakeUp is True in ScreenPrint Polling, User unlocked the active session after "
                    "wakeup so check for Live Update...");
                if (App() != nullptr && App()->MainFrame() != nullptr)
                    plat::postMessage(App()->MainFrame()->handle(), kMsgLiveUpdate, 0, 0);
            }
        }
        PollOnce();
        Pause(kPassMs);
    }
}

void CScrPrt::PollOnce()
{
    const std::vector<plat::UsbPrinterPort> present = plat::listUsbPrinterPorts();
    for (const Device& device : Devices()) {
        if (!device.screenPrint || Stopping())
            continue;
        const auto port = std::find_if(present.begin(), present.end(),
                                       [&](const plat::UsbPrinterPort& p) { return p.path == device.path; });
        if (port == present.end())
            continue;
        std::unique_ptr<plat::UsbDevice> usb = plat::openUsbPrinterPort(*port);
        if (!usb) {
            plat::trace("[ScrPrt :: Polling Thread]: Failed to get handle of USB device!!");
            continue;
        }
        const std::wstring model = Cut(snaprel::ModelFromDeviceId(device.deviceId), 255);
        const int mode = PrintScreenData(*usb);
        usb.reset();
        if (mode == 1 || mode == 2)
            ExecScrPrtFunc(model, plat::usbPortName(port->portNumber), mode);
    }
}

// The printer table as the printer information last read it.
void CScrPrt::ExecScrPrtFunc(const std::wstring& model, const std::wstring& portName, int mode)
{
    PrinterInfoManager& info = gDefPrnMgr.PrinterInfo();
    std::vector<Spooler::Printer> printers;
    {
        CriticalSectionLock lock(GlobalLock());
        printers = info.Printers();
    }
    bool portFound = false, driverFound = false;
    for (const Spooler::Printer& printer : printers) {
        if (printer.portName.empty() || !plat::equalsNoCaseAscii(printer.portName, portName))
            continue;
        portFound = true;
        if (upper(printer.driverName).find(upper(model)) == std::wstring::npos)
            continue;
        driverFound = true;
        std::wstring subkey;
        gDataMgr.FindRegSubKey(L"SOFTWARE\\VELTOR", printer.driverName, subkey);
        std::vector<std::wstring> args;
        if (mode == 1) {
            args = {L"-screen", L"-printer=" + printer.name};
        } else {
            if (!info.IsForegroundWindow())
                return;
            args = {L"-window", L"-printer=" + printer.name};
        }
        std::wstring option;
        if (!CDataManager::GetRegString(L"SOFTWARE\\Vistrel\\Veltor\\" + subkey, L"SMOptionPath", option))
            return;
        const std::wstring program = replaceFirst(option, L"SMOption.exe", L"Grablet.exe");
        if (program.empty())
            continue;
        std::vector<std::string> argv;
        for (const std::wstring& a : args)
            argv.push_back(plat::toUtf8(a));
        plat::Process process;
        if (!process.start(plat::toUtf8(program), argv)) {
            plat::trace("Oldwatch: the screen-print program did not start");
            return;
        }
        if (process.wait(kProgramWaitMs) == plat::Process::WaitResult::Exited &&
            process.exitCode() == kNoActiveWindowExit)
            ShowManagerMessage(L"FATAL_ERR_TITLE", kNoActiveWindow, L"OK_BUTTON");
        return;
    }
    if (!driverFound)
        ShowManagerMessage(L"FATAL_ERR_TITLE",
                           L"Printer driver is not installed, please install the driver...", L"OK_BUTTON");
    if (!portFound)
        ShowManagerMessage(L"FATAL_ERR_TITLE", L"USB Printer is not found. Please add the printer",
                           L"OK_BUTTON");
}

} // namespace oldwatch
