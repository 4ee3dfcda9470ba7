// The main frame's life: its creation, its message map, the power, device and session events, the
// platform checks and the end of the program.
#include "CMainFrame.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>

#include <chrono>
#include <thread>

#include "CDataManager.h"
#include "CDefPrnNameMgr.h"
#include "COldwatchApp.h"
#include "OEMFramework/CSystemHelper.h"
#include "Oldwatch.h"
#include "SMgrOptDlg.h"
#include "plat/clock.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "platbus/bus.h"
#include "tavbus/SessionHelper.h"

namespace oldwatch {

const GUID CMainFrame::kWexLiveUpdate = plat::com::guid("{A84E2A71-F453-4095-B3B6-58E488AB86EE}");
const GUID CMainFrame::kWexScreenPrint = plat::com::guid("{F05589DB-898A-4735-80D6-3646EF68478D}");

namespace {

// How long the end waits for each thread while serving this one's messages.
constexpr std::chrono::seconds kThreadBound{10};

} // namespace

// The login manager's sleep and wake-up, posted to the frame as its power events.
class SleepSignal : public QObject {
    Q_OBJECT

public:
    explicit SleepSignal(plat::HWND frame) : frame_(frame)
    {
        plat::bus::connection(plat::bus::Bus::System)
            .connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                     QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                     this, SLOT(PrepareForSleep(bool)));
    }

public slots:
    void PrepareForSleep(bool start)
    {
        plat::postMessage(frame_, WM_POWERBROADCAST, start ? PBT_APMSUSPEND : PBT_APMRESUMESUSPEND, 0);
    }

private:
    plat::HWND frame_;
};

CMainFrame::CMainFrame(FrameParts parts) : m_parts(std::move(parts))
{
    StopFlag() = false;
    m_quit = [](int code) {
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::exit(code);
    };
}

// The parts' threads are told to end before the parts go with the frame.
CMainFrame::~CMainFrame()
{
    delete m_options;
    m_pipeTimer.reset();
    m_usb.stop();
    m_publication.withdraw();
    destroy();
    StopFlag() = true;
}

std::atomic<bool>& CMainFrame::StopFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}

std::atomic<bool>& CMainFrame::WakeUpFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}

// The window, then its name on the bus under the class name as class and title.
bool CMainFrame::CreateFrame()
{
    m_className = App() != nullptr ? App()->ClassName() : std::wstring();
    if (create() == 0)
        return false;
    if (!m_publication.publish(handle(), m_className, m_className))
        plat::trace("Oldwatch: the frame is not on the session bus");
    return true;
}

bool CMainFrame::handleMessage(UINT message, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT& result)
{
    switch (message) {
    case plat::WM_CREATE:
        result = OnCreate();
        return true;
    case plat::WM_CLOSE:
        OnExit();
        return true;
    case plat::WM_DESTROY:
        if (App() != nullptr)
            App()->ReleaseMutex();
        return true;
    case WM_QUERYENDSESSION:
        result = OnQueryEndSession();
        return true;
    case WM_POWERBROADCAST:
        result = OnPowerBroadcast(wParam);
        return true;
    case WM_DEVICECHANGE:
        result = OnDeviceChange(wParam, lParam);
        return true;
    case plat::WM_COPYDATA:
        result = OnCopyData(*reinterpret_cast<const plat::COPYDATASTRUCT*>(lParam));
        return true;
    case kMsgTrayAnimation:
        result = 0;
        return true;
    case kMsgOptionsGone:
        m_options = nullptr;
        result = 0;
        return true;
    case plat::WM_COMMAND:
        if ((wParam & 0xFFFF) == kCmdExit)
            OnExit();
        else
            OnCommand(static_cast<UINT>(wParam & 0xFFFF));
        return true;
    default:
        return OnFrameMessage(message, wParam, lParam, result);
    }
}

int CMainFrame::OnCreate()
{
    const COldwatchApp* app = App();
    m_languageFile = gDataMgr.ManagerLanguageFile();
    const bool bigIcon = app != nullptr && app->SmMode() != 0;
    if (m_parts.makeTray)
        m_tray = m_parts.makeTray();
    auto addIcon = [&] {
        return m_tray != nullptr && m_tray->Create(0, kMsgTrayCallback, gDefPrnMgr.GetDefaultPrinterName(),
                                                   bigIcon ? 133 : 149, bigIcon ? 32 : 16, kTrayIconId) != 0;
    };
    if (!addIcon()) {
        plat::sleepMs(1500);
        if (!addIcon()) {
            plat::trace("Oldwatch: no tray icon, the program ends");
            EndProcess(0);
            return -1;
        }
    }
    m_tray->SetMenuDefaultItem(static_cast<UINT>(gDefPrnMgr.GetSizeOfPrinter() + 4), true);
    m_tray->SetTooltipText(gDefPrnMgr.GetDefaultPrinterName());
    m_broadcast = plat::registerWindowMessage(m_className);
    const int version = VersionCode();
    if (version != 1) {
        if (version == 5 || version == 6) {
            SessionHelper sessions;
            m_sessionFunctions = SessionHelper::HasSessionFunctions();
        }
        if (m_parts.jobWatch) {
            if (!m_parts.jobWatch->StartPrinterChangeThread())
                plat::trace("Oldwatch: the printer-change thread was not made");
            if (!m_parts.jobWatch->StartJobStartThread())
                plat::trace("Oldwatch: the job-start thread was not made");
        }
        m_threadsStarted = true;
    }
    StartUsbWatch();
    m_sleep = std::make_unique<SleepSignal>(handle());
    if (!IsMakersBrand())
        return 0;
    if (m_parts.liveUpdate)
        m_parts.liveUpdate->OnLiveUpdate();
    if (!IsWexInstalled() && !m_wexScreenPrint && m_parts.polling && !m_parts.polling->StartPolling())
        plat::trace("Oldwatch: the screen-print polling was not started");
    return 0;
}

// The USB printers' arrivals and removals reach the frame as its device events.
void CMainFrame::StartUsbWatch()
{
    const plat::HWND frame = handle();
    const bool started =
        m_usb.start([frame](plat::UsbPrinterWatcher::Change change, const plat::UsbPrinterPort& port) {
            plat::postMessage(frame, WM_DEVICECHANGE,
                              change == plat::UsbPrinterWatcher::Change::Arrival ? DBT_DEVICEARRIVAL
                                                                                 : DBT_DEVICEREMOVECOMPLETE,
                              static_cast<plat::LPARAM>(port.portNumber));
        });
    if (!started)
        plat::trace("Oldwatch: the USB printers are not watched");
}

bool CMainFrame::IsMakersBrand() const
{
    return App() != nullptr && plat::equalsNoCaseAscii(App()->VendorName(), L"Veltor");
}

// Serves this thread while the other one ends: it may be sending to this one.
bool CMainFrame::WaitServing(IFrameThread& thread)
{
    const auto deadline = std::chrono::steady_clock::now() + kThreadBound;
    while (!thread.Ended()) {
        if (std::chrono::steady_clock::now() > deadline) {
            plat::trace("Oldwatch: a thread did not end in time");
            return false;
        }
        plat::dispatchMessages();
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    thread.Join();
    return true;
}

void CMainFrame::OnExit()
{
    if (m_exited)
        return;
    m_exited = true;
    plat::bus::broadcast(m_className, 0, 0);
    if (m_tray)
        m_tray->RemoveIcon();
    StopFlag() = true;
    if (m_threadsStarted) {
        if (m_parts.jobWatch)
            WaitServing(m_parts.jobWatch->JobStartThread());
        if (m_parts.polling)
            WaitServing(*m_parts.polling);
        if (m_parts.jobWatch)
            WaitServing(m_parts.jobWatch->PrinterChangeThread());
    }
    m_usb.stop();
    m_publication.withdraw();
    destroy();
    m_quit(0);
}

BOOL CMainFrame::OnQueryEndSession()
{
    plat::bus::broadcast(m_className, 0, 0);
    if (m_tray)
        m_tray->RemoveIcon();
    m_publication.withdraw();
    destroy();
    return TRUE;
}

// Sleep and wake-up matter to the maker's own brand only.
BOOL CMainFrame::OnPowerBroadcast(plat::WPARAM event)
{
    if (!IsMakersBrand())
        return TRUE;
    if (event == PBT_APMSUSPEND) {
        if (m_parts.polling)
            m_parts.polling->SuspendPolling();
    } else if (event == PBT_APMRESUMESUSPEND) {
        WakeUpFlag() = true;
        if (!m_wexLiveUpdate && m_parts.liveUpdate)
            m_parts.liveUpdate->OnLiveUpdate();
        if (!IsWexInstalled() && !m_wexScreenPrint && m_parts.polling)
            m_parts.polling->ResumePolling();
    }
    return TRUE;
}

BOOL CMainFrame::OnDeviceChange(plat::WPARAM event, plat::LPARAM portNumber)
{
    if (!m_parts.polling)
        return TRUE;
    const std::wstring port = plat::usbPortName(static_cast<std::uint32_t>(portNumber));
    if (event == DBT_DEVICEARRIVAL)
        m_parts.polling->DeviceArrived(port);
    else if (event == DBT_DEVICEREMOVECOMPLETE)
        m_parts.polling->DeviceRemoved(port);
    return TRUE;
}

// Each server whose flag is clear is asked once more.
BOOL CMainFrame::IsWexInstalled()
{
    const QDBusConnection session = plat::bus::connection(plat::bus::Bus::Session);
    if (!m_wexLiveUpdate)
        m_wexLiveUpdate = plat::bus::available(session, plat::bus::serviceName(kWexLiveUpdate));
    if (!m_wexScreenPrint)
        m_wexScreenPrint = plat::bus::available(session, plat::bus::serviceName(kWexScreenPrint));
    return m_wexLiveUpdate || m_wexScreenPrint;
}

// The table of the session check's kinds; a system after the sixth major version is the sixth's.
int CMainFrame::VersionCode()
{
    const OSVERSIONINFOEXW version = CSystemHelper::RunningVersion();
    const int kind = SessionHelper::KindOf(version);
    if (kind == 0 && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion > 6)
        return 6;
    return kind;
}

} // namespace oldwatch

#include "CMainFrame.moc"
