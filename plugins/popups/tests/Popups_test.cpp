// QVR.Popups as the program loads it: named in the configuration, initialised by the UI manager and
// reached through its page events, message boxes and dialogs.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "Config/IConfigMgr.h"
#include "ConfigStore.h"
#include "Localization/MUIHelper.h"
#include "PreferencesFile.h"
#include "UIManager.h"
#include "UserPreferenceLogic.h"
#include "common/FileUtil.h"
#include "common/XmlText.h"
#include "controls/SystemDialogs.h"
#include "launchprobe/control.h"
#include "plat/library.h"
#include "plat/secret.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"
#include "uimanager/HtmlView.h"

namespace fs = std::filesystem;

namespace {

// A file's bytes; empty when missing.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes a file, making its folders.
void writeFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A popup view that keeps the script calls made on it and their first argument.
class RecordingView : public IPopupView {
public:
    std::vector<std::wstring> calls;
    ScriptCall CallScript(const std::wstring& method, DISPPARAMS* params, VARIANT* result) override
    {
        (void)result;
        std::wstring arg = params && params->cArgs > 0 && params->rgvarg[0].vt == VT_BSTR
                               ? params->rgvarg[0].bstrVal.str()
                               : std::wstring();
        calls.push_back(method + L"|" + arg);
        return ScriptCall::Done;
    }
    void AppendReturnText(const std::wstring&) override {}
    void EndDialog(int) override {}
    long SendMessageToWindow(unsigned, std::uintptr_t, std::intptr_t) override { return 0; }
    void Navigate(const std::wstring&) override {}
    void GetClientSize(int& w, int& h) override { w = h = 0; }
    void Repaint() override {}
};

// A program folder whose configuration names the built plug-in, and a UI manager started on it.
class Suite {
public:
    explicit Suite(const std::string& appdata = "")
    {
        folder_ = qvrtest::currentHome().root() / "program";
        writeFile(folder_ / "HTML Layouts" / "index.html", "ltr");
        writeFile(folder_ / "Config.xml", "<QVRConfig><section id=\"UI\"><logicclasslibs><library src=\"" +
                                              std::string(QVR_POPUPS_PLUGIN) +
                                              "\"/></logicclasslibs><appdata>" + appdata +
                                              "</appdata></section></QVRConfig>");
        IConfigMgr::IUnInitConfigMgr();
        fs::remove(ConfigStore::SharedFile());
        fs::remove(ConfigStore::UserFile());
        ConfigStore::SetProgramFolder(folder_);
        ui.SetProgramFolder(folder_);
        ui.SetMessageBoxTestHook([this](const std::wstring& text, unsigned type) {
            boxes.push_back(text + L"|" + std::to_wstring(type));
            return 1;
        });
        EXPECT_EQ(ui.Initialize(0), 1);
    }
    ~Suite()
    {
        stop();
        IConfigMgr::IUnInitConfigMgr();
        ConfigStore::SetProgramFolder({});
    }
    // Unloads the plug-in.
    void stop()
    {
        if (running_)
            ui.UnInitialize(0);
        running_ = false;
    }
    // An event's answer; its code in *rc.
    std::wstring event(const std::wstring& id, const std::wstring& name, const std::wstring& data = L"",
                       int* rc = nullptr)
    {
        std::vector<wchar_t> out(10240, 0);
        int r = ui.onExternalEvent(id.c_str(), name.c_str(), data.c_str(), out.data());
        if (rc != nullptr)
            *rc = r;
        return out.data();
    }
    // initializeScreen's page, or "0:" and the untouched buffer.
    std::wstring screen(const std::wstring& id, const std::wstring& request = L"")
    {
        std::vector<wchar_t> page(1024, 0);
        std::copy(request.begin(), request.end(), page.begin());
        int r = ui.initializeScreen(id.c_str(), page.data());
        return r == 1 ? std::wstring(page.data()) : L"0:" + std::wstring(page.data());
    }
    // Whether a class answers for the screen name.
    bool registered(const std::wstring& name)
    {
        int rc = 0;
        event(name + L".probe", L"probe", L"", &rc);
        return rc == 1;
    }
    static fs::path data() { return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())); }

    UIManager ui;
    std::vector<std::wstring> boxes;

private:
    fs::path folder_;
    bool running_ = true;
};

// The preferences page's text for a save: an advanced log-in and the tray entries.
std::wstring savedText(const std::wstring& userId, const std::wstring& password, bool anyTrayEntry = true)
{
    const std::wstring on = anyTrayEntry ? L"1" : L"0";
    return L"<preferences><advanced><use>1</use><userid>" + userId + L"</userid><password>" + password +
           L"</password></advanced><usermode>2</usermode><trayicon><default>0</default><Wex>" + on +
           L"</Wex><toner_order>" + on +
           L"</toner_order><alert_settings>1</alert_settings><alert_list>0</alert_list>"
           L"<smartprnt_screen>" +
           on + L"</smartprnt_screen></trayicon></preferences>";
}

// The localization server's stand-in loaded from a folder with the multilingual library beside it.
struct LocalizationServer {
    LocalizationServer()
    {
        const fs::path folder = qvrtest::currentHome().root() / "suite";
        fs::create_directories(folder);
        fs::copy_file(QVR_ORVELMUI, folder / MUIHelper::kLibraryName);
        fs::copy_file(QVR_TEST_LOCALIZATION, folder / MUIHelper::kLocalizationName);
        EXPECT_TRUE(library.load(folder / MUIHelper::kLocalizationName)) << library.error();
        ::setenv("LC_ALL", "C", 1);
    }
    plat::SharedLibrary library;
};

} // namespace

TEST(Popups, LoadedFromTheConfigurationItRegistersItsScreensAndUnloadingLeavesNone)
{
    const wchar_t* names[] = {L"userpreferences", L"qvrabout", L"alertemailpreview", L"emulationmemory",
                              L"qvrfilebrowser"};
    Suite suite;
    for (const wchar_t* n : names)
        EXPECT_TRUE(suite.registered(n)) << plat::toUtf8(n);
    EXPECT_EQ(suite.screen(L"UserPreferences"),
              plat::fromUtf8((Suite::data() / "UIScripts/userpreferences.htm").string()));
    EXPECT_EQ(suite.screen(L"AlertEmailPreview"),
              plat::fromUtf8((Suite::data() / "UIScripts/AlertEmailPreview.htm").string()));
    EXPECT_EQ(suite.screen(L"emulationmemory"), L"0:");
    writeFile(Suite::data() / "UIScripts" / "MemoryDetails.xml", "<MemoryInfo/>");
    EXPECT_EQ(suite.screen(L"EmulationMemory"),
              plat::fromUtf8((Suite::data() / "UIScripts/MemoryDetails.xml").string()));
    suite.stop();
    for (const wchar_t* n : names)
        EXPECT_FALSE(suite.registered(n)) << plat::toUtf8(n);
}

TEST(Popups, SaveValidatesTheAdvancedLogInByScope)
{
    struct Case {
        const wchar_t* scope; // null: no validate event
        const wchar_t* userId;
        const wchar_t* password;
        const wchar_t* message; // null: saved
    };
    const Case cases[] = {
        {L"BOTH", L"a", L"abc", UserPreferenceLogic::kPasswordMessage},
        {L"both", L"", L"abcd", UserPreferenceLogic::kUserIdMessage},
        {L"Advanced.Section", L"", L"", UserPreferenceLogic::kUserIdMessage},
        {L"advanced.section", L"a", L"abcd", nullptr},
        {nullptr, L"", L"", nullptr},
        {L"other", L"", L"abcd", UserPreferenceLogic::kUserIdMessage},
        {L"other", L"", L"abc", UserPreferenceLogic::kPasswordMessage},
        {L"", L"admin", L"abc", UserPreferenceLogic::kPasswordMessage},
        {L"", L"admin", L"abcd", nullptr},
    };
    Suite suite;
    launchprobetest::LaunchLog launches;
    const fs::path file = PreferencesFile::Path();
    std::size_t started = 0;
    for (const Case& c : cases) {
        writeFile(file, "<preferences><usermode>7</usermode></preferences>");
        suite.boxes.clear();
        if (c.scope != nullptr) {
            EXPECT_EQ(suite.event(L"userpreferences.validate", L"onclick", c.scope), L"");
        }
        const std::wstring answer =
            suite.event(L"userpreferences.save", L"onclick", savedText(c.userId, c.password));
        if (c.message != nullptr) {
            EXPECT_EQ(answer, L"ERROR") << plat::toUtf8(c.userId) << "/" << plat::toUtf8(c.password);
            EXPECT_EQ(suite.boxes, std::vector<std::wstring>{std::wstring(c.message) + L" !         |48"});
            EXPECT_EQ(readFile(file), "<preferences><usermode>7</usermode></preferences>");
        } else {
            EXPECT_EQ(answer, L"NOERROR") << plat::toUtf8(c.userId) << "/" << plat::toUtf8(c.password);
            EXPECT_TRUE(suite.boxes.empty());
            PreferenceRecord saved;
            PreferencesFile::Load(saved);
            EXPECT_EQ(saved.userMode, L"2");
            EXPECT_EQ(saved.advanced.password, c.password);
            if (*c.password != 0) {
                EXPECT_EQ(readFile(file).find(plat::toUtf8(c.password)), std::string::npos);
            }
            ++started;
            ASSERT_EQ(launches.waitFor(started).size(), started);
            EXPECT_EQ(launches.read().back().program, "Pennant.exe");
            EXPECT_EQ(launches.read().back().args, std::vector<std::string>{"/show"});
        }
    }
    // The scope lasts for one save: the next one checks only what was typed.
    suite.event(L"userpreferences.validate", L"onclick", L"BOTH");
    suite.event(L"userpreferences.save", L"onclick", savedText(L"", L""));
    EXPECT_EQ(suite.event(L"userpreferences.save", L"onclick", savedText(L"", L"", false)), L"NOERROR");
    const auto last = launches.waitFor(started + 1);
    ASSERT_EQ(last.size(), started + 1);
    EXPECT_EQ(last.back().args, (std::vector<std::string>{"/enable", "/il"}));
    // A page text that is not XML is not saved.
    EXPECT_EQ(suite.event(L"userpreferences.save", L"onclick", L"<preferences>"), L"ERROR");
}

TEST(Popups, SingleValuesAndLogInsReadTheFileFirst)
{
    Suite suite;
    EXPECT_EQ(suite.event(L"userpreferences.usermode", L"get"), L"0");
    EXPECT_EQ(suite.event(L"userpreferences.showdlg", L"get"), L"1");
    suite.event(L"UserPreferences.UserMode", L"SET", L"2");
    EXPECT_EQ(suite.event(L"userpreferences.usermode", L"get"), L"2");
    EXPECT_EQ(suite.event(L"userpreferences.trayicon", L"get"), L"2");
    for (auto [data, shown] : {std::pair{L"0", L"0"}, {L"false", L"1"}, {L"0", L"0"}, {L"FALSE", L"1"}}) {
        suite.event(L"userpreferences.showdlg", L"set", data);
        EXPECT_EQ(suite.event(L"userpreferences.showdlg", L"get"), shown) << plat::toUtf8(data);
    }
    // A change made in the file between two events is seen.
    writeFile(PreferencesFile::Path(), "<preferences><usermode>1</usermode></preferences>");
    EXPECT_EQ(suite.event(L"userpreferences.usermode", L"get"), L"1");

    // Log-ins: empty before a set; after it the user id and the password, never in the clear.
    EXPECT_EQ(suite.event(L"userpreferences.accountingcredential", L"get"),
              L"<userid></userid><password></password>");
    EXPECT_EQ(suite.event(L"userpreferences.advancedcredential", L"set",
                          L"<userid>adm&lt;in</userid><password>s&amp;cret</password>"),
              L"true");
    const std::wstring answer = suite.event(L"userpreferences.advancedcredential", L"get");
    EXPECT_EQ(answer.find(L"s&amp;cret"), std::wstring::npos);
    std::wstring userId, password;
    ASSERT_TRUE(XmlText::GetTagValue(answer, L"userid", userId));
    ASSERT_TRUE(XmlText::GetTagValue(answer, L"password", password));
    EXPECT_EQ(userId, L"adm<in");
    EXPECT_TRUE(plat::isProtectedSecret(password));
    EXPECT_EQ(plat::unprotectSecret(password, UserPreferenceLogic::kAdvancedCredential), L"s&cret");
    EXPECT_EQ(plat::unprotectSecret(password, UserPreferenceLogic::kAccountingCredential), L"");
    // The protected answer sent back keeps the password; a missing element keeps its value.
    suite.event(L"userpreferences.advancedcredential", L"set", L"<password>" + password + L"</password>");
    suite.event(L"userpreferences.advancedcredential", L"set", L"<userid>other</userid>");
    PreferenceRecord stored;
    PreferencesFile::Load(stored);
    EXPECT_EQ(stored.advanced.userId, L"other");
    EXPECT_EQ(stored.advanced.password, L"s&cret");
    EXPECT_FALSE(stored.accounting.inUse);
    EXPECT_EQ(readFile(PreferencesFile::Path()).find("cret"), std::string::npos);
    // The program's own log-in gets the password in the clear.
    wchar_t login[1024] = {};
    ASSERT_TRUE(suite.ui.GetAuthCredential(L"ADVANCED", login, 1));
    EXPECT_EQ(std::wstring(login), L"<userid>other</userid><password>s&amp;cret</password>");
    EXPECT_FALSE(suite.ui.GetAuthCredential(L"ACCOUNTING", login, 1) &&
                 std::wstring(login).find(L"cret") != std::wstring::npos);

    EXPECT_FALSE(suite.event(L"userpreferences.systeminfo", L"getostype").empty());
}

TEST(Popups, ShownPreferencesGoToThePageThroughLoadFromXml)
{
    Suite suite;
    RecordingView view;
    suite.ui.RegisterPopup(L"userpreferences", &view);
    PreferenceRecord r;
    r.userMode = L"2";
    r.accounting = {true, L"acc", L"4711-pin"};
    PreferencesFile::Save(r);
    std::vector<wchar_t> out(10240, 0);
    suite.ui.OnShown(L"userpreferences", L"", out.data());
    ASSERT_EQ(view.calls.size(), 1u);
    EXPECT_EQ(view.calls[0].rfind(L"LoadFromXml|<preferences>", 0), 0u) << plat::toUtf8(view.calls[0]);
    EXPECT_NE(view.calls[0].find(L"<usermode>2</usermode>"), std::wstring::npos);
    EXPECT_EQ(view.calls[0].find(L"4711-pin"), std::wstring::npos);
    suite.ui.UnregisterPopup(L"userpreferences");
}

TEST(Popups, AppVersionTexts)
{
    struct Case {
        std::string version; // empty: no version element
        bool server;
        const wchar_t* answer;
    };
    const Case cases[] = {
        {"1.2.3.4 (2026.12.19)", true, L"1.2.3.4 (12/19/26)"},
        {"1.2.3.4 (2026.12.19)", false, L"1.2.3.4 (2026.12.19)"},
        {"1.2.3.4 (0.12.19)", true, L"1.2.3.4 (0.12.19)"},
        {"1.2.3.4 (2026.2.30)", true, L"1.2.3.4 (2026.2.30)"},
        {"1.2.3.4", true, L"1.2.3.4"},
        {"1.2 )x( 3", true, L"1.2 )x( 3"},
        {"", true, L"1.0.0.0"},
    };
    for (const Case& c : cases) {
        std::optional<LocalizationServer> server;
        if (c.server)
            server.emplace();
        Suite suite(c.version.empty() ? "" : "<version>" + c.version + "</version>");
        EXPECT_EQ(suite.event(L"qvrabout.version", L"getappversion"), c.answer) << c.version;
        EXPECT_EQ(suite.event(L"qvrabout.version", L"GETAPPVERSION"), c.answer) << c.version;
        fs::remove_all(qvrtest::currentHome().root() / "suite");
    }
}

TEST(Popups, OcrSupportOnlyForExactlyOne)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"<keshenocrsupport>1</keshenocrsupport>", L"TRUE"},
        {L"<a><b>1</b></a>", L"TRUE"},
        {L"<keshenocrsupport> 1</keshenocrsupport>", L"FALSE"},
        {L"<keshenocrsupport>11</keshenocrsupport>", L"FALSE"},
        {L"<keshenocrsupport>0</keshenocrsupport>", L"FALSE"},
        {L"1", L"FALSE"},
        {nullptr, L"FALSE"},
    };
    Suite suite;
    for (auto [entry, answer] : cases) {
        if (entry != nullptr) {
            std::wstring value = entry;
            ASSERT_EQ(IConfigMgr::ISetConfigData(0, L"pcscandata", L"keshenocrsupport", value), 0);
        }
        EXPECT_EQ(suite.event(L"qvrabout.ocr", L"getKeshenOCRSupport"), answer)
            << (entry ? plat::toUtf8(entry) : "none");
    }
    EXPECT_EQ(suite.event(L"qvrabout.ocr", L"other"), L"");
}

TEST(Popups, FileBrowserPageDocuments)
{
    Suite suite;
    const fs::path scripts = Suite::data() / "UIScripts";
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<?xml-stylesheet href=\"commonfilebrowser.xslt\" type=\"text/xsl\"?>";
    EXPECT_EQ(suite.screen(L"qvrfilebrowser"), plat::fromUtf8((scripts / "CommonOpen.xml").string()));
    EXPECT_EQ(
        readFile(scripts / "CommonOpen.xml"),
        head + "<filebrowser><title>Open File</title><ctrl1txt>(*.*)</ctrl1txt><mainbtntxt>Open</mainbtntxt>"
               "<filter>All Files(*.*)|*.*</filter><issaveas>0</issaveas></filebrowser>");

    EXPECT_EQ(
        suite.screen(L"qvrfilebrowser",
                     L"<dlgdata><dlgname>addressbookexport</dlgname><title>Export &amp; &lt;save&gt;</title>"
                     L"<ctrl1text>(.csv)</ctrl1text><ctrl1txt>ignored</ctrl1txt><issaveas>1</issaveas>"
                     L"<filename>phone_book</filename><defaultext>.csv</defaultext><mainbtntxt></mainbtntxt>"
                     L"</dlgdata>"),
        plat::fromUtf8((scripts / "addressbookexport.xml").string()));
    EXPECT_EQ(readFile(scripts / "addressbookexport.xml"),
              head + "<filebrowser><title>Export &amp; &lt;save&gt;</title><ctrl1txt>(.csv)</ctrl1txt>"
                     "<mainbtntxt>Open</mainbtntxt><filter>All Files(*.*)|*.*</filter><issaveas>1</issaveas>"
                     "<filename>phone_book</filename><defaultext>.csv</defaultext></filebrowser>");

    // A dialog name that is not a plain file name writes nothing outside the folder.
    for (const wchar_t* name : {L"../escaped", L"..", L"a/b", L"/tmp/abs", L"a\\..\\b"}) {
        fs::remove(scripts / "CommonOpen.xml");
        EXPECT_EQ(suite.screen(L"qvrfilebrowser", L"<dlgdata><dlgname>" + std::wstring(name) +
                                                      L"</dlgname><title>T</title></dlgdata>"),
                  plat::fromUtf8((scripts / "CommonOpen.xml").string()))
            << plat::toUtf8(name);
        EXPECT_NE(readFile(scripts / "CommonOpen.xml").find("<title>T</title>"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(Suite::data() / "escaped.xml"));
    EXPECT_FALSE(fs::exists(scripts / "a"));
}

TEST(Popups, BrowseAsksForTheSystemFileDialog)
{
    qvrtest::qtApp();
    Suite suite;
    std::wstring title, filter;
    bool saving = false;
    std::wstring chosen = L"/home/user/book.csv";
    SystemDialogs::SetFileTestHook([&](QFileDialog& d, std::wstring& path) {
        title = d.windowTitle().toStdWString();
        filter = d.nameFilters().join(QStringLiteral(";")).toStdWString();
        saving = d.acceptMode() == QFileDialog::AcceptSave;
        path = chosen;
        return !chosen.empty();
    });
    EXPECT_EQ(
        suite.event(L"qvrfilebrowser.browse", L"onclick",
                    L"<title>Import</title><filter>CSV Files(*.csv)|*.csv</filter><issaveas>1</issaveas>"),
        chosen);
    EXPECT_EQ(title, L"Import");
    EXPECT_EQ(filter, L"CSV Files(*.csv) (*.csv)");
    EXPECT_TRUE(saving);
    chosen.clear();
    EXPECT_EQ(suite.event(L"qvrfilebrowser.browse", L"onclick", L""), L"");
    // A path the popup's callers cannot take back is not answered.
    chosen = L"/" + std::wstring(300, L'p');
    EXPECT_EQ(suite.event(L"qvrfilebrowser.browse", L"onclick", L""), L"");
    SystemDialogs::SetFileTestHook({});
}
