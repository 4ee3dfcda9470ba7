// The no-information, link-to-program and job accounting screens: their page documents, the link
// button's actions, and the job accounting log-in against the simulated device.
#include "devicelist/ErrorScreenLogic.h"
#include "devicelist/JobAccountingLogic.h"
#include "devicelist/LinkToProgramLogic.h"

#include "FreshList.h"
#include "SourcesFixture.h"
#include "UIManager.h"
#include "common/FileUtil.h"
#include "devsim/device.h"
#include "launchprobe/control.h"
#include "plat/text.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The file's text; empty when it is missing.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The page buffer as the UI manager hands it over, holding the navigation parameters.
struct PageBuffer {
    explicit PageBuffer(const std::wstring& params) : chars(1024, L'\0') { params.copy(chars.data(), 1023); }
    wchar_t* data() { return chars.data(); }
    std::wstring text() const { return std::wstring(chars.data()); }
    std::vector<wchar_t> chars;
};

// The UI manager with message boxes answered by the test, and the screens set up on it.
struct Screens {
    Screens()
    {
        ui->SetMessageBoxTestHook([this](const std::wstring& text, unsigned) {
            boxes.push_back(text);
            return 1;
        });
        ErrorScreenLogic::Instance()->initLogicClass(ui);
        LinkToProgramLogic::Instance()->initLogicClass(ui);
        JobAccountingLogic::Instance()->initLogicClass(ui);
    }
    ~Screens()
    {
        JobAccountingLogic::Instance()->unInitLogicClass();
        LinkToProgramLogic::Instance()->unInitLogicClass();
        ErrorScreenLogic::Instance()->unInitLogicClass();
        JobAccountingLogic::DestroyInstance();
        LinkToProgramLogic::DestroyInstance();
        ErrorScreenLogic::DestroyInstance();
        ui->SetMessageBoxTestHook({});
    }
    Screens(const Screens&) = delete;
    Screens& operator=(const Screens&) = delete;

    // Asks the screen for its page with the navigation parameters; the answer and the buffer.
    std::pair<int, std::wstring> open(const wchar_t* screen, const std::wstring& params)
    {
        PageBuffer buffer(params);
        int answer = ui->initializeScreen(screen, buffer.data());
        return {answer, buffer.text()};
    }
    // Sends a page event; the answer text.
    std::wstring event(const wchar_t* control, const wchar_t* name, const std::wstring& data)
    {
        std::vector<wchar_t> result(1024, L'\0');
        ui->onExternalEvent(control, name, data.c_str(), result.data());
        return std::wstring(result.data());
    }

    UIManager* ui = UIManager::Instance();
    FreshList fresh;
    std::vector<std::wstring> boxes;
};

const std::string kXmlHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

} // namespace

TEST(NoInformationScreen, WritesTheTitleDocumentAndAnswersItsPath)
{
    Screens s;
    struct Case {
        const wchar_t* params;
        const char* body;
    } cases[] = {
        {L"<navigateparams><title>Device Settings</title></navigateparams>",
         "<noinformation><title>Device Settings</title></noinformation>"},
        {L"", "<noinformation/>"},
        {L"<navigateparams><title>broken", "<noinformation/>"},
        // A title with markup characters still gives the page, the text kept as it is.
        {L"<navigateparams><title>A &lt;b&gt; &amp; C</title></navigateparams>",
         "<noinformation><title>A &lt;b&gt; &amp; C</title></noinformation>"},
    };
    for (const Case& c : cases) {
        auto [answer, path] = s.open(L"noinfo", c.params);
        ASSERT_EQ(answer, 1) << plat::toUtf8(c.params);
        EXPECT_TRUE(path.ends_with(L"/UIScripts/LinkToProgram.xml")) << plat::toUtf8(path);
        EXPECT_EQ(readFile(plat::toUtf8(path)),
                  kXmlHeader + "<?xml-stylesheet href=\"noinformation.xslt\" type=\"text/xsl\"?>\n" + c.body +
                      "\n");
    }
    for (const wchar_t* screen : {L"noconnection", L"tbd"})
        EXPECT_EQ(s.open(screen, L"").first, 1) << plat::toUtf8(screen);
}

TEST(NoInformationScreen, UnwritableFolderAnswersNothing)
{
    Screens s;
    const fs::path scripts = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "UIScripts";
    fs::remove_all(scripts);
    fs::create_directories(scripts.parent_path());
    std::ofstream(scripts) << "a file where the folder should be";
    auto [answer, path] = s.open(L"noinfo", L"<navigateparams><title>T</title></navigateparams>");
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(path, L"");
    fs::remove(scripts);
    // A page file that cannot be written is a failure too, not the path of a page that is not there.
    fs::create_directories(scripts / "LinkToProgram.xml" / "in-the-way");
    for (const wchar_t* screen : {L"noinfo", L"linktoprogram"}) {
        auto [failed, none] = s.open(screen, L"<navigateparams><title>T</title></navigateparams>");
        EXPECT_EQ(failed, 0) << plat::toUtf8(screen);
        EXPECT_EQ(none, L"");
    }
}

TEST(LinkToProgramScreen, DocumentsAndTheButtonsActions)
{
    Screens s;
    launchprobetest::LaunchLog log;
    const fs::path program = qvrtest::currentHome().root() / "programs" / "Tool.exe";
    launchprobetest::LaunchLog::install(program);
    const std::wstring actions =
        L"<actions><actioninfo><action type=\"ShellExecute\"><path>" +
        plat::fromUtf8(program.parent_path().string()) +
        L"</path><commandline>Tool.exe /link</commandline></action></actioninfo></actions>";
    const std::string header =
        kXmlHeader + "<?xml-stylesheet href=\"linktoprogram.xslt\" type=\"text/xsl\"?>\n";
    struct Case {
        std::wstring params;
        std::string body;
    } cases[] = {
        {L"<navigateparams><title>Tool</title><content>Start the tool.</content>" + actions +
             L"</navigateparams>",
         "<linktoprogram><title>Tool</title><content>Start the tool.</content><linkbtn>Link To "
         "Program</linkbtn></linktoprogram>"},
        {L"<navigateparams><title>Tool</title><button>Open</button>" + actions + L"</navigateparams>",
         "<linktoprogram><title>Tool</title><linkbtn>Open</linkbtn></linktoprogram>"},
        {L"<navigateparams><title>Tool</title><button>Open</button></navigateparams>",
         "<linktoprogram><title>Tool</title></linktoprogram>"},
    };
    for (const Case& c : cases) {
        auto [answer, path] = s.open(L"linktoprogram", c.params);
        ASSERT_EQ(answer, 1);
        EXPECT_EQ(readFile(plat::toUtf8(path)), header + c.body + "\n");
    }
    // The last screen had no actions: the click does nothing.
    EXPECT_EQ(s.event(L"linktoprogram.linkbtn", L"onclick", L""), L"");
    EXPECT_TRUE(log.read().empty());
    s.open(L"linktoprogram", cases[0].params);
    s.event(L"LinkToProgram.LinkBtn", L"ONCLICK", L"");
    std::vector<launchprobetest::Start> starts = log.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, std::vector<std::string>{"/link"});
    // Both screens write the one file: the no-information page replaces the link page.
    auto [answer, path] = s.open(L"noinfo", L"");
    EXPECT_EQ(readFile(plat::toUtf8(path)),
              kXmlHeader +
                  "<?xml-stylesheet href=\"noinformation.xslt\" type=\"text/xsl\"?>\n<noinformation/>\n");
}

namespace {

// A network device with job accounting, selected in the device list, and the screen's page template.
struct AccountingDevice {
    explicit AccountingDevice(const std::string& answer, std::uint32_t qvr = 1)
        : dev(devsim::parseDescription(R"(<device model="M"><jobaccounting>)" + answer + R"(
                <entry quota="0xFFFFFFFF" used="3"/>
                <entry quota="50" used="60"/>
                <entry quota="100" used="30"/>
                <entry quota="20" used="1"/>
                <group1>0 0 0 0 0 0</group1>
                <group2>0 1 1 0 0 0</group2>
              </jobaccounting></device>)",
                                       "."),
              devsim::Options::at(addr.ip()))
    {
        dev.start();
        PrinterInfo entry;
        entry.uniqueid = 3;
        entry.ipaddress = plat::fromUtf8(addr.ip());
        entry.modelname = L"QX 10";
        entry.status = 2;
        entry.isqvrsupported = qvr;
        DeviceList::CreateInstance()->AssignSelectedPrinter(entry);
        const fs::path scripts = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "UIScripts";
        fs::create_directories(scripts);
        fs::copy_file(fs::path(QVR_PAGES_DIR) / "jobaccounting.xml", scripts / "jobaccounting.xml",
                      fs::copy_options::overwrite_existing);
    }
    qvrtest::ScopedFakeClock clock;
    qvrtest::LoopbackAddress addr;
    devsim::Device dev;
};

// The ROW lines of the page, in order, as "Mode|RQuota|AQuota".
std::vector<std::string> rows(const std::string& page)
{
    std::vector<std::string> out;
    for (std::size_t at = page.find("<ROW "); at != std::string::npos; at = page.find("<ROW ", at + 1)) {
        auto attr = [&](const char* name) {
            std::size_t b = page.find(std::string(name) + "=\"", at) + std::strlen(name) + 2;
            return page.substr(b, page.find('"', b) - b);
        };
        out.push_back(attr("Mode") + "|" + attr("RQuota") + "|" + attr("AQuota"));
    }
    return out;
}

std::wstring login(const std::wstring& user, const std::wstring& password)
{
    return L"<JACUIDPW><USERID CURRENT=\"" + user + L"\"/><PASSWORD CURRENT=\"" + password +
           L"\"/></JACUIDPW>";
}

} // namespace

TEST(JobAccountingScreen, OpeningWritesAnEmptyPageAndSendsNothing)
{
    Screens s;
    AccountingDevice d("<answer result=\"0xF1\"/>");
    auto [answer, path] = s.open(L"jobaccounting", L"");
    ASSERT_EQ(answer, 1);
    const std::string page = readFile(plat::toUtf8(path));
    EXPECT_NE(page.find("<USERID TYPE=\"EDITBOX\" STRING=\"ID :\" CURRENT=\"\"/>"), std::string::npos)
        << page;
    EXPECT_NE(page.find("<PASSWORD TYPE=\"PWEDITBOX\" STRING=\"PASSWORD :\" CURRENT=\"\"/>"),
              std::string::npos);
    std::vector<std::string> r = rows(page);
    ASSERT_EQ(r.size(), 6u);
    for (const std::string& row : r)
        EXPECT_TRUE(row.ends_with("|Not Available|Not Available")) << row;
    EXPECT_TRUE(d.dev.records().tcpBytes(9100).empty());
}

TEST(JobAccountingScreen, LoginShowsQuotasAndNeverTheTypedPassword)
{
    Screens s;
    AccountingDevice d("<answer result=\"0xF1\"/>");
    const std::wstring path = s.open(L"jobaccounting", L"").second;
    EXPECT_EQ(s.event(L"jobaccounting.getquota", L"onclick", login(L"ann", L"abc")), L"");
    EXPECT_EQ(s.boxes, std::vector<std::wstring>{L"Password should be more than 3 characters"});
    EXPECT_EQ(s.event(L"jobaccounting.getquota", L"onclick", login(L"", L"abcd")), L"");
    EXPECT_EQ(s.boxes.back(), L"Please enter User ID !");
    EXPECT_TRUE(d.dev.records().tcpBytes(9100).empty());

    EXPECT_EQ(s.event(L"JobAccounting.GetQuota", L"OnClick", login(L"ann", L"s3cr3t-pw")), L"true");
    const std::string page = readFile(plat::toUtf8(path));
    EXPECT_EQ(page.find("s3cr3t-pw"), std::string::npos);
    EXPECT_NE(page.find("CURRENT=\"ann\""), std::string::npos);
    // Copy (Mono) used 60 of 50: nothing remains, rather than a wrapped count.
    EXPECT_EQ(rows(page),
              (std::vector<std::string>{"Print (Color)|70|100", "Print (Mono)|Not Available|Not Available",
                                        "Copy (Color)|    -    |Unlimited", "Copy (Mono)|0|50",
                                        "Scan|    -    |Unlimited", "Fax|    -    |Unlimited"}));
    EXPECT_EQ(s.boxes.size(), 2u);
}

TEST(JobAccountingScreen, RefusalsRewriteThePageAndOnlyCredentialCodesTellTheUser)
{
    struct Case {
        const char* result;
        bool told;
    } cases[] = {{"0xF7", true}, {"0xF9", false}, {"0xF5", true}};
    for (const Case& c : cases) {
        Screens s;
        AccountingDevice d(std::string("<answer result=\"") + c.result + "\"/>");
        const std::wstring path = s.open(L"jobaccounting", L"").second;
        EXPECT_EQ(s.event(L"jobaccounting.getquota", L"onclick", login(L"ann", L"abcd")), L"true")
            << c.result;
        const std::string page = readFile(plat::toUtf8(path));
        EXPECT_NE(page.find("CURRENT=\"ann\""), std::string::npos);
        for (const std::string& row : rows(page))
            EXPECT_TRUE(row.ends_with("|Not Available|Not Available")) << row;
        EXPECT_EQ(s.boxes, c.told ? std::vector<std::wstring>{L"Invalid username password"}
                                  : std::vector<std::wstring>{})
            << c.result;
    }
}

TEST(JobAccountingScreen, SilentDeviceAndDevicesWithoutTheProtocol)
{
    {
        Screens s;
        AccountingDevice d("<answer silent=\"true\"/>");
        s.open(L"jobaccounting", L"");
        EXPECT_EQ(s.event(L"jobaccounting.getquota", L"onclick", login(L"ann", L"abcd")), L"true");
        EXPECT_EQ(s.boxes,
                  std::vector<std::wstring>{L"Device is not responding. Please check that it is turned on "
                                            L"and it's connection status."});
    }
    {
        Screens s;
        AccountingDevice d("<answer result=\"0xF1\"/>", 0);
        s.open(L"jobaccounting", L"");
        EXPECT_EQ(s.event(L"jobaccounting.getquota", L"onclick", login(L"ann", L"abcd")), L"true");
        EXPECT_TRUE(s.boxes.empty());
        EXPECT_TRUE(d.dev.records().tcpBytes(9100).empty());
        // A user id longer than 32 characters is not sent and leaves the answer empty.
        EXPECT_EQ(s.event(L"jobaccounting.getquota", L"onclick", login(std::wstring(33, L'u'), L"abcd")),
                  L"");
    }
}

TEST(JobAccountingScreen, UsbRequestThatCannotBeWrittenIsADeviceNotResponding)
{
    Screens s;
    sources::UsbDevices usb;
    usb.add("<usb vendor=\"0x1A2B\" product=\"0x3C4D\" serial=\"S1\" deviceid=\"MFG:Calder;MDL:QL-100;\" "
            "writes=\"fail\"></usb>");
    PrinterInfo entry;
    entry.uniqueid = 5;
    entry.isusb = 1;
    entry.portname = L"USB001";
    entry.vendorid = 0x1A2B;
    entry.productid = 0x3C4D;
    entry.modelname = L"QL-100";
    entry.status = 2;
    entry.isqvrsupported = 1;
    DeviceList::CreateInstance()->AssignSelectedPrinter(entry);
    const fs::path scripts = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "UIScripts";
    fs::create_directories(scripts);
    fs::copy_file(fs::path(QVR_PAGES_DIR) / "jobaccounting.xml", scripts / "jobaccounting.xml",
                  fs::copy_options::overwrite_existing);
    const std::wstring path = s.open(L"jobaccounting", L"").second;
    EXPECT_EQ(s.event(L"jobaccounting.getquota", L"onclick", login(L"ann", L"abcd")), L"true");
    EXPECT_EQ(s.boxes,
              std::vector<std::wstring>{L"Device is not responding. Please check that it is turned on "
                                        L"and it's connection status."});
    for (const std::string& row : rows(readFile(plat::toUtf8(path))))
        EXPECT_TRUE(row.ends_with("|Not Available|Not Available")) << row;
}
