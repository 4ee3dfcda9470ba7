#include "CQVRSkeleton1App.h"

#include "BridgePopupPage.h"
#include "CrashReport.h"
#include "MasterTabManager.h"
#include "OEMFramework/COEMManager.h"
#include "UIConfigMgr.h"
#include "UIManager.h"
#include "UIModeCtrl.h"
#include "ViewHost.h"
#include "appbox/CmnFunctionRegistry.h"
#include "commands/CheckVersionCmd.h"
#include "common/FileUtil.h"
#include "devicelist/DeviceList.h"
#include "home/WexHomeCodeCntrl.h"
#include "plat/folders.h"
#include "plat/msgloop.h"
#include "plat/path.h"
#include "plat/process.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "settings/DeviceSettingsMgr.h"
#include "settings/SolutionSettingsMgr.h"
#include "startcheck/StartCheck.h"
#include "tavbus/TavServerSignals.h"

#include <QMessageBox>
#include <QMetaObject>
#include <chrono>
#include <cstdio>
#include <pwd.h>
#include <thread>
#include <unistd.h>

std::wstring g_mutexName;

namespace {

// How long a second instance tries for the lock, and retries a busy first instance.
constexpr int kLockTimeoutMs = 50;
constexpr int kBusyRetries = 30;
constexpr auto kBusyRetryDelay = std::chrono::milliseconds(100);
// What to do when the private runtime folder or the lock in it cannot be had.
constexpr const wchar_t* kRuntimeRemedy =
    L"Start it from a desktop session, which gives it a private runtime folder (XDG_RUNTIME_DIR).";

// The settings screens' managers join the UI manager's built-in classes, after the shell's own; the
// device settings manager fetches the document the interface-version check reads.
void addSettingsManagers(UIManager& ui)
{
    using QVR::DevSett::DeviceSettingsMgr;
    using QVR::SolSett::SolutionSettingsMgr;
    CheckVersionCmd::SetDocumentSource(
        [](std::wstring& text) { return DeviceSettingsMgr::Instance()->FetchDeviceDocument(text); });
    ui.AddBuiltInLogicClass({[] { return static_cast<ILogicClass*>(DeviceSettingsMgr::Instance()); },
                             [] { DeviceSettingsMgr::DestroyInstance(); }});
    ui.AddBuiltInLogicClass({[] { return static_cast<ILogicClass*>(SolutionSettingsMgr::Instance()); },
                             [] { SolutionSettingsMgr::DestroyInstance(); }});
}

// The logged-on user's name, from the password database.
std::wstring currentUserName()
{
    if (passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr)
        return plat::fromUtf8(pw->pw_name);
    return std::to_wstring(::geteuid());
}

// A frame of a mode as the UI mode controller shows and hides it.
class ModeFrame : public UIModeCtrl::IModeFrame {
public:
    ModeFrame(QMainWindow* frame, std::function<void(QMainWindow*)> shown)
        : frame_(frame), shown_(std::move(shown))
    {
    }
    // Shows and raises the frame, which is the main window from now on.
    void Show() override
    {
        frame_->show();
        frame_->raise();
        shown_(frame_.get());
    }
    // Hides the frame.
    void Hide() override { frame_->hide(); }

private:
    std::unique_ptr<QMainWindow> frame_;
    std::function<void(QMainWindow*)> shown_;
};

// The class the main window is published under.
constexpr const wchar_t* kBusWindowClass = L"qvr_ipc_wnd";

// Writes a start-up line to the trace.
void debugText(const std::wstring& text)
{
    plat::trace(L"[" + std::to_wstring(::gettid()) + L"] [QVR_WIN] CQVRSkeleton1App::" + text);
}

} // namespace

// Keeps the hooks; nothing starts before InitInstance.
CQVRSkeleton1App::CQVRSkeleton1App(Hooks hooks) : m_hooks(std::move(hooks)) {}

// Shuts down when InitInstance ran and ExitInstance did not.
CQVRSkeleton1App::~CQVRSkeleton1App()
{
    ExitInstance();
}

// Tells the user why the program cannot start: on its error output, and in a message box unless
// the start is silent.
void CQVRSkeleton1App::CannotStart(const std::wstring& why, const std::wstring& remedy)
{
    StartCheck::Teller tell;
    if (m_silent)
        tell = [](const std::wstring&) {};
    else if (m_hooks.messageBox)
        tell = [this](const std::wstring& text) { m_hooks.messageBox(text, L"Cannot Start"); };
    m_startFailure = StartCheck::CannotStart(L"Calder.Application", why, tell, remedy);
}

// Reads the OEM properties of category 2; a missing one stays empty.
void CQVRSkeleton1App::ReadOemProperties()
{
    COEMManager oem;
    oem.Initialize();
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.name", m_oemName);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_name", m_productName);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.registry.properties.userkey", m_userKey);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.listener_name", m_listenerName);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.apppaths.properties.pennant_exe_name",
                         m_trayExeName);
    oem.UnInitialize();
}

// The start-up sequence.
bool CQVRSkeleton1App::InitInstance(const std::vector<std::wstring>& arguments)
{
    debugText(L"InitInstance() - Begin");
    m_exited = false;
    ReadOemProperties();
    m_userName = currentUserName();
    m_listenerName += m_userName;
    std::filesystem::path crashFolder =
        plat::userDataDir() / plat::toPath(m_oemName.empty() ? L"QVR" : m_oemName) / "CrashReports";
    if (m_hooks.installCrashReport)
        m_hooks.installCrashReport(crashFolder);
    else
        CrashReport::Install(crashFolder);

    g_mutexName = SingleInstanceLock::MutexName(plat::programDir() / kProgramName, m_userName);
    m_cmdInfo = QVRCommandLineInfo();
    m_cmdInfo.ParseCommandLine(arguments);
    m_silent = m_cmdInfo.m_silent;
    m_startFailure.clear();

    // The user's own named objects live in the private folder, the lock in the runtime folder.
    if (const std::wstring why = StartCheck::UserFolders(); !why.empty()) {
        CannotStart(why, kRuntimeRemedy);
        debugText(L"InitInstance() - End: no runtime folder");
        return false;
    }

    bool loaded =
        m_hooks.loadRequirements ? m_hooks.loadRequirements() : UIConfigMgr::Instance()->LoadRequirements();
    if (!loaded) {
        if (!m_silent) {
            std::wstring text = L"Some of the components are not properly installed. \n"
                                L"Please re-install them using the installer.";
            if (m_hooks.messageBox)
                m_hooks.messageBox(text, L"Broken Installation");
            else
                QMessageBox::warning(nullptr, QStringLiteral("Broken Installation"),
                                     QString::fromStdWString(text));
        }
        if (!m_hooks.loadRequirements)
            UIConfigMgr::DeleteInstance();
        debugText(L"InitInstance() - End: Unable to initialize UIConfigMgr");
        return false;
    }

    m_mutexOwned = false;
    if (!m_mutex.Acquire(g_mutexName, kLockTimeoutMs)) {
        if (!m_mutex.Failure().empty()) {
            // A lock that could not be made says nothing of another instance.
            CannotStart(plat::fromUtf8(m_mutex.Failure()), kRuntimeRemedy);
            if (!m_hooks.loadRequirements)
                UIConfigMgr::DeleteInstance();
            debugText(L"InitInstance() - End: the single-instance lock cannot be made");
            return false;
        }
        m_secondInstance = true;
        HandOver();
        InstanceListener::DestroyInstance();
        if (!m_hooks.loadRequirements)
            UIConfigMgr::DeleteInstance();
        debugText(L"InitInstance() - End: Unable to Acqire Mutex");
        return false;
    }
    m_mutexOwned = true;

    int mode = plat::toLowerAscii(m_cmdInfo.m_mainCommand) == L"i" ? 1 : 0;
    debugText(L"InitInstance() - MainCommand=" + m_cmdInfo.m_mainCommand + L" Mode=" + std::to_wstring(mode));

    int up = 0;
    if (m_hooks.initUIManager) {
        up = m_hooks.initUIManager(mode);
    } else {
        addSettingsManagers(*UIManager::Instance());
        up = UIManager::Instance()->Initialize(mode);
    }
    if (up == 0) {
        const std::wstring why =
            m_hooks.initUIManager ? std::wstring() : UIManager::Instance()->InitializeFailure();
        CannotStart(why.empty() ? std::wstring(L"its pages could not be prepared") : why,
                    L"Make room on the disk of your home folder, or make it writable, then start it again.");
        debugText(L"InitInstance() - End: Unable to Initialize UIManager.");
        return false;
    }
    m_uiManagerUp = true;
    if (!m_silent) {
        // The listener's thread hands its requests to the UI thread.
        m_context = std::make_unique<QObject>();
        QObject* context = m_context.get();
        InstanceListener* listener = InstanceListener::Instance();
        listener->SetRequestPending([this, context] {
            QMetaObject::invokeMethod(
                context, [this] { TakeQueuedRequest(); }, Qt::QueuedConnection);
        });
        listener->SetActivateHandler([this, context] {
            QMetaObject::invokeMethod(
                context, [this] { Activate(); }, Qt::QueuedConnection);
        });
        listener->Start(m_listenerName);
    }

    if (m_cmdInfo.m_mainCommand.find(L"mdl") != std::wstring::npos) {
        const std::wstring& c = m_cmdInfo.m_mainCommand;
        auto eq = c.find(L'=');
        debugText(L"InitInstance() - model request " + (eq == std::wstring::npos ? c : c.substr(eq + 1)));
    }

    if (m_silent) {
        if (m_hooks.startupRequest)
            m_hooks.startupRequest(m_cmdInfo);
        return true;
    }

    if (m_hooks.launchTray)
        m_hooks.launchTray();
    else
        LaunchTrayProgram(0);
    if (!m_cmdInfo.m_tabRequest.empty())
        MasterTabManager::Instance()->SetRequestedTab(m_cmdInfo.m_tabRequest);
    if (!m_hooks.initUIManager)
        StartViews();
    if (!OpenFirstFrame())
        return false;
    PublishMainWindow();
    return ShowFirstFrame();
}

// The advanced frame's own activation, or a raise of the home frame.
void CQVRSkeleton1App::Activate()
{
    if (m_advanced != nullptr && MainWindow() == m_advanced)
        m_advanced->OnActivateRequest();
    else if (QMainWindow* w = MainWindow()) {
        w->raise();
        w->activateWindow();
    }
}

// Programs started for this one (the fax launcher) find the main window by the listener name and
// parent their dialogs to it. Without a session bus the program runs unpublished.
void CQVRSkeleton1App::PublishMainWindow()
{
    QMainWindow* frame = MainWindow();
    if (frame == nullptr)
        return;
    plat::serveWindowsOnQtLoop();
    if (m_busWindow.create() == 0)
        return;
    plat::bus::WindowOptions options;
    options.x11Id = static_cast<std::uint64_t>(frame->winId());
    options.comeForward = [this] { Activate(); };
    if (!m_publication.publish(m_busWindow.handle(), kBusWindowClass, m_listenerName, std::move(options)))
        debugText(L"InitInstance() - the main window is not on the window bus");
}

void CQVRSkeleton1App::FrameShown(QMainWindow* frame)
{
    if (m_publication.published())
        m_publication.setX11Id(static_cast<std::uint64_t>(frame->winId()));
}

// The bridge serves the user's page folder, the device pictures, the help files and the icons of
// user-added applications.
void CQVRSkeleton1App::StartViews()
{
    const std::filesystem::path data = plat::toPath(FileUtil::GetAllUsersFolder());
    if (data.empty() ||
        !ViewHost::Instance()->Start(data / "UIScripts", {data / "IMG_DB", plat::programDir() / "Help",
                                                          data / "CommonApps" / "images"}))
        debugText(L"InitInstance() - the screens' bridge did not start");
    CQVRPopupWindow::Install(*UIManager::Instance(), [](const std::wstring& screenId) {
        return std::make_unique<BridgePopupPage>(screenId);
    });
}

// The mode controller makes the advanced and the home frame; its first show opens one of them.
bool CQVRSkeleton1App::OpenFirstFrame()
{
    UIModeCtrl* modes = UIModeCtrl::Instance();
    long hr = modes->Initialize([this](int mode) -> std::unique_ptr<UIModeCtrl::IModeFrame> {
        if (mode == UIModeCtrl::kAdvanced) {
            auto* frame = new CMainFrame();
            frame->SetRequestHandler([this] { TakeQueuedRequest(); });
            m_advanced = frame;
            return std::make_unique<ModeFrame>(frame, [this](QMainWindow* w) { FrameShown(w); });
        }
        auto* frame = new CHomeMainFrm();
        frame->SetRequestHandler([this] { TakeQueuedRequest(); });
        m_home = frame;
        return std::make_unique<ModeFrame>(frame, [this](QMainWindow* w) { FrameShown(w); });
    });
    if (hr < 0) {
        debugText(L"InitInstance() - End: Unable to initialize UIModeCtrl!");
        return false;
    }
    m_modeCtrlUp = true;
    // The home page's switch to the advanced mode shows the advanced frame at the tab it names.
    QVR::UI::HOME::WexHomeCodeCntrl::SetAdvancedSwitch(
        [](const std::wstring& tab) { UIModeCtrl::Instance()->switchtoUI(UIModeCtrl::kAdvanced, tab); });
    modes->SetInitialLoadCheck([] { return DeviceList::CreateInstance()->IsInitialLoadDone(); });
    if (modes->showUI() < 0) {
        debugText(L"InitInstance() - End: Failed UIModeCtrl::Instance()->showUI!");
        return false;
    }
    if (!m_hooks.initUIManager) {
        UIManager::Instance()->EnterUIMode(modes->GetMainMode());
        UIManager::Instance()->SetMainWindow(MainWindow());
    }
    return MainWindow() != nullptr;
}

// The frame the mode controller shows.
QMainWindow* CQVRSkeleton1App::MainWindow() const
{
    if (!m_modeCtrlUp)
        return nullptr;
    int mode = UIModeCtrl::Instance()->GetMainMode();
    if (mode == UIModeCtrl::kAdvanced)
        return m_advanced;
    if (mode == UIModeCtrl::kHome)
        return m_home;
    return nullptr;
}

// Shows, hides or only processes, by the main command.
bool CQVRSkeleton1App::ShowFirstFrame()
{
    auto process = [this] { return ProcessRequest(m_cmdInfo, false); };
    const std::wstring& command = m_cmdInfo.m_mainCommand;
    QMainWindow* frame = MainWindow();
    if (command == L"show" || command.find(L"mdl") != std::wstring::npos) {
        frame->show();
        process();
        debugText(L"InitInstance() - End: param = show");
        return true;
    }
    if (command == L"noshow") {
        // A hidden start keeps running: the processing of the program's own request answers 0.
        frame->hide();
        process();
        return true;
    }
    debugText(L"InitInstance() - End!");
    return process() != 0;
}

// Takes the queued request on the UI thread and processes it as a second instance's.
void CQVRSkeleton1App::TakeQueuedRequest()
{
    if (auto request = InstanceListener::Instance()->TakeRequest())
        ProcessRequest(*request, true);
}

// The UI manager's processing of a request, of this start or handed over by another instance.
int CQVRSkeleton1App::ProcessRequest(const QVRCommandLineInfo& request, bool fromOtherInstance)
{
    if (m_hooks.processCommandLine)
        return m_hooks.processCommandLine(request, fromOtherInstance);
    return UIManager::Instance()->ProcessCommandLine(request, fromOtherInstance ? 1 : 0);
}

// Sends the command line, or the activation, to the first instance.
void CQVRSkeleton1App::HandOver()
{
    for (int attempt = 0;; ++attempt) {
        m_handOver = m_cmdInfo.m_hasCommand ? InstanceListener::SendCommandLine(m_listenerName, m_cmdInfo)
                                            : InstanceListener::SendActivate(m_listenerName);
        if (m_handOver != InstanceListener::SendResult::busy || attempt + 1 >= kBusyRetries)
            break;
        std::this_thread::sleep_for(kBusyRetryDelay);
    }
    if (m_handOver != InstanceListener::SendResult::taken)
        debugText(L"InitInstance() - the running instance did not take the request");
}

// Starts the tray program beside this one.
void CQVRSkeleton1App::LaunchTrayProgram(int)
{
    if (m_trayExeName.empty() || m_trayExeName.find_first_of(L"/\\") != std::wstring::npos)
        return;
    plat::Process tray;
    tray.start(plat::programDir() / plat::toUtf8(m_trayExeName), {"/show"});
}

// Broadcasts the signal on the session bus through the server's one sender.
bool CQVRSkeleton1App::PostTavSwitchToUACMode()
{
    return tavbus::PostTavSwitchToUACMode();
}

// The shut-down sequence; the single-instance lock goes last, once nothing of this instance runs.
int CQVRSkeleton1App::ExitInstance()
{
    if (m_exited)
        return 0;
    m_exited = true;
    plat::trace(L"CQVRSkeleton1App::ExitInstance -> Start Exiting...");
    m_context.reset();
    if (!m_silent && m_modeCtrlUp) {
        int mode = 0;
        if (m_hooks.initUIManager || UIManager::Instance()->GetUIMode(&mode) != 0 ||
            (mode != UIModeCtrl::kAdvanced && mode != UIModeCtrl::kHome))
            mode = UIModeCtrl::Instance()->GetMainMode();
        UIModeCtrl::Instance()->setLastSelecteduimode(mode);
    }
    m_publication.withdraw();
    m_busWindow.destroy();
    // The frames and their views go before the services their pages use.
    if (m_modeCtrlUp) {
        plat::trace(L"CQVRSkeleton1App::ExitInstance -> Destroy UIModeCtrl...");
        QVR::UI::HOME::WexHomeCodeCntrl::SetAdvancedSwitch(nullptr);
        UIModeCtrl::DestroyInstance();
        m_modeCtrlUp = false;
        m_advanced = nullptr;
        m_home = nullptr;
    }
    ViewHost::DestroyInstance();
    CmnFunctionRegistry::DeleteInstance();
    if (m_mutexOwned) {
        if (!m_silent)
            InstanceListener::Instance()->Stop();
        InstanceListener::DestroyInstance();
        if (m_uiManagerUp) {
            if (m_hooks.uninitUIManager) {
                m_hooks.uninitUIManager();
            } else {
                UIManager::Instance()->UnInitialize(0);
                UIManager::DestroyInstance();
            }
            m_uiManagerUp = false;
        }
    }
    if (!m_silent)
        MasterTabManager::DestroyInstance();
    if (!m_silent)
        PostTavSwitchToUACMode();
    m_secondInstance = false;
    m_mutex.Release();
    m_mutexOwned = false;
    plat::trace(L"CQVRSkeleton1App::ExitInstance -> Finish Exiting...");
    return 0;
}
