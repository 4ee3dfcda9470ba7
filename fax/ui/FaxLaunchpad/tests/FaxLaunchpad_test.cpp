// The PC-fax launcher: its command line, and the program started as the main application starts it,
// on an X server of its own, with a fax user UI that records its call and a window "Main" on the
// window bus.
#include "CCommandLineInfoParser.h"
#include "Launchpad.h"

#include <controls/DialogHook.h>
#include <controls/QVRMessageBox.h>

#include <faxagentui/IFaxAgentUI.h>
#include <platbus/window.h>

#include <plat/com.h>
#include <plat/folders.h>
#include <plat/msgwindow.h>

#include "qvrtest/child.h"
#include "qvrtest/privatebus.h"
#include "qvrtest/pumpuntil.h"
#include "qvrtest/qtapp.h"
#include "qvrtest/xserver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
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
