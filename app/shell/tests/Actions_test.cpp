#include "commands/CmdMgr.h"

#include "UIManager.h"
#include "faxagent/IFaxAgent.h"
#include "faxagentui/IFaxAgentUI.h"
#include "faxcommon/FaxPipeMessage.h"
#include "plat/pipe.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"
#include "qvrtest/pipepeer.h"
#include "qvrtest/pumpuntil.h"
#include "uimanager/ILogicClass.h"
#include "uimanager/MainWindowEvent.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using Params = std::map<std::wstring, std::wstring>;

namespace {

// A program folder and a PATH folder holding copies of the recording program, a record file, and
// message boxes answered and counted.
struct Launcher {
    fs::path root = qvrtest::currentHome().root() / "launch";
    fs::path prog = root / "prog";
    fs::path record = root / "record.txt";
    std::vector<std::pair<std::wstring, unsigned>> boxes;

    Launcher()
    {
        fs::create_directories(prog);
        fs::create_directories(root / "bin");
        fs::create_directories(root / "cwd");
        for (fs::path copy : {prog / "tool", root / "bin" / "bartool", root / "bin" / "xdg-open"})
            fs::copy_file(QVR_RECORDER, copy, fs::copy_options::overwrite_existing);
        std::ofstream(prog / "doc.txt") << "text";
        ::setenv("PATH", ((root / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
        ::setenv("QVR_RECORD_ARGS", record.c_str(), 1);
        fs::current_path(root / "cwd");
        UIManager::Instance()->SetProgramFolder(prog);
        UIManager::Instance()->SetMessageBoxTestHook([this](const std::wstring& text, unsigned type) {
            boxes.emplace_back(text, type);
            return 1;
        });
    }
    ~Launcher()
    {
        UIManager::Instance()->SetMessageBoxTestHook({});
        UIManager::Instance()->SetProgramFolder({});
        UIManager::Instance()->ClearSelectedDevice();
    }
    // The recorded start ("cwd=", "arg=" lines), waited for at most 10 s, then removed.
    std::vector<std::string> started()
    {
        for (int i = 0; i < 1000 && !fs::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        fs::remove(record);
        return lines;
    }
    std::string at(const char* sub) const { return (root / sub).string(); }
};

// Runs a built-in action.
bool run(const wchar_t* action, Params params)
{
    return CmdMgr::Instance()->execute(action, &params);
}

// A screen that answers initialize with a URL and events with their name; keeps what it was given.
class Screen : public ILogicClass {
public:
    explicit Screen(const wchar_t* name) : name_(name)
    {
        UIManager::Instance()->RegisterLogicClass(name, this);
    }
    ~Screen() override { UIManager::Instance()->UnRegisterLogicClass(name_.c_str()); }
    int initialize(const wchar_t*, wchar_t* page) override
    {
        given = page;
        wcscpy(page, L"http://127.0.0.1/page.html");
        return 1;
    }
    int initLogicClass(IUIManager*) override { return 1; }
    int unInitLogicClass() override { return 1; }
    int OnShow(const wchar_t*, wchar_t*) override { return 1; }
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    int OnEvent(const wchar_t*, const wchar_t* event, const wchar_t*, wchar_t* result) override
    {
        wcscpy(result, event);
        return 1;
    }
    std::wstring given;

private:
    std::wstring name_;
};

} // namespace

TEST(ShellExecuteCmd, FolderFileAndWorkingFolder)
{
    Launcher l;
    std::wstring prog = plat::fromUtf8(l.prog.string());
    struct Case {
        const char* what;
        Params params;
        std::vector<std::string> expected;
    } cases[] = {
        {"bare name: searched, no working folder",
         {{L"commandline", L"bartool a \"b c\""}},
         {"cwd=" + l.at("cwd"), "arg=a", "arg=b c"}},
        {"relative with program",
         {{L"relative", L"1"}, {L"commandline", L"tool x"}},
         {"cwd=" + l.prog.string(), "arg=x"}},
        {"relative with document",
         {{L"relative", L"1"}, {L"parameter", L"doc.txt"}},
         {"cwd=" + l.at("cwd"), "arg=" + (l.prog / "doc.txt").string()}},
        {"relative alone opens the folder",
         {{L"relative", L"1"}},
         {"cwd=" + l.root.string(), "arg=" + l.prog.string()}},
        {"CompositePath before path",
         {{L"CompositePath", L"<path>" + prog + L"</path>"},
          {L"path", L"/nonexistent"},
          {L"commandline", L"tool"}},
         {"cwd=" + l.prog.string()}},
        {"a missing IniPath lets path decide",
         {{L"IniPath", L"<filepath>/nonexistent.ini</filepath>"}, {L"path", prog}, {L"commandline", L"tool"}},
         {"cwd=" + l.prog.string()}},
        {"a link goes to the opener",
         {{L"commandline", L"https://127.0.0.1/help"}},
         {"cwd=" + l.at("cwd"), "arg=https://127.0.0.1/help"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(run(L"ShellExecute", c.params));
        EXPECT_EQ(l.started(), c.expected);
    }
    EXPECT_TRUE(l.boxes.empty());
}

TEST(ShellExecuteCmd, DeviceTextsStayOneArgumentAndFailuresWarn)
{
    Launcher l;
    DeviceData device;
    device.uniqueid = 5;
    device.printername = L"-x \"Front Desk\" ; rm";
    UIManager::Instance()->SetSelectedDevice(device);
    EXPECT_TRUE(run(L"ShellExecute", {{L"commandline", L"bartool --printer ^[PRN_NAME]^"}}));
    EXPECT_EQ(l.started(), (std::vector<std::string>{"cwd=" + l.at("cwd"), "arg=--printer",
                                                     "arg=-x \"Front Desk\" ; rm"}));
    device.printername = L"two\nlines";
    UIManager::Instance()->SetSelectedDevice(device);
    EXPECT_FALSE(run(L"ShellExecute", {{L"commandline", L"bartool ^[PRN_NAME]^"}}));
    EXPECT_FALSE(run(L"ShellExecute", {}));
    EXPECT_FALSE(run(L"ShellExecute", {{L"commandline", L"/nonexistent/program"}}));
    ASSERT_EQ(l.boxes.size(), 3u);
    for (const auto& [text, type] : l.boxes) {
        EXPECT_EQ(text, L"Unable to launch application. Please install the application properly.");
        EXPECT_EQ(type, 0x30u);
    }
    EXPECT_FALSE(fs::exists(l.record));
}

// A link or document whose opener ends reporting a failure (a desktop browser that refuses to start as
// root) is told to the user once the opener has ended, the action itself not waiting for it; an
// opener that succeeds tells nothing.
TEST(ShellExecuteCmd, AnOpenersFailureIsTold)
{
    static int argc = 1;
    static char name[] = "qvrcommands_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    Launcher l;
    EXPECT_TRUE(run(L"ShellExecute", {{L"commandline", L"https://127.0.0.1/help"}}));
    EXPECT_FALSE(qvrtest::PumpUntil([&] { return !l.boxes.empty(); }, 4));
    std::ofstream(l.root / "bin" / "xdg-open", std::ios::trunc) << "#!/bin/sh\nexit 3\n";
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(run(L"ShellExecute", {{L"relative", L"1"}, {L"parameter", L"doc.txt"}}));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    ASSERT_TRUE(qvrtest::PumpUntil([&] { return !l.boxes.empty(); }, 10));
    ASSERT_EQ(l.boxes.size(), 1u);
    EXPECT_EQ(l.boxes[0].first, L"The desktop could not open " +
                                    plat::fromUtf8((l.prog / "doc.txt").string()) +
                                    L". A desktop browser may refuse to start for the root user.");
    EXPECT_EQ(l.boxes[0].second, 0x30u);
}

TEST(Actions, ScreensAndMethods)
{
    Screen screen(L"navtest");
    EXPECT_FALSE(run(L"Navigate", {}));
    run(L"Navigate", {{L"screenid", L"navtest"}});
    EXPECT_EQ(screen.given, L"");
    run(L"NavigateWithParam", {{L"screenid", L"navtest"}, {L"title", L"T"}});
    EXPECT_EQ(screen.given, L"<navigateparams><title>T</title></navigateparams>");
    run(L"NavigateWithParam", {{L"screenid", L"navtest"},
                               {L"title", L"Tom & Jerry"},
                               {L"content", L"a &lt; b <i>"},
                               {L"button", L"OK"},
                               {L"params", L"<actions/>"}});
    EXPECT_EQ(screen.given,
              L"<navigateparams><title>Tom &amp; Jerry</title><content>a &lt; b &lt;i&gt;</content>"
              L"<button>OK</button><actions/></navigateparams>");
    EXPECT_TRUE(plat::xml::parseMemory(plat::toUtf8(screen.given)));
    EXPECT_FALSE(
        run(L"NavigateWithParam", {{L"screenid", L"navtest"}, {L"title", std::wstring(1100, L'x')}}));
    EXPECT_TRUE(run(L"MethodInvoke", {{L"logicclass", L"navtest"}, {L"methodname", L"TRUE"}}));
    EXPECT_FALSE(run(L"MethodInvoke", {{L"logicclass", L"navtest"}, {L"methodname", L"1"}}));
    EXPECT_FALSE(run(L"MethodInvoke", {{L"logicclass", L"navtest"}}));
    EXPECT_FALSE(run(L"OpenDHtmlPopup", {{L"screenid", L"navtest"}})); // no dialog confirms it here
    EXPECT_TRUE(run(L"UpdateStatus", {}));                             // no main window: nothing is posted
}

TEST(Actions, UpdateStatusAsksTheMainWindow)
{
    static int argc = 1;
    static char name[] = "qvrcommands_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    // The main window keeps the parameters of the status events it is given.
    struct MainWindow : QWidget {
        std::vector<std::intptr_t> status;
        bool event(QEvent* e) override
        {
            if (e->type() == static_cast<QEvent::Type>(UIManager::kStatusEvent))
                status.push_back(static_cast<MainWindowEvent*>(e)->LParam());
            return QWidget::event(e);
        }
    } main;
    UIManager::Instance()->SetMainWindow(&main);
    EXPECT_TRUE(run(L"UpdateStatus", {}));
    UIManager::Instance()->NotifyMainWindowStatus(true);
    QCoreApplication::sendPostedEvents(&main);
    UIManager::Instance()->SetMainWindow(nullptr);
    EXPECT_EQ(main.status, (std::vector<std::intptr_t>{0, 1}));
}

TEST(SetRegistryCmd, ExistingKeysOnly)
{
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, L"Software\\QvrSetTest"), ERROR_SUCCESS);
    DeviceData device;
    device.uniqueid = 6;
    device.printername = L"Desk";
    device.modelname = L"..\\..\\Software";
    UIManager::Instance()->SetSelectedDevice(device);
    EXPECT_TRUE(
        run(L"SetRegistry", {{L"key", L"HKCU\\Software\\QvrSetTest\\Text"}, {L"value", L"^[PRN_NAME]^"}}));
    EXPECT_EQ(key.getString(L"Text"), std::optional<std::wstring>(L"Desk"));
    EXPECT_TRUE(
        run(L"SetRegistry",
            {{L"key", L"HKCU\\Software\\QvrSetTest\\Num"}, {L"value", L"12ab"}, {L"type", L"reg_dword"}}));
    EXPECT_EQ(key.getDword(L"Num"), std::optional<DWORD>(12));
    EXPECT_FALSE(run(L"SetRegistry", {{L"key", L"HKCU\\Software\\QvrAbsent\\Text"}, {L"value", L"x"}}));
    plat::RegKey absent;
    EXPECT_NE(absent.open(HKEY_CURRENT_USER, L"Software\\QvrAbsent"), ERROR_SUCCESS);
    EXPECT_FALSE(
        run(L"SetRegistry", {{L"key", L"HKCU\\Software\\QvrSetTest\\^[MODEL_SHORT]^\\v"}, {L"value", L"x"}}));
    EXPECT_FALSE(run(L"SetRegistry", {{L"key", L"HKCU\\Software\\QvrSetTest\\Text"}}));
    UIManager::Instance()->ClearSelectedDevice();
}

// The port's device as a peer on the fax port's pipe receives it: one SET_PORT_INFO request whose
// address is what the action set.
class PortPeer {
public:
    PortPeer()
        : peer_(plat::namedPipeSocket(L"\\\\.\\pipe\\CALDER PC Fax Port"), [](const std::string& r) {
              return std::optional<std::string>(
                  faxpipe::BuildPipeMessageParts(std::string(faxpipe::kRequestSize, '\0'), S_OK,
                                                 faxpipe::GetU16(r, 4))
                      .front());
          })
    {
    }
    bool listening() const { return peer_.listening(); }
    // The address set, or "?" when no SET_PORT_INFO request came.
    std::wstring address()
    {
        const std::string m = peer_.request();
        if (m.size() < faxpipe::kPipeHeaderSize + faxpipe::kRequestSize)
            return L"?";
        const std::string p = m.substr(faxpipe::kPipeHeaderSize, faxpipe::kRequestSize);
        return faxpipe::GetU32(p, 0) == faxpipe::FAXWATCH_CMD_SET_PORT_INFO ? faxpipe::GetText16(p, 12, 4096)
                                                                            : L"?";
    }

private:
    qvrtest::PipePeer peer_;
};

TEST(RADorCmd, FaxPortAndLauncher)
{
    Launcher l;
    std::wstring launcher, listener;
    UIManager::Instance()->GetOemProperty(L"oem.paths.apppaths.properties.faxlaunchpad_exe_name", launcher);
    UIManager::Instance()->GetOemProperty(L"oem.properties.listener_name", listener);
    ASSERT_FALSE(launcher.empty());
    // Two fax queues at a private scheduler: the last one listed is the action's.
    qvrtest::CupsLab lab(qvrtest::CupsLab::Options::fax(FAX_PPD, FAX_FILTER, FAX_BACKEND));
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("faxa", "cdrfax:/CALDER%20PC%20Fax%20Port"));
    ASSERT_TRUE(lab.add("faxb", "cdrfax:/CALDER%20PC%20Fax%20Port"));
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_FaxAgent, QVR_FAXAGENT, true), S_OK);
    DeviceData usb;
    usb.uniqueid = 9;
    usb.isusb = 1;
    usb.ipaddress = L"10.1.1.1";
    UIManager::Instance()->SetSelectedDevice(usb);
    // Without the fax user UI nothing starts, but the port is still pointed at the device.
    {
        PortPeer port;
        ASSERT_TRUE(port.listening());
        EXPECT_FALSE(run(L"RADor", {}));
        EXPECT_EQ(port.address(), L"");
    }
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_FaxAgentUI, QVR_FAXAGENTUI, true), S_OK);
    DeviceData network = usb;
    network.isusb = 0;
    UIManager::Instance()->SetSelectedDevice(network);
    // A launcher that is not installed does not start: the action fails.
    {
        PortPeer port;
        EXPECT_FALSE(run(L"RADor", {}));
        EXPECT_EQ(port.address(), L"10.1.1.1");
    }
    EXPECT_FALSE(fs::exists(l.record));
    fs::copy_file(QVR_RECORDER, l.prog / plat::toUtf8(launcher));
    {
        PortPeer port;
        EXPECT_TRUE(run(L"RADor", {}));
        EXPECT_EQ(port.address(), L"10.1.1.1");
    }
    std::vector<std::string> lines = l.started();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[1].starts_with("arg=/c_wn:" + plat::toUtf8(listener))) << lines[1];
    EXPECT_EQ(lines[2], "arg=/app_pn:faxb");
}
