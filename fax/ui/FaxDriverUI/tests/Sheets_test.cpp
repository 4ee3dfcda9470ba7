// The property sheets offscreen as a user works them: the document sheet's three pages over the
// caller's device mode, its device-mode requests without a sheet, the port's notify box, the
// printer sheet's about page from the library itself, the layout and credentials pages.
#include "CFileVersionInfo.h"
#include "CPropSheetHost.h"
#include "FaxSheetHost.h"
#include "DriverInternal.h"
#include "SheetPages.h"

#include "faxdriverui/PropertySheets.h"
#include "faxdriverui/UserDevMode.h"

#include <faxcommon/Beep.h>
#include <faxcommon/FaxCredentials.h>
#include <faxcommon/FaxPipeMessage.h>
#include <faxcommon/HelpWindow.h>

#include "controls/QVRMessageBox.h"
#include "controls/UserHook.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/pipepeer.h"
#include "qvrtest/qtapp.h"

#include <plat/folders.h>
#include <plat/library.h>
#include <plat/pipe.h>
#include <plat/text.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace faxdrv;

void screenshot(QWidget& w, const char* name)
{
    fs::create_directories(QVR_SCREENSHOTS);
    w.grab().save(QString::fromStdString(std::string(QVR_SCREENSHOTS) + "/faxdriverui-" + name + ".png"));
}

class SheetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        SetLocalePaperSizeForTest(9);
        faxui::SetBeepHook([this] { ++beeps; });
        DialogHook<QVRMessageBox>::Set([this](QVRMessageBox& box) {
            boxes.push_back(box.text().toStdWString());
            return 1;
        });
    }
    void TearDown() override
    {
        SetLocalePaperSizeForTest(0);
        faxui::SetBeepHook({});
        DialogHook<QVRMessageBox>::Set({});
        UserHook<CPropSheetHost>::Set({});
    }
    // The document sheet over the device modes, driven by the hook: the sheet's result.
    int document(DEVMODEW* in, DEVMODEW* out, DWORD fMode, std::function<void(CPropSheetHost&)> user)
    {
        header = DOCUMENTPROPERTYHEADER{sizeof(DOCUMENTPROPERTYHEADER), 0, nullptr, L"fax", in, out, 0, fMode};
        UserHook<CPropSheetHost>::Set(std::move(user));
        CPropSheetHost host(&faxdrv::DrvDocumentPropertySheets, reinterpret_cast<std::intptr_t>(&header));
        return host.DoModal();
    }
    template <class T> static T* child(QWidget& w, const char* name) { return w.findChild<T*>(name); }

    DOCUMENTPROPERTYHEADER header{};
    int beeps = 0;
    std::vector<std::wstring> boxes;
};

TEST_F(SheetsTest, DocumentSheetWritesTheCallersDeviceModeOnOkOrAfterApply)
{
    FaxDevMode out;
    std::memset(&out, 0, sizeof out);
    out.dm.dmSpecVersion = 0x0401;
    out.dm.dmDriverVersion = 0x2503;
    out.dm.dmSize = 220;
    out.dm.dmDriverExtra = 3556;
    const FaxDevMode untouched = out;
    // OK: the tabs in order, the recipients shown first, the typed numbers written.
    int written = 0;
    EXPECT_EQ(document(nullptr, &out.dm, DM_OUT_BUFFER,
                       [&](CPropSheetHost& host) {
                           QTabWidget* tabs = host.Tabs();
                           ASSERT_EQ(tabs->count(), 3);
                           EXPECT_EQ(tabs->tabText(0), "Layout");
                           EXPECT_EQ(tabs->tabText(1), "Fax recipients");
                           EXPECT_EQ(tabs->tabText(2), "Advanced");
                           EXPECT_EQ(tabs->currentIndex(), 1);
                           EXPECT_TRUE(host.ApplyButton()->isVisible());
                           QWidget& numbers = *tabs->widget(1);
                           EXPECT_TRUE(child<QRadioButton>(numbers, "250")->isChecked());
                           EXPECT_FALSE(child<QCheckBox>(numbers, "249")->isVisible());
                           screenshot(host, "document-recipients");
                           child<QRadioButton>(numbers, "253")->click();
                           child<QLineEdit>(numbers, "222")->setText("0123, 456");
                           tabs->setCurrentIndex(0);
                           screenshot(host, "document-layout");
                           tabs->setCurrentIndex(2);
                           screenshot(host, "document-advanced");
                           host.OkButton()->click();
                           written = std::memcmp(&out, &untouched, sizeof out) != 0;
                       }),
              CPSUI_OK);
    EXPECT_TRUE(written) << "written at SET_RESULT";
    EXPECT_EQ(PhoneList(out.fax.szzPhones), (std::vector<std::wstring>{L"0123", L"456"}));
    EXPECT_EQ(out.fax.dwFlags & FAXPARAM_ASK_BEFORE_SEND, 0u);
    EXPECT_EQ(out.dm.dmPaperSize, 9);
    EXPECT_EQ(out.dm.dmOrientation, 1);

    // Cancel alone: nothing; Cancel after Apply: written.
    FaxDevMode second = untouched;
    document(nullptr, &second.dm, DM_OUT_BUFFER, [&](CPropSheetHost& host) { host.CancelButton()->click(); });
    EXPECT_EQ(std::memcmp(&second, &untouched, sizeof second), 0);
    document(nullptr, &second.dm, DM_OUT_BUFFER, [&](CPropSheetHost& host) {
        host.Tabs()->setCurrentIndex(0);
        child<QRadioButton>(*host.Tabs()->widget(0), "271")->click();
        host.ApplyButton()->click();
        host.CancelButton()->click();
    });
    EXPECT_EQ(second.dm.dmOrientation, 2);
    // Without an output buffer in the mode nothing is written even on OK.
    FaxDevMode third = untouched;
    document(nullptr, &third.dm, 0, [&](CPropSheetHost& host) { host.OkButton()->click(); });
    EXPECT_EQ(std::memcmp(&third, &untouched, sizeof third), 0);
}

TEST_F(SheetsTest, DeviceModeRequestsWithoutASheet)
{
    FaxDevMode in, out;
    RORADOVURU p;
    InitFaxParam(p);
    const std::wstring name = L"fax";
    InitDevMode(in, &name, &p);
    in.dm.dmOrientation = 2;
    std::memset(&out, 0xEE, sizeof out);
    const FaxDevMode before = out;
    DOCUMENTPROPERTYHEADER h{sizeof h, 0, nullptr, L"fax", &in.dm, &out.dm, 0, 0};
    EXPECT_EQ(faxdrv::DrvDocumentPropertySheets(nullptr, reinterpret_cast<std::intptr_t>(&h)), 3776);
    EXPECT_EQ(h.cbOut, 3776u);
    h.fMode = DM_IN_BUFFER;
    EXPECT_EQ(faxdrv::DrvDocumentPropertySheets(nullptr, reinterpret_cast<std::intptr_t>(&h)), 1);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
    // Only an output: the printer's current device mode (the user's own), validated, whole.
    FaxDevMode mine;
    InitDevMode(mine, &name, &p);
    SetPhoneList(mine.fax, {L"77"});
    ASSERT_EQ(SaveUserDevMode(L"fax", mine), S_OK);
    h.fMode = DM_OUT_BUFFER;
    EXPECT_EQ(faxdrv::DrvDocumentPropertySheets(nullptr, reinterpret_cast<std::intptr_t>(&h)), 1);
    EXPECT_EQ(out.dm.dmSize, 220);
    EXPECT_EQ(out.dm.dmDriverExtra, 3556);
    EXPECT_EQ(out.dm.dmFields, 0x0019671Fu);
    EXPECT_EQ(PhoneList(out.fax.szzPhones), std::vector<std::wstring>{L"77"});
    // A public-only input is not merged.
    in.dm.dmDriverExtra = 0;
    h.fMode = DM_IN_BUFFER | DM_OUT_BUFFER;
    EXPECT_EQ(faxdrv::DrvDocumentPropertySheets(nullptr, reinterpret_cast<std::intptr_t>(&h)), 1);
    EXPECT_EQ(PhoneList(out.fax.szzPhones), std::vector<std::wstring>{L"77"});
}

TEST_F(SheetsTest, NotifyBoxOnlyWhenThePortHasANetworkDevice)
{
    const fs::path pipe = plat::namedPipeSocket(L"\\\\.\\pipe\\CALDER PC Fax Port");
    fs::create_directories(pipe.parent_path());
    auto reply = [](std::uint32_t configured) {
        std::string payload(faxpipe::kRequestSize, '\0');
        faxpipe::PutU32(payload, 4, configured);
        faxpipe::PutU32(payload, 8, configured ? 0x0100007Fu : 0u);
        faxpipe::FaxPipeHeader h;
        h.payloadLength = static_cast<std::uint16_t>(payload.size());
        std::string part(faxpipe::kPipeHeaderSize, '\0');
        faxpipe::WritePipeHeader(part, h);
        return part + payload;
    };
    auto notifyShown = [&] {
        bool shown = false;
        document(nullptr, nullptr, 0, [&](CPropSheetHost& host) {
            shown = child<QCheckBox>(*host.Tabs()->widget(1), "249")->isVisible();
            if (shown)
                screenshot(host, "document-recipients-notify");
        });
        return shown;
    };
    {
        qvrtest::PipePeer peer(pipe, [&](const std::string& request) -> std::optional<std::string> {
            return faxpipe::GetU32(request, faxpipe::kPipeHeaderSize) == 3 ? reply(1) : std::string();
        });
        EXPECT_TRUE(notifyShown());
    }
    {
        qvrtest::PipePeer silent(pipe, [](const std::string&) -> std::optional<std::string> { return std::nullopt; });
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(notifyShown());
        EXPECT_LT(timer.elapsed(), static_cast<qint64>(kPortQueryTimeoutMs) + 1500);
    }
}

TEST_F(SheetsTest, F1OpensThePrintingPreferencesPage)
{
    std::vector<std::wstring> pages;
    faxui::SetHelpHook([&](const std::wstring& page) {
        pages.push_back(page);
        return true;
    });
    document(nullptr, nullptr, 0, [&](CPropSheetHost& host) {
        for (int tab : {0, 1, 2}) {
            host.Tabs()->setCurrentIndex(tab);
            QWidget* page = host.Tabs()->currentWidget();
            QWidget* control = page->findChild<QWidget*>(tab == 0 ? "268" : tab == 1 ? "222" : "257");
            QTest::keyClick(control, Qt::Key_F1);
        }
    });
    faxui::SetHelpHook({});
    ASSERT_EQ(pages.size(), 3u);
    for (const std::wstring& page : pages)
        EXPECT_NE(page.find(L"printing_preferences.htm"), std::wstring::npos) << plat::toUtf8(page);
}

TEST_F(SheetsTest, LayoutPageWritesEachPaper)
{
    PropertySheetContext context;
    InitDevMode(context.devMode);
    CLayoutDlg page(&context);
    auto* paper = child<QComboBox>(page, "268");
    QStringList shown;
    for (int i = 0; i < paper->count(); ++i)
        shown << paper->itemText(i);
    EXPECT_EQ(shown, (QStringList{"A3", "A4", "B4", "Legal", "Letter"}));
    EXPECT_EQ(paper->currentIndex(), -1) << "code 0 is no paper of the table";
    struct Case {
        const char* name;
        int code, width, length;
    } cases[] = {{"B4", 12, 2500, 3540}, {"Letter", 1, 2160, 2790}, {"Legal", 5, 2160, 3560},
                 {"A3", 8, 2970, 4200},  {"A4", 9, 2100, 2970}};
    for (const Case& c : cases) {
        paper->setCurrentIndex(paper->findText(c.name));
        EXPECT_EQ(context.devMode.dm.dmPaperSize, c.code) << c.name;
        EXPECT_EQ(context.devMode.dm.dmPaperWidth, c.width) << c.name;
        EXPECT_EQ(context.devMode.dm.dmPaperLength, c.length) << c.name;
        EXPECT_EQ(std::u16string(context.devMode.dm.dmFormName), QString(c.name).toStdU16String()) << c.name;
    }
    // An unknown orientation checks neither; saving without Portrait writes landscape.
    EXPECT_FALSE(child<QRadioButton>(page, "270")->isChecked());
    child<QRadioButton>(page, "271")->click();
    EXPECT_EQ(context.devMode.dm.dmOrientation, 2);
    child<QRadioButton>(page, "270")->click();
    EXPECT_EQ(context.devMode.dm.dmOrientation, 1);
}

TEST_F(SheetsTest, CredentialTextRules)
{
    struct Case {
        const wchar_t* text;
        bool user, ok;
    } cases[] = {
        {L"alice", true, true},         {L"corp\\alice", true, true},   {L"\\alice", true, true},
        {L"corp\\", true, false},     {L"al ice", true, false},         {L"a\u2018b", true, true},
        {L"a'b", true, false},          {L"a@corp", true, false},         {L"corp\\a\\b", true, false},
        {L"abc", false, false},         {L"abcd", false, true},           {L"a<cd", false, false},
        {L"ab\\d", false, false},     {L"ab\u201Cd", false, false},    {L"ab\td", false, false},
        {L"with space ok", false, true}, {L"", false, true},              {L"ab\u00E9d", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckCredentialText(c.text, c.user), c.ok) << plat::toUtf8(c.text);
    EXPECT_TRUE(CheckCredentialText(std::wstring(64, L'a'), true));
    EXPECT_FALSE(CheckCredentialText(std::wstring(65, L'a'), true));
    EXPECT_FALSE(CheckCredentialText(L"corp\\" + std::wstring(65, L'a'), true));
    EXPECT_TRUE(CheckCredentialText(std::wstring(32, L'a'), false));
    EXPECT_FALSE(CheckCredentialText(std::wstring(33, L'a'), false));
}

TEST_F(SheetsTest, CredentialsPageKeepsTheAccountScrambled)
{
    PropertySheetContext context;
    InitDevMode(context.devMode);
    CCredentialsDlg page(&context);
    page.show();
    auto* account = child<QLineEdit>(page, "257");
    auto* password = child<QLineEdit>(page, "259");
    auto* confirm = child<QLineEdit>(page, "261");
    // Refused: 3, 33, a confirmation differing in case; nothing stored.
    for (const auto& [p, c] : std::vector<std::pair<QString, QString>>{
             {"abc", "abc"}, {QString(33, 'a'), QString(33, 'a')}, {"Secret1", "secret1"}}) {
        account->setText("corp\\alice");
        password->setText(p);
        confirm->setText(c);
        EXPECT_FALSE(page.OnKillActive());
        EXPECT_EQ(context.devMode.fax.dwFlags & FAXPARAM_HAS_CREDENTIALS, 0u);
    }
    EXPECT_EQ(beeps, 3);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].rfind(L"You must enter a 4-32 alphanumeric password", 0), 0u);
    // Accepted: the record unscrambles to what was typed, the domain split off.
    password->setText("Secret1");
    confirm->setText("Secret1");
    child<QRadioButton>(page, "273")->click();
    ASSERT_TRUE(page.OnKillActive());
    const RORADOVURU& fax = context.devMode.fax;
    EXPECT_EQ(fax.dwFlags & (FAXPARAM_HAS_CREDENTIALS | FAXPARAM_CREDENTIALS_V2), 0xCu);
    FaxCredentials record;
    std::memcpy(&record, fax.credentials, sizeof record);
    EXPECT_EQ(std::string(record.Name, 5).find("alice"), std::string::npos) << "scrambled";
    char name[130] = {}, pass[130] = {}, domain[130] = {};
    ASSERT_EQ(CFaxCredentials::Get(&record, name, sizeof name, pass, sizeof pass, domain, sizeof domain), S_OK);
    EXPECT_STREQ(name, "alice");
    EXPECT_STREQ(pass, "Secret1");
    EXPECT_STREQ(domain, "corp");
    EXPECT_EQ(record.Flags, 0x1);
    screenshot(page, "advanced-accounting");
    // ID Only: the password rows go, the record has none and bit 1.
    child<QComboBox>(page, "274")->setCurrentIndex(1);
    EXPECT_FALSE(password->isVisible());
    EXPECT_EQ(child<QLabel>(page, "256")->text(), "ID Only");
    password->setText("x");
    ASSERT_TRUE(page.OnKillActive());
    std::memcpy(&record, fax.credentials, sizeof record);
    ASSERT_EQ(CFaxCredentials::Get(&record, name, sizeof name, pass, sizeof pass, domain, sizeof domain), S_OK);
    EXPECT_STREQ(pass, "");
    EXPECT_EQ(record.Flags & 0x2, 0x2);
    screenshot(page, "advanced-id-only");
    // An empty user ID removes the credentials.
    account->clear();
    ASSERT_TRUE(page.OnKillActive());
    EXPECT_EQ(fax.dwFlags & (FAXPARAM_HAS_CREDENTIALS | FAXPARAM_CREDENTIALS_V2), 0u);
    EXPECT_EQ(std::count(std::begin(fax.credentials), std::end(fax.credentials), 0), 384);
}

TEST_F(SheetsTest, OlderRecordRewrittenWithBothBits)
{
    PropertySheetContext context;
    InitDevMode(context.devMode);
    FaxCredentials record{};
    ASSERT_EQ(CFaxCredentials::SetNameAndPassword(&record, "bob", "Passw0rd"), S_OK);
    // The older form: bytes past 255 are not its own.
    std::memset(reinterpret_cast<std::uint8_t*>(&record) + 256, 0x5A, 128);
    std::memcpy(context.devMode.fax.credentials, &record, sizeof record);
    context.devMode.fax.dwFlags |= FAXPARAM_HAS_CREDENTIALS;
    CCredentialsDlg page(&context);
    EXPECT_EQ(child<QLineEdit>(page, "257")->text(), "bob");
    EXPECT_EQ(child<QLineEdit>(page, "259")->text(), "Passw0rd");
    EXPECT_TRUE(child<QRadioButton>(page, "272")->isChecked());
    EXPECT_EQ(child<QComboBox>(page, "274")->currentIndex(), 0);
    ASSERT_TRUE(page.OnKillActive());
    EXPECT_EQ(context.devMode.fax.dwFlags & 0xCu, 0xCu);
    std::memcpy(&record, context.devMode.fax.credentials, sizeof record);
    EXPECT_EQ(record.Flags, 0);
}

TEST_F(SheetsTest, LanguageFileRenamesAPaperAndTheFormNameFollows)
{
    // A copy of the library with a German language file beside it.
    const fs::path folder = plat::tempDir() / "driver";
    fs::create_directories(folder);
    fs::copy_file(FAX_DRIVER, folder / "FaxDriverUI.so");
    {
        std::ofstream xml(folder / "FaxDriverUI.de.xml");
        xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources><strings>"
               "<string id=\"2004\">DIN A4</string><string id=\"24650\">Seite</string>"
               "</strings></resources>\n";
    }
    ::setenv("LANGUAGE", "de", 1);
    plat::SharedLibrary driver(folder / "FaxDriverUI.so");
    ASSERT_TRUE(driver) << driver.error();
    const auto entry = driver.function<PFN_DrvPropertySheets>("DrvDocumentPropertySheets");
    ASSERT_NE(entry, nullptr);
    FaxDevMode out;
    InitDevMode(out);
    header = DOCUMENTPROPERTYHEADER{sizeof(DOCUMENTPROPERTYHEADER), 0, nullptr, L"fax", nullptr, &out.dm, 0,
                                    DM_OUT_BUFFER};
    UserHook<CPropSheetHost>::Set([&](CPropSheetHost& host) {
        EXPECT_EQ(host.Tabs()->tabText(0), "Seite");
        host.Tabs()->setCurrentIndex(0);
        auto* paper = child<QComboBox>(*host.Tabs()->widget(0), "268");
        QStringList shown;
        for (int i = 0; i < paper->count(); ++i)
            shown << paper->itemText(i);
        EXPECT_EQ(shown, (QStringList{"A3", "B4", "DIN A4", "Legal", "Letter"}));
        paper->setCurrentIndex(paper->findText("DIN A4"));
        screenshot(host, "document-layout-de");
        host.OkButton()->click();
    });
    CPropSheetHost host(entry, reinterpret_cast<std::intptr_t>(&header));
    EXPECT_EQ(host.DoModal(), CPSUI_OK);
    ::unsetenv("LANGUAGE");
    EXPECT_EQ(out.dm.dmPaperSize, 9);
    EXPECT_EQ(std::u16string(out.dm.dmFormName), u"DIN A4");
}

TEST_F(SheetsTest, BuildDateInTheLocaleOrTheMultilingualLibrary)
{
    // The multilingual library lies beside the programs of the build, and so beside this one.
    plat::SharedLibrary orvel(plat::locateLibrary(L"ORVELMUIDLL.so", DriverDir()));
    ASSERT_TRUE(orvel) << orvel.error();
    const auto convert = orvel.function<int (*)(int, int, int, wchar_t*)>("ConvertLocaleDateW");
    ASSERT_NE(convert, nullptr);
    wchar_t expected[256] = {};
    ASSERT_EQ(convert(2012, 10, 5, expected), 1);
    EXPECT_EQ(BuildDateText("Oct  5 2012"), expected);
    for (const char* bad : {"Xyz  5 2012", "oct  5 2012", "Oct  0 2012", "Oct 5", ""})
        EXPECT_EQ(BuildDateText(bad), L"") << bad;
    EXPECT_FALSE(GetBuildDateText().empty());
}

// The sheet host program on a fax queue of the scheduler: the account typed on the Advanced page is
// the user's own device mode of the queue after OK; what is not a fax queue is told.
TEST_F(SheetsTest, TheSheetHostProgramKeepsTheAccountOfTheAdvancedPage)
{
    qvrtest::CupsLab::Options options;
    options.defaultPpd = FAX_PPD;
    options.faxFilter = FAX_FILTER;
    qvrtest::CupsLab lab(options);
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.lpadmin({"-p", "plain", "-E", "-v", "socket://127.0.0.1:9"})) << lab.log();
    ASSERT_TRUE(lab.add("office_fax", "socket://127.0.0.1:9")) << lab.log();
    UserHook<CPropSheetHost>::Set([&](CPropSheetHost& host) {
        ASSERT_EQ(host.Tabs()->count(), 3);
        host.Tabs()->setCurrentIndex(2);
        QWidget& advanced = *host.Tabs()->widget(2);
        EXPECT_EQ(host.Tabs()->tabText(2), "Advanced");
        child<QLineEdit>(advanced, "257")->setText("alice");
        child<QLineEdit>(advanced, "259")->setText("Secret1");
        child<QLineEdit>(advanced, "261")->setText("Secret1");
        screenshot(host, "sheethost-advanced");
        host.OkButton()->click();
    });
    // Without a name the first fax queue.
    EXPECT_EQ(faxsheethost::Run({}), 0);
    UserHook<CPropSheetHost>::Set({});
    FaxDevMode kept;
    ASSERT_EQ(LoadUserDevMode(L"office_fax", kept), S_OK);
    ASSERT_NE(kept.fax.dwFlags & FAXPARAM_HAS_CREDENTIALS, 0u);
    FaxCredentials record;
    std::memcpy(&record, kept.fax.credentials, sizeof record);
    char name[130] = {}, pass[130] = {}, domain[130] = {};
    ASSERT_EQ(CFaxCredentials::Get(&record, name, sizeof name, pass, sizeof pass, domain, sizeof domain), S_OK);
    EXPECT_STREQ(name, "alice");
    EXPECT_STREQ(pass, "Secret1");

    // Cancel keeps what was kept; the printer sheet shows the about page.
    UserHook<CPropSheetHost>::Set([&](CPropSheetHost& host) {
        child<QLineEdit>(*host.Tabs()->widget(2), "257")->setText("bob");
        host.CancelButton()->click();
    });
    EXPECT_EQ(faxsheethost::Run({L"office_fax"}), 0);
    ASSERT_EQ(LoadUserDevMode(L"office_fax", kept), S_OK);
    std::memcpy(&record, kept.fax.credentials, sizeof record);
    ASSERT_EQ(CFaxCredentials::Get(&record, name, sizeof name, pass, sizeof pass, domain, sizeof domain), S_OK);
    EXPECT_STREQ(name, "alice");
    UserHook<CPropSheetHost>::Set([&](CPropSheetHost& host) {
        ASSERT_EQ(host.Tabs()->count(), 1);
        EXPECT_EQ(host.Tabs()->tabText(0), "CALDER");
        host.OkButton()->click();
    });
    EXPECT_EQ(faxsheethost::Run({L"--printer-properties", L"office_fax"}), 0);
    UserHook<CPropSheetHost>::Set({});

    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(faxsheethost::Run({L"plain"}), 2);
    EXPECT_EQ(faxsheethost::Run({L"nowhere"}), 2);
    EXPECT_EQ(faxsheethost::Run({L"-x"}), 2);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], L"\"plain\" is not a fax printer.");
    EXPECT_EQ(boxes[1], L"There is no printer \"nowhere\".");
    EXPECT_EQ(boxes[2].rfind(L"Unknown option \"-x\".", 0), 0u);
}

TEST_F(SheetsTest, PrinterSheetFromTheLibrary)
{
    plat::SharedLibrary driver(FAX_DRIVER);
    ASSERT_TRUE(driver) << driver.error();
    const auto entry = driver.function<PFN_DrvPropertySheets>("DrvDevicePropertySheets");
    ASSERT_NE(entry, nullptr);
    DEVICEPROPERTYHEADER h{sizeof h, 0, nullptr, L"fax"};
    UserHook<CPropSheetHost>::Set([&](CPropSheetHost& host) {
        ASSERT_EQ(host.Tabs()->count(), 1);
        EXPECT_EQ(host.Tabs()->tabText(0), "CALDER");
        EXPECT_FALSE(host.ApplyButton()->isVisible());
        QWidget& about = *host.Tabs()->widget(0);
        EXPECT_EQ(child<QLabel>(about, "263")->text(), "CALDER PC Fax");
        const QString version = child<QLabel>(about, "264")->text();
        EXPECT_TRUE(version.startsWith("Version 1.07.09 (")) << version.toStdString();
        EXPECT_TRUE(version.endsWith(")"));
        EXPECT_TRUE(child<QLabel>(about, "265")->text().startsWith("Copyright"));
        screenshot(host, "printer-about");
        host.OkButton()->click();
    });
    CPropSheetHost host(entry, reinterpret_cast<std::intptr_t>(&h));
    EXPECT_EQ(host.DoModal(), CPSUI_OK);
}

} // namespace
