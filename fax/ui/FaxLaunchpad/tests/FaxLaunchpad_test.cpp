// The PC-fax launcher: its command line, and the program started as the main application starts it,
// on an X server of its own, with a fax user UI that records its call and a window "Main" on the
// window bus; and its print told to end by the session, through a private scheduler's fax queue and
// faxportd.
#include "CCommandLineInfoParser.h"
#include "Launchpad.h"

#include <controls/DialogHook.h>
#include <controls/QVRMessageBox.h>

#include "TestPdf.h"

#include <faxagent/IFaxAgent.h>
#include <faxagentui/IFaxAgentUI.h>
#include <faxcommon/FaxPipeMessage.h>
#include <faxcommon/PipeClient.h>
#include <faxcommon/PipeServer.h>
#include <platbus/window.h>

#include <plat/com.h>
#include <plat/folders.h>
#include <plat/msgwindow.h>

#include "qvrtest/child.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"
#include "qvrtest/privatebus.h"
#include "qvrtest/pumpuntil.h"
#include "qvrtest/qtapp.h"
#include "qvrtest/xserver.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

TEST(FaxLaunchpadCommandLine, KeysValuesAndTokens)
{
    struct Case {
        std::wstring line;
        std::wstring title;
        std::wstring printer;
        bool silent;
        int appIt;
        std::string out;
    };
    const std::vector<Case> cases = {
        {L"/c_wn:Main /app_pn:\"CALDER PC Fax\"", L"Main", L"\"CALDER PC Fax\"", false, 0, ""},
        {L"/C_WN=Main", L"Main", L"", false, 0, ""},
        {L"s", L"", L"", true, 0, ""},
        {L"  -s   /app_it:2", L"", L"", true, 2, ""},
        {L"/app_it:3", L"", L"", false, 0, ""},
        {L"/c_wn:One /c_wn:Two", L"Two", L"", false, 0, ""},
        {L"/colour:red", L"", L"", false, 0, "Other key value parameter\n"},
        {L"/c_wn:", L"", L"", false, 0, ""},
        {L"/c:", L"", L"", false, 0, "Other key value parameter\n"},
    };
    for (const Case& c : cases) {
        CCommandLineInfoParser parser;
        testing::internal::CaptureStdout();
        parser.Parse(c.line);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(parser.CommandLine(), c.line);
        EXPECT_EQ(parser.CallerWindowName(), c.title) << std::string(c.line.begin(), c.line.end());
        EXPECT_EQ(parser.PrinterName(), c.printer);
        EXPECT_EQ(parser.SilentFlag(), c.silent);
        EXPECT_EQ(parser.AppIt(), c.appIt);
    }

    using Tokens = std::vector<std::wstring>;
    EXPECT_EQ(CCommandLineInfoParser::Tokenize(L"/c_wn:Main /app_pn:\"CALDER PC Fax\""),
              (Tokens{L"/c_wn:Main", L"/app_pn:\"CALDER PC Fax\""}));
    EXPECT_EQ(CCommandLineInfoParser::Tokenize(L"  a  \"b c\" d  "), (Tokens{L"a", L"\"b c\"", L"d"}));
    EXPECT_EQ(CCommandLineInfoParser::Tokenize(L"x\"y z\"w q"), (Tokens{L"x\"y z\"w", L"q"}));
    EXPECT_EQ(CCommandLineInfoParser::Tokenize(L"\"a b\"c"), (Tokens{L"\"a b\"", L"c"}));
    EXPECT_EQ(CCommandLineInfoParser::Tokenize(L"\"odd a"), (Tokens{L"\"odd", L"a"}));
    EXPECT_EQ(CCommandLineInfoParser::Tokenize(L"   "), Tokens{});

    // Each argument is one token: a title with blanks is handed over whole.
    CCommandLineInfoParser parser;
    parser.ParseArguments({L"/c_wn:Main Window", L"/app_pn:CALDER PC Fax", L"/app_ipn:C:\\Fax\\Send.EXE",
                           L"/oem_aims:True", L"/app_ipcm:9"});
    EXPECT_EQ(parser.CallerWindowName(), L"Main Window");
    EXPECT_EQ(parser.PrinterName(), L"CALDER PC Fax");
    EXPECT_EQ(parser.ProgramFolder(), L"C:\\Fax");
    EXPECT_EQ(parser.ProgramBaseName(), L"Send");
    EXPECT_EQ(parser.ProgramExtension(), L"EXE");
    EXPECT_TRUE(parser.ProgramHasFolder());
    EXPECT_TRUE(parser.OemAims());
    EXPECT_EQ(parser.AppIpcm(), 4);
}

namespace {

std::vector<std::string> lines(const fs::path& p)
{
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Whether a trace line of the run ends with the text.
bool traced(const fs::path& trace, const std::string& text)
{
    for (const std::string& line : lines(trace))
        if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
            return true;
    return false;
}

// Whether the child has ended (it is left to be reaped).
bool ended(pid_t pid)
{
    return qvrtest::processEnded(pid);
}

} // namespace

TEST(FaxLaunchpadProgram, ShowsTheDialogOverTheCallersWindow)
{
    qvrtest::qtApp();
    qvrtest::XServer display;
    ASSERT_FALSE(display.name().empty());
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_FaxAgentUI, FAX_RECORDING_UI, true), S_OK);
    plat::MessageWindow window([](UINT, plat::WPARAM, plat::LPARAM, plat::LRESULT&) { return false; });
    ASSERT_NE(window.create(), 0u);
    plat::bus::WindowPublication main;
    ASSERT_TRUE(main.publish(window.handle(), L"QvrMainFrame", L"Main", {0x1234, {}}));

    const fs::path record = plat::tempDir() / "faxui.txt";
    const fs::path trace = plat::tempDir() / "trace.txt";
    const auto launch = [&](const std::vector<std::string>& args) {
        fs::remove(record);
        fs::remove(trace);
        qvrtest::Child child;
        EXPECT_TRUE(child.start(FAX_LAUNCHPAD, args,
                                {{"DISPLAY", display.name()}, {"QT_QPA_PLATFORM", "xcb"},
                                 {"QVR_FAXUI_RECORD", record.string()}, {"QVR_TRACE", "file:" + trace.string()}}));
        qvrtest::ChildResult r;
        // The window bus is served here while the child runs.
        EXPECT_TRUE(qvrtest::PumpUntil([&] { return ended(child.pid()); }, 30));
        r = child.finish(30000);
        EXPECT_TRUE(r.ok()) << r.describe();
        return lines(record);
    };

    EXPECT_EQ(launch({"/c_wn:Main", "/app_pn:\"CALDER PC Fax\""}),
              (std::vector<std::string>{"hwnd=4660 flags=2 printer=\"CALDER PC Fax\" files=\"\",\"\",null,"}));
    EXPECT_TRUE(traced(trace, "FaxLaunchpad::OriginalCommandLine:/c_wn:Main /app_pn:\"CALDER PC Fax\""));
    EXPECT_TRUE(traced(trace, "FaxLaunchpad::lCount:2"));
    EXPECT_TRUE(traced(trace, "FaxLaunchpad:: szWindowName:Main szArgumentsForFilePathToInvoke:CALDER PC Fax"));
    EXPECT_TRUE(traced(trace, "FaxLaunchpad::Found Handle to Window: Main"));
    EXPECT_TRUE(traced(trace, "FaxLaunchpad::HRESULT:0"));

    // No printer and a title no window has: an empty printer, no parent, the desktop line.
    EXPECT_EQ(launch({"/c_wn:Absent"}), (std::vector<std::string>{"hwnd=0 flags=2 printer=\"\" files=\"\",\"\",null,"}));
    EXPECT_TRUE(traced(trace, "FaxLaunchpad::Found Handle to Desktop Window while actually searching for the window: "
                              "Absent"));

    ASSERT_EQ(plat::com::unregisterInprocServer(CLSID_FaxAgentUI, true), S_OK);
}

// Without the fax user UI the launcher says what is missing, calls nothing and ends with 0.
TEST(FaxLaunchpadProgram, SaysTheFaxUserInterfaceIsMissing)
{
    qvrtest::qtApp();
    std::vector<std::wstring> shown;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
        shown.push_back(box.text().toStdWString());
        return 1;
    });
    EXPECT_EQ(faxlaunchpad::run({L"/c_wn:Main"}), 0);
    DialogHook<QVRMessageBox>::Set({});
    ASSERT_EQ(shown.size(), 1u) << "nothing told the user";
    EXPECT_NE(shown[0].find(L"FaxAgentUI.so"), std::wstring::npos);
    EXPECT_NE(shown[0].find(L"not registered"), std::wstring::npos);
}

namespace {

// The fax server's pipe as the port sees it: each fax handed on (26) is answered with a new fax and
// its document's name kept.
struct FaxServerPeer {
    static constexpr const char* kPipeOwnerName = "FaxServerPeer";
    std::mutex lock;
    std::vector<std::wstring> handed;
    std::uint32_t nextFax = 40;

    HRESULT OnMessage(const faxpipe::PipeCaller&, std::string& r, faxpipe::PipeReply& reply)
    {
        if (faxpipe::GetU32(r, 0) == faxpipe::FAXWATCH_CMD_PROCESS_JOB_2) {
            std::lock_guard<std::mutex> l(lock);
            handed.push_back(faxpipe::GetText16(r, 2100, 260));
            faxpipe::PutU32(r, 4, ++nextFax);
            faxpipe::PutU32(r, 8, static_cast<std::uint32_t>(S_OK));
        }
        reply.useRequest();
        return S_OK;
    }
    std::vector<std::wstring> documents()
    {
        std::lock_guard<std::mutex> l(lock);
        return handed;
    }
};

// The titles of the queue's jobs, done ones too when `all`.
std::vector<std::string> queueTitles(const char* printer, bool all)
{
    cups_job_t* jobs = nullptr;
    const int n =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer, 0, all ? CUPS_WHICHJOBS_ALL : CUPS_WHICHJOBS_ACTIVE);
    std::vector<std::string> titles;
    for (int i = 0; i < n; ++i)
        titles.push_back(jobs[i].title ? jobs[i].title : "");
    cupsFreeJobs(n, jobs);
    return titles;
}

bool waitFor(const std::function<bool()>& done, int seconds)
{
    for (int i = 0; i < seconds * 10; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

} // namespace

// SIGTERM while a document of the PC fax waits in the queue (the session ends): the launcher cuts
// the document short, spools the cancel marker and ends normally, so the port closes the compound
// fax and the user's next plain print is handed on as a fax of its own.
TEST(FaxLaunchpadProgram, TheSessionsEndCancelsThePrintAndTheNextFaxGoesOn)
{
    FaxServerPeer server;
    faxpipe::CPipeServerT<FaxServerPeer> serverPipe(server);
    ASSERT_EQ(serverPipe.Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)), S_OK);
    qvrtest::Child faxportd;
    ASSERT_TRUE(faxportd.start(FAXPORTD_PROGRAM, {}));
    ASSERT_TRUE(qvrtest::waitForPipe(L"\\\\.\\pipe\\CALDER PC Fax Port", faxportd.pid()));
    qvrtest::CupsLab lab(qvrtest::CupsLab::Options::fax(FAX_PPD, FAX_FILTER, FAX_BACKEND));
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("fax", "cdrfax:/CALDER%20PC%20Fax%20Port")) << lab.log();
    // The document stays queued while the launcher prints it.
    ASSERT_TRUE(lab.stop("fax")) << lab.log();
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_FaxAgentUI, FAX_RECORDING_UI, true), S_OK);
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_FaxAgent, FAXAGENT_LIBRARY, true), S_OK);

    const fs::path home = qvrtest::currentHome().root();
    const fs::path pdf = faxtest::writeTestPdf(home / "held.pdf", 1, true);
    const fs::path record = home / "faxui-print.txt";
    qvrtest::Child launcher;
    ASSERT_TRUE(launcher.start(FAX_LAUNCHPAD, {"/app_pn:fax"},
                               {{"QT_QPA_PLATFORM", "offscreen"},
                                {"QVR_FAXUI_RECORD", record.string()},
                                {"QVR_FAXUI_PRINT", pdf.string()}}));
    // The start marker and the document are queued: the launcher follows the document.
    ASSERT_TRUE(waitFor([] { return queueTitles("fax", false).size() >= 2; }, 60)) << lab.log();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::kill(launcher.pid(), SIGTERM), 0);
    const qvrtest::ChildResult ended = launcher.finish(30000);
    EXPECT_TRUE(ended.ok()) << ended.describe();
    EXPECT_EQ(lines(record), (std::vector<std::string>{"hwnd=0 flags=2 printer=\"fax\" files=\"\",\"\",null, "
                                                       "print=00405081"}));

    const std::vector<std::string> titles = queueTitles("fax", true);
    ASSERT_FALSE(titles.empty());
    EXPECT_TRUE(titles.back().starts_with("__$$#CALDER~Cancel#$$___")) << titles.back();
    ASSERT_TRUE(lab.resume("fax")) << lab.log();
    EXPECT_TRUE(waitFor([] { return queueTitles("fax", false).empty(); }, 60)) << lab.log();

    // The next plain print, with the test as its user's fax monitor that asks about it.
    const fs::path plain = faxtest::writeTestPdf(home / "plain.pdf", 1, false);
    const int job = cupsPrintFile("fax", plain.c_str(), "plain.pdf", 0, nullptr);
    ASSERT_GT(job, 0) << cupsLastErrorString();
    EXPECT_TRUE(waitFor(
        [&] {
            std::string r(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
            faxpipe::PutU32(r, 0, faxpipe::FAXWATCH_CMD_GET_JOB_INFO);
            faxpipe::PutU32(r, 4, static_cast<std::uint32_t>(job));
            faxpipe::SendPortPipeRequest(nullptr, L"CALDER PC Fax Port", r.data(), reply.data(), 5000);
            return !server.documents().empty();
        },
        60))
        << "the plain fax was taken as part of the ended one";
    EXPECT_EQ(server.documents(), std::vector<std::wstring>{L"plain.pdf"});

    ASSERT_EQ(plat::com::unregisterInprocServer(CLSID_FaxAgent, true), S_OK);
    ASSERT_EQ(plat::com::unregisterInprocServer(CLSID_FaxAgentUI, true), S_OK);
    serverPipe.Stop();
}

// SIGTERM while the send dialog is open ends the launcher as the dialog's close box does.
TEST(FaxLaunchpadProgram, TheSessionsEndClosesTheSendDialog)
{
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_FaxAgentUI, FAX_AGENT_UI, true), S_OK);
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_FaxAgent, FAXAGENT_LIBRARY, true), S_OK);
    const fs::path home = qvrtest::currentHome().root();
    const fs::path trace = home / "trace-dialog.txt";
    qvrtest::Child launcher;
    // No scheduler: the dialog lists no printers.
    ASSERT_TRUE(launcher.start(FAX_LAUNCHPAD, {},
                               {{"QT_QPA_PLATFORM", "offscreen"},
                                {"CUPS_SERVER", (home / "no-scheduler").string()},
                                {"QVR_TRACE", "file:" + trace.string()}}));
    ASSERT_TRUE(waitFor([&] { return traced(trace, "szArgumentsForFilePathToInvoke:"); }, 30));
    ASSERT_EQ(::kill(launcher.pid(), SIGTERM), 0);
    const qvrtest::ChildResult ended = launcher.finish(30000);
    EXPECT_TRUE(ended.ok()) << ended.describe();
    EXPECT_TRUE(traced(trace, "FaxLaunchpad::HRESULT:0"));
    ASSERT_EQ(plat::com::unregisterInprocServer(CLSID_FaxAgent, true), S_OK);
    ASSERT_EQ(plat::com::unregisterInprocServer(CLSID_FaxAgentUI, true), S_OK);
}
