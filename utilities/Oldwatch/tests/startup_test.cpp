// The manager's start: its command-line forms, the single instance, the hand-over records and the
// data file with its settings.
#include "COldwatchApp.h"
#include "FrameLab.h"
#include "ManagerLab.h"

#include "plat/desktopentry.h"
#include "plat/named.h"
#include "plat/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

using oldwatch::COldwatchApp;
using owtest::Lab;
using owtest::RecordingWindow;

namespace {

// The command line of an argument vector whose first entry is `first` (empty: the executable).
COldwatchApp::CommandLine lineOf(const Lab& lab, std::string first, const std::vector<std::string>& args)
{
    if (first.empty())
        first = lab.executable().string();
    std::vector<char*> argv{first.data()};
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    return COldwatchApp::CommandLineOf(static_cast<int>(argv.size()), argv.data(), lab.executable());
}

std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(Startup, CommandLinesStandForTheProgramsQuotedPathOrTheLanguageMonitorsName)
{
    Lab lab;
    const COldwatchApp::CommandLine own = lineOf(lab, "", {"/autorun"});
    EXPECT_EQ(own.full, L"\"" + plat::fromUtf8(lab.folder().string()) + L"\\Oldwatch.exe\" /autorun");
    EXPECT_EQ(own.arguments, L"/autorun");
    EXPECT_EQ(lineOf(lab, "Oldwatch", {}).full,
              L"\"" + plat::fromUtf8(lab.folder().string()) + L"\\Oldwatch.exe\"");
    const COldwatchApp::CommandLine monitor = lineOf(lab, "/Prog", {"/\\\\.\\pipe\\x"});
    EXPECT_EQ(monitor.full, L"/Prog /\\\\.\\pipe\\x");
    EXPECT_EQ(monitor.arguments, L"/\\\\.\\pipe\\x");
}

TEST(Startup, FormsOfTheCommandLine)
{
    Lab lab;
    ASSERT_TRUE(lab.busStarted());
    const std::wstring cls = L"VeltorMgrTest";
    lab.write("Oldwatch.dat", owtest::dataFile());
    lab.write("Prog.dat", owtest::dataFile());
    const std::string pipe255(255, 'p'), name50(50, 'n');
    lab.write(name50 + ".dat", owtest::dataFile());
    struct Case {
        const char* what;
        std::string first;
        std::vector<std::string> args;
        bool instance;
        BOOL started;
        std::uintptr_t record; // 0: none, 1: the open command
        std::wstring pipe, program, model;
    } cases[] = {
        {"hand-over to the running instance",
         "/Prog",
         {"/\\\\.\\pipe\\x"},
         true,
         FALSE,
         500,
         L"\\\\.\\pipe\\x",
         L"Prog",
         L""},
        {"a pipe start without an instance", "/Prog", {"/\\\\.\\pipe\\x"}, false, FALSE, 0, L"", L"", L""},
        {"the panel form as a whole line", "/Prog", {"%x%"}, true, FALSE, 0, L"", L"", L""},
        {"a model for the running instance", "", {"/glintpad%M1%"}, true, FALSE, 2100, L"", L"", L"m1"},
        {"the panel without a model", "", {"/glintpad"}, true, FALSE, 1, L"", L"", L""},
        {"long names cut",
         "/" + name50,
         {"/" + pipe255},
         true,
         FALSE,
         500,
         plat::fromUtf8(pipe255.substr(1, 254)),
         plat::fromUtf8(name50.substr(0, 49)),
         L""},
        {"the language monitor's own start", "", {"/langmon"}, false, FALSE, 0, L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<RecordingWindow> running;
        if (c.instance) {
            running = std::make_unique<RecordingWindow>(cls);
            ASSERT_TRUE(running->published);
        }
        COldwatchApp app;
        app.SetExecutable(lab.executable());
        owtest::recordFrame(app, std::make_shared<owtest::FrameRecord>());
        EXPECT_EQ(app.InitInstance(lineOf(lab, c.first, c.args)), c.started);
        EXPECT_FALSE(app.OwnsMutex());
        if (!running)
            continue;
        if (c.record == 0) {
            EXPECT_TRUE(running->got.empty());
            continue;
        }
        ASSERT_EQ(running->got.size(), 1u);
        const RecordingWindow::Got& got = running->got[0];
        if (c.record == 1) {
            EXPECT_EQ(got.message, plat::WM_COMMAND);
            EXPECT_EQ(got.wParam, COldwatchApp::kCommandOpen);
            continue;
        }
        EXPECT_EQ(got.kind, c.record);
        if (c.record == 500) {
            ASSERT_EQ(got.bytes.size(), 610u);
            EXPECT_EQ(RecordingWindow::field(got.bytes, 0, 255), c.pipe);
            EXPECT_EQ(RecordingWindow::field(got.bytes, 255, 50), c.program);
        } else {
            ASSERT_EQ(got.bytes.size(), 512u);
            EXPECT_EQ(RecordingWindow::field(got.bytes, 0, 256), c.model);
        }
    }
}

TEST(Startup, OneInstanceOwnsTheMutexAndStartsEndWithoutTheirDataFile)
{
    Lab lab;
    ASSERT_TRUE(lab.busStarted());
    COldwatchApp none;
    none.SetExecutable(lab.executable());
    owtest::recordFrame(none, std::make_shared<owtest::FrameRecord>());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(none.InitInstance(lineOf(lab, "", {"/autorun"}))) << "no data file";
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Oldwatch: the data file \"" + (lab.folder() / "Oldwatch.dat").string() + "\" is missing"),
              std::string::npos)
        << "said in the journal, not only by the exit";

    // A folder in its place, an empty file, garbage, a vendor without its class: each named.
    const std::string named = "Oldwatch: the data file \"" + (lab.folder() / "Oldwatch.dat").string() + "\" ";
    std::filesystem::create_directory(lab.folder() / "Oldwatch.dat");
    for (const auto& [content, fault] :
         std::vector<std::pair<std::optional<std::string>, std::string>>{
             {std::nullopt, "cannot be read"},
             {"", "cannot be read or holds no section"},
             {"\x01\xff garbage\n", "cannot be read or holds no section"},
             {"[Vendor]\nMFG=Calder\nPath=SOFTWARE\n", "has no ClassName in its [Vendor] section"}}) {
        if (content) {
            std::filesystem::remove_all(lab.folder() / "Oldwatch.dat");
            lab.write("Oldwatch.dat", *content);
        }
        COldwatchApp bad;
        bad.SetExecutable(lab.executable());
        owtest::recordFrame(bad, std::make_shared<owtest::FrameRecord>());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(bad.InitInstance(lineOf(lab, "", {"/autorun"})));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(named + fault), std::string::npos) << said;
    }

    lab.write("Oldwatch.dat", owtest::dataFile());
    COldwatchApp first;
    first.SetExecutable(lab.executable());
    owtest::recordFrame(first, std::make_shared<owtest::FrameRecord>());
    ASSERT_TRUE(first.InitInstance(lineOf(lab, "", {"/autorun"})));
    EXPECT_TRUE(first.OwnsMutex());
    EXPECT_EQ(first.Parameter(), L"autorun");
    COldwatchApp second;
    second.SetExecutable(lab.executable());
    owtest::recordFrame(second, std::make_shared<owtest::FrameRecord>());
    EXPECT_FALSE(second.InitInstance(lineOf(lab, "", {"/autorun"})));
    EXPECT_FALSE(second.OwnsMutex());
    first.ReleaseMutex();
    plat::NamedMutex again;
    ASSERT_EQ(again.create(L"VeltorMgrTest", true), ERROR_SUCCESS);
    EXPECT_FALSE(again.alreadyExisted()) << "the mutex is free once released";

    // A program name that would lead out of the program folder names no data file.
    lab.write("../x.dat", owtest::dataFile());
    COldwatchApp outside;
    outside.SetExecutable(lab.executable());
    owtest::recordFrame(outside, std::make_shared<owtest::FrameRecord>());
    RecordingWindow running(L"VeltorMgrTest");
    EXPECT_FALSE(outside.InitInstance(lineOf(lab, "/../x", {"/\\\\.\\pipe\\y"})));
    EXPECT_TRUE(running.got.empty());
}

TEST(DataFile, RequiredValuesListsAndTheAutostartEntry)
{
    Lab lab;
    COldwatchApp app;
    app.SetExecutable(lab.executable());
    owtest::recordFrame(app, std::make_shared<owtest::FrameRecord>());
    lab.write("Oldwatch.dat", "[Vendor]\nMFG=Veltor\nPath=SOFTWARE\\Veltor\n");
    EXPECT_FALSE(app.InitInstance(lineOf(lab, "", {"/autorun"}))) << "no ClassName";
    EXPECT_FALSE(std::filesystem::exists(qvrtest::currentHome().configDirs() / "autostart"));

    lab.write("Oldwatch.dat",
              owtest::dataFile("Mgr Class", "[Network]\nNetwork1=TCPMON.DLL\nNetwork2=b\nNetwork3=\n"
                                            "Network4=d\nNetwork5=e\nNetwork6=f\n"));
    ASSERT_TRUE(app.InitInstance(lineOf(lab, "", {"/autorun"})));
    const std::vector<std::wstring> monitors{L"TCPMON.DLL", L"b", L"d", L"e", L"f"};
    EXPECT_EQ(app.NetworkMonitors(), monitors);
    EXPECT_EQ(app.ProductKey(), owtest::kProductKey);
    EXPECT_EQ(app.VendorName(), L"Veltor");
    EXPECT_EQ(app.SmMode(), 1);
    EXPECT_FALSE(app.IsOssin());
    EXPECT_EQ(app.DriverSuffixes().size(), 14u);
    EXPECT_EQ(app.DriverSuffixes().back(), L"Series XPS");
    EXPECT_EQ(app.FamilyDriverName(), oldwatch::kDefaultFamilyDriverName);
    EXPECT_EQ(readAll(qvrtest::currentHome().configDirs() / "autostart" / "Mgr Class.desktop"),
              "[Desktop Entry]\nType=Application\nName=Mgr Class\nExec=" +
                  plat::desktopExecValue({lab.executable().string(), "/autorun"}) + "\nNoDisplay=true\n");
    app.ReleaseMutex();

    COldwatchApp ossin;
    ossin.SetExecutable(lab.executable());
    owtest::recordFrame(ossin, std::make_shared<owtest::FrameRecord>());
    lab.write("Oldwatch.dat", "[Vendor]\nMFG=Ossin\nPath=P\nClassName=O\nSmMode=-1\n[Dravon]\nDriverName=\n");
    ASSERT_TRUE(ossin.InitInstance(lineOf(lab, "", {"/autorun"})));
    EXPECT_TRUE(ossin.IsOssin());
    EXPECT_EQ(ossin.SmMode(), 0);
    EXPECT_EQ(ossin.FamilyDriverName(), L"") << "written empty, not missing";
}

TEST(DataFile, NotificationSettingsMoveOnceAndOnlyWhereTheyExist)
{
    Lab lab;
    const std::wstring model = owtest::kProductKey + L"\\AB-100";
    Lab::setDword(model, L"NotifyError", 0);
    Lab::setDword(model, L"NotifyJobFinishX", 0);
    Lab::setDword(owtest::kProductKey + L"\\AB-200", L"LaunchJobMonitor", 5);
    lab.write("Oldwatch.dat", owtest::dataFile());
    {
        COldwatchApp app;
        app.SetExecutable(lab.executable());
        owtest::recordFrame(app, std::make_shared<owtest::FrameRecord>());
        ASSERT_TRUE(app.InitInstance(lineOf(lab, "", {"/autorun"})));
    }
    EXPECT_EQ(oldwatch::ReadRegDword(HKEY_LOCAL_MACHINE, model, L"NotifyError"), 1u);
    EXPECT_EQ(oldwatch::ReadRegDword(HKEY_LOCAL_MACHINE, model, L"NotifyJobFinish"), 1u)
        << "a name containing it counts";
    EXPECT_FALSE(oldwatch::ReadRegDword(HKEY_LOCAL_MACHINE, model, L"PanelType"));
    EXPECT_EQ(
        oldwatch::ReadRegDword(HKEY_LOCAL_MACHINE, owtest::kProductKey + L"\\AB-200", L"LaunchJobMonitor"),
        0u);
    EXPECT_EQ(oldwatch::ReadRegDword(HKEY_LOCAL_MACHINE, owtest::kProductKey, L"NotifyBalloonShow"), 1u);
    EXPECT_EQ(oldwatch::ReadRegDword(HKEY_LOCAL_MACHINE, owtest::kProductKey, L"LaunchJobMonitor"), 0u);

    // Done once: a later start leaves the model keys alone.
    Lab::setDword(model, L"NotifyError", 0);
    COldwatchApp again;
    again.SetExecutable(lab.executable());
    owtest::recordFrame(again, std::make_shared<owtest::FrameRecord>());
    ASSERT_TRUE(again.InitInstance(lineOf(lab, "", {"/autorun"})));
    EXPECT_EQ(oldwatch::ReadRegDword(HKEY_LOCAL_MACHINE, model, L"NotifyError"), 0u);
}

TEST(DataFile, ProgramVersions)
{
    Lab lab;
    lab.write("plain", "no version here");
    lab.write("stamped", std::string("\x7f"
                                     "ELF",
                                     4) +
                             "QVR-FILE-VERSION 2.1.0.14" + '\0');
    EXPECT_EQ(COldwatchApp::GetEXEVersion(plat::fromUtf8((lab.folder() / "plain").string())), L"1.0.0.0");
    EXPECT_EQ(COldwatchApp::GetEXEVersion(plat::fromUtf8((lab.folder() / "stamped").string())), L"2.1.0.14");
    EXPECT_EQ(COldwatchApp::GetEXEVersion(L"/nonexistent/Tolvane.exe"), L"1.0.0.0");
}

// The program itself, started by the language monitor beside this test's window: the pipe crosses
// to this process over the session bus, and the program ends.
TEST(Startup, TheLanguageMonitorsStartHandsItsPipeToTheRunningInstance)
{
    Lab lab;
    ASSERT_TRUE(lab.busStarted());
    lab.write("Prog.dat", owtest::dataFile());
    std::error_code ec;
    std::filesystem::create_hard_link(OLDWATCH_PROGRAM, lab.executable(), ec);
    if (ec)
        std::filesystem::copy_file(OLDWATCH_PROGRAM, lab.executable(), ec);
    ASSERT_FALSE(ec) << ec.message();
    RecordingWindow running(L"VeltorMgrTest");
    ASSERT_TRUE(running.published);
    plat::ProcessOptions options;
    options.argv0 = "/Prog";
    options.environment["QT_QPA_PLATFORM"] = "offscreen";
    plat::Process program;
    ASSERT_TRUE(program.start(lab.executable(), {"/\\\\.\\pipe\\x"}, options));
    bool ended = false;
    for (int i = 0; i < 3000 && !ended; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        plat::dispatchMessages();
        ended = program.wait(10) == plat::Process::WaitResult::Exited;
    }
    if (!ended)
        program.kill();
    ASSERT_TRUE(ended);
    EXPECT_EQ(program.exitCode(), 0);
    ASSERT_EQ(running.got.size(), 1u);
    EXPECT_EQ(running.got[0].kind, 500u);
    EXPECT_EQ(RecordingWindow::field(running.got[0].bytes, 0, 255), L"\\\\.\\pipe\\x");
    EXPECT_EQ(RecordingWindow::field(running.got[0].bytes, 255, 50), L"Prog");
}
