// Start-up, command line and single instance of the main application.
#include "CMainFrame.h"
#include "CQVRSkeleton1App.h"
#include "CrashReport.h"
#include "InstanceListener.h"
#include "MasterTabManager.h"
#include "QVRCommandLineInfo.h"
#include "SingleInstanceLock.h"
#include "UIConfigMgr.h"
#include "UIManager.h"
#include "UIModeCtrl.h"

#include "plat/folders.h"
#include "plat/text.h"
#include "platbus/window.h"
#include "qvrtest/child.h"
#include "qvrtest/dirtypage.h"
#include "qvrtest/localuser.h"
#include "qvrtest/privatebus.h"
#include "qvrtest/pumpuntil.h"
#include "qvrtest/required.h"
#include "uimanager/HtmlView.h"

#include <QApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The one Qt application of the test program, on the offscreen platform.
void ensureQt()
{
    static int argc = 1;
    static char name[] = "frame_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (QApplication::instance() == nullptr)
        new QApplication(argc, argv);
}

// What the hooks saw.
struct Seen {
    std::vector<std::pair<QVRCommandLineInfo, bool>> processed;
    int trays = 0;
    int startupRequests = 0;
    int mode = -1;
};

// Hooks that keep the program's services out of the test and record their calls.
CQVRSkeleton1App::Hooks testHooks(Seen& seen)
{
    CQVRSkeleton1App::Hooks h;
    h.loadRequirements = [] { return true; };
    h.initUIManager = [&seen](int mode) {
        seen.mode = mode;
        return 1;
    };
    h.uninitUIManager = [] {};
    h.processCommandLine = [&seen](const QVRCommandLineInfo& info, bool second) {
        seen.processed.emplace_back(info, second);
        return 1;
    };
    h.startupRequest = [&seen](const QVRCommandLineInfo&) { ++seen.startupRequests; };
    h.launchTray = [&seen] { ++seen.trays; };
    h.messageBox = [](const std::wstring&, const std::wstring&) {};
    h.installCrashReport = [](const std::filesystem::path&) {};
    return h;
}

// Runs the Qt events until the condition holds or a second passed.
template <typename F> bool processUntil(F done)
{
    for (int i = 0; i < 200 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        usleep(5000);
    }
    return done();
}

// The listener's name as start-up forms it: the OEM's name followed by the user's.
std::wstring listenerName()
{
    CQVRSkeleton1App probe;
    probe.ReadOemProperties();
    const passwd* pw = ::getpwuid(::geteuid());
    return probe.m_listenerName +
           (pw != nullptr ? plat::fromUtf8(pw->pw_name) : std::to_wstring(::geteuid()));
}

} // namespace

struct TokenCase {
    std::vector<std::wstring> args;
    std::wstring mainCommand, addresses, listAction, connect, tab, udl;
    bool usb, hasCommand, silent;
};

TEST(QVRCommandLineInfo, TokenTable)
{
    const std::vector<TokenCase> cases = {
        {{}, L"show", L"", L"", L"", L"", L"", false, false, false},
        {{L"/show"}, L"show", L"", L"", L"", L"", L"", false, false, false},
        {{L"/noshow"}, L"show", L"", L"", L"", L"", L"", false, false, false},
        {{L"/I"}, L"i", L"", L"", L"", L"", L"", false, true, true},
        {{L"-DblScn"}, L"dblscn", L"", L"", L"", L"", L"", false, true, true},
        {{L"/udl"}, L"udl", L"", L"", L"", L"", L"", false, true, true},
        {{L"/udl=DEL"}, L"udl", L"", L"", L"", L"", L"del", false, true, true},
        {{L"/udl=add"}, L"udl", L"", L"", L"", L"", L"add", false, true, true},
        {{L"/udl=Chg"}, L"udl", L"", L"", L"", L"", L"chg", false, true, true},
        {{L"/udl=xyz"}, L"udl", L"", L"", L"", L"", L"upd", false, true, true},
        {{L"/mdlXYZ"}, L"mdlXYZ", L"", L"", L"", L"", L"", false, true, false},
        {{L"/MDLx"}, L"show", L"", L"", L"", L"", L"", false, false, false},
        {{L"/add=10.0.0.1"}, L"show", L"10.0.0.1", L"add", L"", L"", L"", false, true, true},
        {{L"/remove"}, L"show", L"", L"remove", L"", L"", L"", false, true, true},
        {{L"/ Remove=A.B "}, L"show", L"a.b", L"remove", L"", L"", L"", false, true, true},
        {{L"/P=usb001"}, L"show", L"USB001", L"", L"", L"", L"", true, true, false},
        {{L"/p=192.168.0.5"}, L"show", L"192.168.0.5", L"", L"", L"", L"", false, true, false},
        {{L"/T=3"}, L"show", L"", L"", L"", L"3", L"", false, true, false},
        {{L"/t=3"}, L"show", L"", L"", L"", L"", L"", false, false, false},
        {{L"/C=abc"}, L"noshow", L"", L"", L"abc", L"", L"", false, true, false},
        {{L"/X=1", L"plain"}, L"show", L"", L"", L"", L"", L"", false, false, false},
        {{L"/i", L"/mdlA=B"}, L"mdlA=B", L"", L"", L"", L"", L"", false, true, false},
    };
    for (const auto& c : cases) {
        QVRCommandLineInfo info;
        info.ParseCommandLine(c.args);
        std::wstring label = c.args.empty() ? L"(none)" : c.args[0];
        SCOPED_TRACE(std::string(label.begin(), label.end()));
        EXPECT_EQ(info.m_mainCommand, c.mainCommand);
        EXPECT_EQ(info.m_addresses, c.addresses);
        EXPECT_EQ(info.m_listAction, c.listAction);
        EXPECT_EQ(info.m_connectValue, c.connect);
        EXPECT_EQ(info.m_tabRequest, c.tab);
        EXPECT_EQ(info.m_udlAction, c.udl);
        EXPECT_EQ(info.m_isUsb, c.usb);
        EXPECT_EQ(info.m_hasCommand, c.hasCommand);
        EXPECT_EQ(info.m_silent, c.silent);
    }
}

TEST(QVRCommandLineInfo, RecordRoundTripAndRejects)
{
    QVRCommandLineInfo info;
    info.ParseCommandLine({L"/P=usb001", L"/T=3", L"/C=\u00e9\U0001F600"});
    std::string record = info.Serialize();
    auto back = QVRCommandLineInfo::Deserialize(record);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, info);

    std::string badFlag = record;
    badFlag.back() = '\2';
    std::string longField = record.substr(0, 8) + std::string("\xff\xff", 2);
    std::string withNul = record.substr(0, 8) + std::string("\1\0\0\0", 4) + record.substr(10);
    for (const std::string& bad :
         {std::string(), record.substr(0, record.size() - 1), record + "x", "QVRX" + record.substr(4),
          badFlag, longField, withNul, std::string(InstanceListener::kActivateRecord)})
        EXPECT_FALSE(QVRCommandLineInfo::Deserialize(bad).has_value());
    QVRCommandLineInfo huge;
    huge.m_tabRequest.assign(10000, L'x');
    auto clipped = QVRCommandLineInfo::Deserialize(huge.Serialize());
    ASSERT_TRUE(clipped.has_value());
    EXPECT_EQ(clipped->m_tabRequest.size(), QVRCommandLineInfo::kMaxFieldUnits);
}

TEST(SingleInstanceLock, NameAndExclusion)
{
    EXPECT_EQ(SingleInstanceLock::MutexName("/opt/App/Calder.Application", L"Ann"),
              L"_opt_app_calder.application_ann_mutex");
    SingleInstanceLock first, second;
    ASSERT_TRUE(first.Acquire(L"lock_test_mutex", 50));
    EXPECT_FALSE(second.Acquire(L"lock_test_mutex", 50));
    first.Release();
    EXPECT_TRUE(second.Acquire(L"lock_test_mutex", 50));
    EXPECT_FALSE(first.Acquire(L"../escape", 50));
    EXPECT_FALSE(first.Failure().empty());
    struct stat st {};
    ASSERT_EQ(::stat((plat::runtimeDir() / "lock_test_mutex").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Held by another: no failure of its own. Not made at all: a failure, never another instance.
    SingleInstanceLock third;
    EXPECT_FALSE(third.Acquire(L"lock_test_mutex", 50));
    EXPECT_EQ(third.Failure(), "");
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    ::setenv("XDG_RUNTIME_DIR", (plat::runtimeDir() / "missing" / "deeper").c_str(), 1);
    EXPECT_FALSE(third.Acquire(L"lock_test_mutex", 50));
    EXPECT_NE(third.Failure().find("missing"), std::string::npos) << third.Failure();
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

// A runtime folder another local user made (named by XDG_RUNTIME_DIR) is refused: the program tells
// its user why it cannot start rather than sharing it or ending as though another instance ran.
// Without XDG_RUNTIME_DIR, a folder the other user made at the old fallback's name in /tmp stops
// nothing: the fallback lies below the user's home.
TEST(Startup, AnotherUsersRuntimeFolderIsToldAndNotTakenForAnInstance)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root makes the test's users";
    qvrtest::LocalUser user("qvrs"), other("qvrp");
    ASSERT_TRUE(user.made()) << user.why();
    ASSERT_TRUE(other.made()) << other.why();
    // Each side in a forked child as its user; its exit code.
    const auto runAs = [&](const qvrtest::LocalUser& u, const std::function<int()>& body) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0)
            _exit(u.become() ? body() : 90);
        int status = 0;
        return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // Folders both users may pass (the test's home is root's alone): the other user's runtime
    // folder, and the user's home.
    std::string base = "/tmp/qvr-startup-XXXXXX";
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    ::chmod(base.c_str(), 0711);
    const std::string theirs = base + "/theirs", home = base + "/home";
    for (const auto& [folder, owner] : {std::pair{home, &user}, std::pair{theirs, &other}}) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(folder.c_str(), owner->uid(), owner->gid()), 0);
    }
    const std::string oldFallback = "/tmp/qvr-runtime-" + std::to_string(user.uid());
    EXPECT_EQ(
        runAs(other, [&] { return ::mkdir(oldFallback.c_str(), 0700) == 0 || errno == EEXIST ? 0 : 1; }), 0);
    const int started = runAs(user, [&] {
        ::setenv("XDG_RUNTIME_DIR", theirs.c_str(), 1);
        ::setenv("HOME", home.c_str(), 1);
        Seen seen;
        CQVRSkeleton1App::Hooks hooks = testHooks(seen);
        std::wstring told;
        hooks.messageBox = [&told](const std::wstring& text, const std::wstring&) { told += text; };
        CQVRSkeleton1App app(hooks);
        const bool up = app.InitInstance({});
        if (up || app.m_secondInstance || app.MainWindow() != nullptr)
            return 1;
        if (told.find(plat::fromUtf8(theirs)) == std::wstring::npos || told != app.StartFailure())
            return 2;
        if (seen.mode != -1 || seen.trays != 0)
            return 3;
        // Without the variable the fallback is the user's own, whatever the other made in /tmp.
        ::unsetenv("XDG_RUNTIME_DIR");
        try {
            return plat::runtimeDir().string().rfind(home + "/", 0) == 0 ? 0 : 4;
        } catch (const std::exception&) {
            return 5;
        }
    });
    ::rmdir(oldFallback.c_str());
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
    EXPECT_EQ(started, 0);
}

TEST(InstanceListener, QueuesOneAndAnswersBusy)
{
    InstanceListener listener;
    int pending = 0, activations = 0;
    listener.SetRequestPending([&] { ++pending; });
    listener.SetActivateHandler([&] { ++activations; });
    ASSERT_TRUE(listener.Start(L"listener_test"));
    struct stat st {};
    ASSERT_EQ(::stat(InstanceListener::SocketPath(L"listener_test").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    QVRCommandLineInfo a, b;
    a.ParseCommandLine({L"/T=1"});
    b.ParseCommandLine({L"/T=2"});
    using R = InstanceListener::SendResult;
    EXPECT_EQ(InstanceListener::SendCommandLine(L"listener_test", a), R::taken);
    EXPECT_EQ(InstanceListener::SendCommandLine(L"listener_test", b), R::busy);
    EXPECT_EQ(InstanceListener::SendActivate(L"listener_test"), R::taken);
    auto taken = listener.TakeRequest();
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->m_tabRequest, L"1");
    EXPECT_EQ(InstanceListener::SendCommandLine(L"listener_test", b), R::taken);
    EXPECT_EQ(listener.TakeRequest()->m_tabRequest, L"2");
    EXPECT_FALSE(listener.TakeRequest().has_value());
    EXPECT_EQ(pending, 2);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(InstanceListener::SendCommandLine(L"no_such_listener", a), R::noListener);
    listener.Stop();
    EXPECT_EQ(InstanceListener::SendActivate(L"listener_test"), R::noListener);
}

// The second instance: its start-up must fail the lock, hand "/T=3" over and end.
TEST(StartupChild, DISABLED_SecondInstance)
{
    ASSERT_EQ(qvrtest::childRole(), "second");
    ensureQt();
    Seen seen;
    CQVRSkeleton1App app(testHooks(seen));
    bool started = app.InitInstance({L"/T=3"});
    app.ExitInstance();
    EXPECT_FALSE(started);
    EXPECT_EQ(app.HandOverResult(), InstanceListener::SendResult::taken);
    EXPECT_EQ(app.MainWindow(), nullptr);
    EXPECT_EQ(seen.mode, -1);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(Startup, SecondStartHandsOverAndEnds)
{
    ensureQt();
    Seen seen;
    CQVRSkeleton1App app(testHooks(seen));
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_NE(app.MainWindow(), nullptr);
    EXPECT_TRUE(app.MainWindow()->isVisible());
    EXPECT_EQ(app.MainWindow()->windowTitle(),
              QString::fromStdWString(UIConfigMgr::Instance()->GetApplicationTitle()));
    EXPECT_EQ(seen.trays, 1);
    ASSERT_EQ(seen.processed.size(), 1u);
    EXPECT_FALSE(seen.processed[0].second);

    auto r = qvrtest::runSelf("StartupChild.DISABLED_SecondInstance", {{"QVR_CHILD_ROLE", "second"}}, 20000);
    ASSERT_TRUE(r.ok()) << r.describe();
    ASSERT_TRUE(processUntil([&] { return seen.processed.size() == 2; }));
    EXPECT_EQ(seen.processed[1].first.m_tabRequest, L"3");
    EXPECT_TRUE(seen.processed[1].second);
    app.ExitInstance();
    // Released last: a new start takes the lock.
    SingleInstanceLock again;
    EXPECT_TRUE(again.Acquire(g_mutexName, 50));
}

namespace {

// A header page that keeps the tabs its script was asked to select.
class FakeHeader : public IHtmlView {
public:
    ScriptCall CallScript(const std::wstring& method, DISPPARAMS* params, VARIANT*) override
    {
        if (method == L"selectTab" && params != nullptr && params->cArgs == 2)
            selected.push_back(params->rgvarg[1].bstrVal.str() + L"/" + params->rgvarg[0].bstrVal.str());
        return ScriptCall::Done;
    }
    void Navigate(const std::wstring&) override {}
    void GetClientSize(int& w, int& h) override { w = h = 0; }
    void Repaint() override {}
    std::vector<std::wstring> selected; // tab "/" flag
};

} // namespace

TEST(Startup, FrameTakesRequestsAndNotificationsOnTheUiThread)
{
    ensureQt();
    Seen seen;
    CQVRSkeleton1App::Hooks hooks = testHooks(seen);
    hooks.processCommandLine = nullptr; // the UI manager's own processing
    CQVRSkeleton1App app(hooks);
    ASSERT_TRUE(app.InitInstance({L"/T=1"})); // a tab asked for opens the advanced frame
    MasterTabManager::Instance()->SetRequestedTab(L"");
    auto* frame = qobject_cast<CMainFrame*>(app.MainWindow());
    ASSERT_NE(frame, nullptr);
    UIManager* ui = UIManager::Instance();
    ui->SetMainWindow(frame);
    FakeHeader header;
    MasterTabManager::Instance()->SetHeaderView(&header);

    std::vector<std::pair<int, std::wstring>> messages;
    bool onUiThread = true;
    QObject::connect(frame, &CMainFrame::ViewMessage, [&](int message, quintptr, qintptr lParam) {
        onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
        std::wstring text;
        if (message == UIManager::kShowAddressEvent)
            text = *reinterpret_cast<const std::wstring*>(lParam);
        messages.emplace_back(message, text);
    });

    // Another instance hands an address over: the running one shows that device.
    QVRCommandLineInfo request;
    request.m_hasCommand = true;
    request.m_addresses = L"10.1.2.3";
    ASSERT_EQ(InstanceListener::SendCommandLine(app.m_listenerName, request),
              InstanceListener::SendResult::taken);
    ASSERT_TRUE(processUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0], std::make_pair(UIManager::kShowAddressEvent, std::wstring(L"10.1.2.3")));

    // A plug-in's worker: the frame relays the message and the tab bar selects the tab.
    messages.clear();
    int answer = -1;
    std::thread worker([&] { answer = ui->NotifyManager(L"REFRESH_DEVICE_LIST", L"3"); });
    processUntil([&] { return answer != -1; });
    worker.join();
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, UIManager::kReloadDeviceListEvent);
    EXPECT_TRUE(onUiThread);
    EXPECT_EQ(header.selected, std::vector<std::wstring>{L"3/1"});

    MasterTabManager::Instance()->SetHeaderView(nullptr);
    ui->SetMainWindow(nullptr);
    app.ExitInstance();
}

// The window closed over unsaved edits of its screen asks first: No keeps it open, Yes closes it.
TEST(Startup, ClosingOverUnsavedEditsAsksFirst)
{
    ensureQt();
    Seen seen;
    CQVRSkeleton1App app(testHooks(seen));
    ASSERT_TRUE(app.InitInstance({L"/T=1"}));
    MasterTabManager::Instance()->SetRequestedTab(L"");
    QMainWindow* frame = app.MainWindow();
    ASSERT_NE(frame, nullptr);
    UIManager* ui = UIManager::Instance();
    IHtmlView* before = ui->GetHtmlView();
    qvrtest::DirtyPage page;
    page.answer = VARIANT(L"1");
    ui->RegisterHtmlView(&page);
    std::vector<std::wstring> asked;
    int answer = 7; // No
    ui->SetMessageBoxTestHook([&](const std::wstring& text, unsigned) {
        asked.push_back(text);
        return answer;
    });
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], L"You will loose any modification. Do you want to continue ?");
    answer = 6; // Yes
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(asked.size(), 2u);
    ui->SetMessageBoxTestHook({});
    ui->RegisterHtmlView(before);
    app.ExitInstance();
}

// Another program of the session looks the main window up by the listener name.
TEST(StartupChild, DISABLED_FindMainWindow)
{
    ASSERT_EQ(qvrtest::childRole(), "findmain");
    ensureQt();
    const plat::bus::FoundWindow found = plat::bus::findWindow(L"", listenerName());
    std::printf("x11=%llu\n", static_cast<unsigned long long>(found.x11Id));
    std::fflush(stdout);
    _exit(found ? 0 : 3);
}

TEST(Startup, MainWindowIsOnTheWindowBusUnderTheListenerName)
{
    ensureQt();
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    Seen seen;
    CQVRSkeleton1App app(testHooks(seen));
    ASSERT_TRUE(app.InitInstance({L"/T=1"}));
    MasterTabManager::Instance()->SetRequestedTab(L"");
    QMainWindow* advanced = app.MainWindow();
    ASSERT_NE(advanced, nullptr);
    const auto id = [](QWidget* w) { return static_cast<std::uint64_t>(w->winId()); };

    // Another process finds it by title alone, with the shown frame's X11 id.
    qvrtest::Child child;
    ASSERT_TRUE(child.startSelf("StartupChild.DISABLED_FindMainWindow", {{"QVR_CHILD_ROLE", "findmain"}}));
    EXPECT_EQ(app.m_listenerName, listenerName());
    EXPECT_TRUE(qvrtest::PumpUntil([&] { return child.output().find("x11=") != std::string::npos; }, 30));
    auto r = child.finish(30000);
    EXPECT_TRUE(r.ok()) << r.describe();
    EXPECT_NE(child.output().find("x11=" + std::to_string(id(advanced)) + "\n"), std::string::npos)
        << child.output();

    // The home frame shown: its id from then on; the same class and title are not published twice.
    ASSERT_EQ(UIModeCtrl::Instance()->switchToHome(), 0);
    QMainWindow* home = app.MainWindow();
    ASSERT_NE(home, advanced);
    plat::bus::FoundWindow found = plat::bus::findWindow(L"", app.m_listenerName);
    ASSERT_TRUE(found);
    EXPECT_EQ(found.className, L"qvr_ipc_wnd");
    EXPECT_EQ(found.x11Id, id(home));
    plat::MessageWindow other([](UINT, plat::WPARAM, plat::LPARAM, plat::LRESULT&) { return false; });
    ASSERT_NE(other.create(), 0u);
    plat::bus::WindowPublication second;
    EXPECT_FALSE(second.publish(other.handle(), L"qvr_ipc_wnd", app.m_listenerName));

    // Gone with the program.
    app.ExitInstance();
    EXPECT_FALSE(plat::bus::findWindow(L"", app.m_listenerName));
}

// A process of another user connects to the listener and must be refused.
TEST(StartupChild, DISABLED_OtherUser)
{
    ASSERT_EQ(qvrtest::childRole(), "otheruser");
    ::setenv("XDG_RUNTIME_DIR", ::getenv("QVR_TEST_SOCKET_DIR"), 1);
    ASSERT_EQ(::setgid(65534), 0);
    ASSERT_EQ(::setuid(65534), 0);
    QVRCommandLineInfo info;
    info.ParseCommandLine({L"/T=9"});
    auto result = InstanceListener::SendCommandLine(L"peer_test", info);
    _exit(result == InstanceListener::SendResult::refused ? 0 : 3);
}

TEST(Startup, OtherUserRefusedAtSocket)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a child as another user";
    // The socket reached by the other user through a link in a runtime folder of its own, so the
    // check on the socket itself decides.
    char dir[] = "/tmp/qvr-peer-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    ::chmod(dir, 0711);
    const std::string mine = std::string(dir) + "/mine", theirs = std::string(dir) + "/theirs";
    ASSERT_EQ(::mkdir(mine.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    const char* saved = ::getenv("XDG_RUNTIME_DIR");
    std::string restore = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", mine.c_str(), 1);
    {
        InstanceListener listener;
        ASSERT_TRUE(listener.Start(L"peer_test"));
        const std::string socket = InstanceListener::SocketPath(L"peer_test").string();
        ::chmod(socket.c_str(), 0666);
        ASSERT_EQ(::link(socket.c_str(), (theirs + "/peer_test.sock").c_str()), 0);
        auto r = qvrtest::runSelf("StartupChild.DISABLED_OtherUser",
                                  {{"QVR_CHILD_ROLE", "otheruser"}, {"QVR_TEST_SOCKET_DIR", theirs}}, 20000);
        EXPECT_TRUE(r.ok()) << r.describe();
        EXPECT_FALSE(listener.TakeRequest().has_value());
    }
    ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
    std::filesystem::remove_all(dir);
}

TEST(Startup, SilentInstallRunsWithoutWindowListenerOrTray)
{
    ensureQt();
    Seen seen;
    CQVRSkeleton1App app(testHooks(seen));
    EXPECT_TRUE(app.InitInstance({L"/i"}));
    EXPECT_EQ(app.MainWindow(), nullptr);
    EXPECT_FALSE(InstanceListener::Instance()->IsRunning());
    EXPECT_EQ(InstanceListener::SendActivate(listenerName()), InstanceListener::SendResult::noListener);
    EXPECT_EQ(seen.trays, 0);
    EXPECT_EQ(seen.mode, 1);
    EXPECT_EQ(seen.startupRequests, 1);
    EXPECT_TRUE(seen.processed.empty());
    app.ExitInstance();
}

TEST(Startup, ConnectTokenCreatesFrameHidden)
{
    ensureQt();
    Seen seen;
    CQVRSkeleton1App::Hooks hooks = testHooks(seen);
    // The UI manager answers 0 for the program's own request: the hidden start still runs.
    hooks.processCommandLine = [&seen](const QVRCommandLineInfo& info, bool second) {
        seen.processed.emplace_back(info, second);
        return 0;
    };
    CQVRSkeleton1App app(hooks);
    EXPECT_TRUE(app.InitInstance({L"/C=abc"}));
    ASSERT_NE(app.MainWindow(), nullptr);
    EXPECT_FALSE(app.MainWindow()->isVisible());
    EXPECT_EQ(seen.mode, 0);
    EXPECT_TRUE(InstanceListener::Instance()->IsRunning());
    ASSERT_EQ(seen.processed.size(), 1u);
    EXPECT_EQ(seen.processed[0].first.m_connectValue, L"abc");
    app.ExitInstance();
}

TEST(Startup, BrokenInstallationEndsStartUp)
{
    ensureQt();
    Seen seen;
    auto hooks = testHooks(seen);
    std::wstring caption;
    hooks.loadRequirements = [] { return false; };
    hooks.messageBox = [&](const std::wstring&, const std::wstring& c) { caption = c; };
    CQVRSkeleton1App app(hooks);
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_EQ(caption, L"Broken Installation");
    EXPECT_FALSE(app.m_mutexOwned);
}

// Pages that cannot be prepared (a full home, a home on a file system that takes no such folder)
// end the start with a word to the user and a failure, not as a start that had nothing to do.
TEST(Startup, PagesThatCannotBePreparedAreToldAndFailTheStart)
{
    ensureQt();
    Seen seen;
    auto hooks = testHooks(seen);
    std::wstring told;
    hooks.initUIManager = [](int) { return 0; };
    hooks.messageBox = [&](const std::wstring& text, const std::wstring&) { told += text; };
    CQVRSkeleton1App app(hooks);
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_FALSE(app.StartFailure().empty());
    EXPECT_EQ(told, app.StartFailure());
    EXPECT_NE(told.find(L"cannot start"), std::wstring::npos) << plat::toUtf8(told);
    EXPECT_EQ(app.MainWindow(), nullptr);
}

// The child that sends the shut-down signal on the session bus.
TEST(StartupChild, DISABLED_PostSignal)
{
    ASSERT_EQ(qvrtest::childRole(), "signal");
    ensureQt();
    _exit(CQVRSkeleton1App::PostTavSwitchToUACMode() ? 0 : 4);
}

TEST(Startup, TavSwitchToUACModeSeenOnSessionBus)
{
    if (::access("/usr/bin/dbus-run-session", X_OK) != 0 || ::access("/usr/bin/dbus-monitor", X_OK) != 0)
        QVRTEST_SKIP_UNLESS_CI("dbus-run-session or dbus-monitor missing");
    std::filesystem::path out = plat::tempDir() / "monitor.txt";
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string script =
        "dbus-monitor --session \"type='signal',member='TavSwitchToUACMode'\" > '" + out.string() +
        "' 2>&1 & m=$!; "
        // The monitor has become one once it writes its name lost; the posted signal follows it.
        "i=0; while ! grep -q NameLost '" + out.string() + "' && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done; "
        "QVR_CHILD_ROLE=signal '" + self +
        "' --gtest_also_run_disabled_tests --gtest_filter=StartupChild.DISABLED_PostSignal >/dev/null 2>&1; "
        "r=$?; i=0; while ! grep -q TavSwitchToUACMode '" + out.string() +
        "' && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done; kill $m; exit $r";
    auto r = qvrtest::runChild("/usr/bin/dbus-run-session", {"--", "sh", "-c", script}, {}, 20000);
    ASSERT_TRUE(r.ok()) << r.describe();
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("member=TavSwitchToUACMode"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("interface=org.qvr.TavServer"), std::string::npos);
}

// A child that crashes after installing the crash report.
TEST(StartupChild, DISABLED_Crash)
{
    ASSERT_EQ(qvrtest::childRole(), "crash");
    ASSERT_TRUE(CrashReport::Install(plat::userDataDir() / "QVR" / "CrashReports"));
    ::raise(SIGSEGV);
}

TEST(CrashReport, WritesTextBacktraceToPrivateFolder)
{
    auto r = qvrtest::runSelf("StartupChild.DISABLED_Crash", {{"QVR_CHILD_ROLE", "crash"}}, 20000);
    EXPECT_TRUE(r.signaled) << r.describe();
    std::filesystem::path folder = plat::userDataDir() / "QVR" / "CrashReports";
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        ++files;
        ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::ifstream in(e.path());
        std::string first;
        std::getline(in, first);
        EXPECT_EQ(first, "signal 11");
    }
    EXPECT_EQ(files, 1);
}
