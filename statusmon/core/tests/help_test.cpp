// Help, web pages and companion programs, with launchprobe as the desktop's browser (a desktop
// entry handling web addresses and PDF documents) and as the tray configurator and ordering program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "DesktopLab.h"
#include "EngineLab.h"
#include "launchprobe/control.h"
#include "plat/registry.h"

using desktoplab::Desktop;
using enginelab::Lab;

namespace {

// Writes a machine key with one string value.
void machineValue(const std::wstring& key, const std::wstring& name, const std::wstring& value)
{
    plat::RegKey k;
    ASSERT_EQ(k.create(HKEY_LOCAL_MACHINE, key), ERROR_SUCCESS);
    ASSERT_EQ(k.setString(name, value), ERROR_SUCCESS);
}

// Creates a file and its folders.
void touch(const std::filesystem::path& file)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "<html/>";
}

// The file's bytes.
std::string content(const std::wstring& path)
{
    std::ifstream in(plat::toUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// The first page of the paper jam is missing from the user guide and the second is there: it opens,
// anchor and all, through the redirect page of the process's own folder.
TEST(HelpPages, SecondPageThroughTheRedirectPage)
{
    Desktop desktop;
    launchprobetest::LaunchLog log;
    Lab lab;
    const std::filesystem::path guide = qvrtest::currentHome().root() / "guide";
    touch(guide / "jam" / "door.htm");
    machineValue(L"SOFTWARE\\Calder\\QL-100\\Installed\\", L"UserGuideDir", plat::fromUtf8(guide.string()));
    SMFactory engine;
    engine.SetMakerKey(L"Calder");
    lab.received(engine);
    ASSERT_EQ(Lab::decode(engine, {0x04, 0x00, 0x02, 0x00, 0, 0, 0, 0}), 1);
    engine.CheckUserGuideInstalled(L"QL-100");
    ASSERT_EQ(engine.GetUserGuideInstalled(), 1);
    engine.SetCurrentModelDirectory(L"QL-100");
    engine.FindHelpRedirect();
    ASSERT_EQ(engine.GetHelpRedirect(), 1);
    EXPECT_EQ(engine.GetHelpFilePath(), 1);
    const std::wstring page = plat::fromUtf8((guide / "jam" / "door.htm").string()) + L"#door2";
    EXPECT_EQ(engine.GetHelpURL(), page);

    ASSERT_EQ(engine.OpenInBrowser(), 1);
    const auto starts = log.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, "webprobe");
    EXPECT_EQ(starts[0].args, std::vector<std::string>{plat::toUtf8(engine.GetRedirectPage())});
    EXPECT_EQ(std::filesystem::path(plat::toUtf8(engine.GetRedirectPage())).parent_path().parent_path(),
              qvrtest::currentHome().root() / "runtime");
    EXPECT_EQ(content(engine.GetRedirectPage()), "<!-- saved from url=(0014)about:internet -->\n"
                                                 "<script>this.location=\"file:///" +
                                                     plat::toUtf8(page).substr(1) + "\";</script>");

    // Quotes and angle brackets of an address cannot end the script's string or element.
    ASSERT_EQ(engine.WriteRedirectPage(L"/g/a\"b<c>d.htm#x"), 1);
    EXPECT_EQ(content(engine.GetRedirectPage()),
              "<!-- saved from url=(0014)about:internet -->\n"
              "<script>this.location=\"file:///g/a%22b%3Cc%3Ed.htm#x\";</script>");

    // A status whose pages and default pages exist nowhere opens nothing.
    ASSERT_EQ(Lab::decode(engine, {0x04, 0x00, 0x03, 0x00, 0, 0, 0, 0}), 1);
    EXPECT_EQ(engine.OpenInBrowser(), 0);
    EXPECT_EQ(log.read().size(), 1u);

    EXPECT_EQ(SMFactory::RemoveAnchor(L"page.htm#top"), L"page.htm");
    EXPECT_EQ(SMFactory::RemoveAnchor(L"#top"), L"#top");
    EXPECT_EQ(SMFactory::RemoveAnchor(L"a#b#c"), L"a#b");
}

// The supplies of each build: the document's address (TARKIN's with its language), OSSIN's
// ordering program or its page; an address that is no web address is not opened.
TEST(HelpPages, SuppliesOfTheBuilds)
{
    Desktop desktop;
    launchprobetest::LaunchLog log;
    Lab lab;
    SMFactory engine;
    lab.received(engine);
    ASSERT_EQ(Lab::decode(engine, {0x01, 0x00, 0x01, 0x00, 0, 0, 0, 0}), 1);
    engine.SetIsOEM(1);
    engine.SetNation(L"FN");

    engine.SetOEMName(L"Tarkin");
    engine.ShowTonerOrderWebSite(L"QL-100", L"USB001");
    engine.SetOEMName(L"OSSIN");
    engine.ShowTonerOrderWebSite(L"QL-100", L"USB001");
    const std::filesystem::path order = qvrtest::currentHome().root() / "order" / "QOrder.exe";
    machineValue(L"SOFTWARE\\OSSIN\\QL-100\\QORDER", L"Path", plat::fromUtf8(order.string()));
    engine.ShowTonerOrderWebSite(L"QL-100", L"USB001");
    launchprobetest::LaunchLog::install(order);
    engine.ShowTonerOrderWebSite(L"QL-100", L"USB001");
    engine.SetOEMName(L"OTHER");
    engine.ShowTonerOrderWebSite(L"QL-100", L"USB001");
    engine.SetOEMName(L"CALDER");
    engine.ShowTonerOrderWebSite(L"QL-100", L"USB001");

    const auto starts = log.waitFor(5);
    ASSERT_EQ(starts.size(), 5u);
    std::vector<std::vector<std::string>> args;
    for (const auto& s : starts)
        args.push_back(s.args);
    std::sort(args.begin(), args.end());
    const std::vector<std::vector<std::string>> want = {
        {"/m:QL-100", "/p:USB001"},           {"http://supplies.test/order?lang=french"},
        {"https://supplies.calder.example/"}, {"https://supplies.ossin.example/"},
        {"https://supplies.ossin.example/"},
    };
    EXPECT_EQ(args, want);

    lab.received(engine,
                 "<StatusMonitorInfo><URL><TonerOrder TonerK=\"1\">javascript:alert(1)</TonerOrder></URL>"
                 "<Status><Ready STRING=\"Ready\">[00][00][01][00]</Ready></Status></StatusMonitorInfo>");
    ASSERT_EQ(Lab::decode(engine, {0x01, 0x00, 0x01, 0x00, 0, 0, 0, 0}), 1);
    engine.SetIsOEM(0);
    engine.SetOEMName(L"");
    engine.ShowTonerOrderWebSite(L"QL-100", L"USB001");
    engine.ShowWebTroubleshooting(L"file:///etc/passwd");
    engine.ShowWebTroubleshooting(L"http://ts.example/TS.aspx?id=1");
    const auto after = log.waitFor(6);
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(after.back().args, std::vector<std::string>{"http://ts.example/TS.aspx?id=1"});
}

// The tray configurator is told to hide its balloons and the choice is recorded; PDF documents
// have a program; the trusted zone changes nothing.
TEST(HelpPages, TrayConfiguratorAndDesktop)
{
    Desktop desktop;
    launchprobetest::LaunchLog log;
    Lab lab;
    const std::filesystem::path programs = qvrtest::currentHome().root() / "programs";
    setenv("QVR_PROGRAM_FILES_DIR", programs.c_str(), 1);
    SMFactory engine;
    engine.SetOEMName(L"VELTOR");
    engine.BlockBalloonOnWex(1);
    EXPECT_TRUE(log.read().empty()) << "no tray configurator installed";
    launchprobetest::LaunchLog::install(programs / "Veltor" / "Wexley" / "Pennant.exe");
    engine.BlockBalloonOnWex(1);
    const auto starts = log.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, "Pennant.exe");
    EXPECT_EQ(starts[0].args, std::vector<std::string>{"/hide_alert"});
    plat::RegKey key;
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, L"SOFTWARE\\VELTOR\\PrintingAlert"), ERROR_SUCCESS);
    EXPECT_EQ(key.getDword(L"BalloonShow"), std::optional<DWORD>(1));
    unsetenv("QVR_PROGRAM_FILES_DIR");

    EXPECT_EQ(engine.CheckPDFInstalled(), 1);
    std::wstring browser = L"kept";
    engine.GetDefaultBrowser(browser);
    EXPECT_EQ(browser, plat::fromUtf8(desktop.browser().string()));
    int low = 7;
    engine.AddSetupSiteToTrustedZone(low);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(engine.IsInsatlledGlintpad(L"QL-100"), 0);
    EXPECT_EQ(engine.IsInsatlledGlintpad(L""), 0);
    std::wstring serial = L"x";
    EXPECT_EQ(engine.GetSerialNumber(serial), 0) << "no USB port";
}

// Help-file mode: the model folder has a help folder; the topics lie in the panel program's
// "Help/help_<nation>" folder and open through the same redirect page.
TEST(HelpPages, HelpFileModeOpensTheNationsTopic)
{
    Desktop desktop;
    launchprobetest::LaunchLog log;
    Lab lab;
    std::filesystem::create_directories(lab.folder() / "help");
    const std::filesystem::path model = qvrtest::currentHome().root() / "model";
    touch(model / "Help" / "help_FN" / "jam" / "missing.htm");
    machineValue(L"SOFTWARE\\Vistrel\\Calder\\QL-100", L"SMOptionPath",
                 plat::fromUtf8((model / "option.xml").string()));
    SMFactory engine;
    engine.SetMakerKey(L"Calder");
    engine.SetNation(L"FN");
    lab.received(engine);
    ASSERT_EQ(Lab::decode(engine, {0x04, 0x00, 0x02, 0x00, 0, 0, 0, 0}), 1);
    engine.SetCurrentModelDirectory(L"QL-100");
    engine.ReadOptionPath(L"QL-100");
    engine.FindHelpRedirect();
    ASSERT_EQ(engine.GetHelpRedirect(), 0);
    EXPECT_EQ(engine.GetHelpFilePath(), 1);
    EXPECT_EQ(engine.GetHelpFileFound(), 1);
    // The first page the status names, whether or not the user guide has it.
    const std::wstring topic = plat::fromUtf8((model / "Help" / "help_FN").string()) + L"/jam/missing.htm";
    EXPECT_EQ(engine.GetHelpURL(), topic);
    engine.CheckTroubleshootingSupport();
    const auto starts = log.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NE(content(engine.GetRedirectPage()).find("file:///" + plat::toUtf8(topic).substr(1) + "\""),
              std::string::npos);

    // Without the nation's folder there is no help to show.
    engine.SetNation(L"GR");
    EXPECT_EQ(engine.GetHelpFilePath(), 0);
    EXPECT_EQ(engine.GetHelpFileFound(), 0);
}
