#include "MasterTabManager.h"
#include "TabDispatch.h"
#include "UIModeCtrl.h"

#include "UIManager.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "uimanager/HtmlView.h"
#include "uimanager/ILogicClass.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A screen that records the initialize calls and answers the "get" event with a set value.
class Screen : public ILogicClass {
public:
    explicit Screen(const wchar_t* name) : name_(name)
    {
        UIManager::Instance()->RegisterLogicClass(name, this);
    }
    ~Screen() override { UIManager::Instance()->UnRegisterLogicClass(name_.c_str()); }
    int initialize(const wchar_t* screenId, wchar_t* page) override
    {
        initialized.push_back(screenId);
        page[0] = 0;
        return 1;
    }
    int initLogicClass(IUIManager*) override { return 1; }
    int unInitLogicClass() override { return 1; }
    int OnShow(const wchar_t*, wchar_t*) override { return 1; }
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    int OnEvent(const wchar_t* control, const wchar_t* event, const wchar_t*, wchar_t* result) override
    {
        events.push_back(std::wstring(control) + L":" + event);
        std::wcscpy(result, answer.c_str());
        return 1;
    }
    std::wstring name_;
    std::wstring answer;
    std::vector<std::wstring> initialized;
    std::vector<std::wstring> events;
};

// A header view: records navigations and script calls; calls fail while `loading` is set.
class FakeView : public IHtmlView {
public:
    ScriptCall CallScript(const std::wstring& method, DISPPARAMS* params, VARIANT* result) override
    {
        std::wstring call = method + L"(";
        for (UINT i = params->cArgs; i > 0; --i)
            call += params->rgvarg[i - 1].bstrVal.str() + (i > 1 ? L"," : L"");
        calls.push_back(call + L")" + (loading ? L" failed" : L""));
        if (result != nullptr)
            *result = VARIANT(std::wstring(L"1"));
        return loading ? ScriptCall::NoScript : ScriptCall::Done;
    }
    void Navigate(const std::wstring& url) override { navigated.push_back(url); }
    void GetClientSize(int& width, int& height) override { width = height = 0; }
    void Repaint() override { ++repaints; }
    bool loading = false;
    std::vector<std::wstring> calls;
    std::vector<std::wstring> navigated;
    int repaints = 0;
};

// A manager on the fixture tabs: 1 shown (its screen registered), 2 gated by a missing screen,
// 3 with a name that needs escaping, and a tab that does not parse dropped.
const wchar_t kTabs[] = LR"(<mastertabs>
  <tab id="3" name="Print &amp; &lt;Scan&gt; &quot;now&quot;" screenid="printscan"/>
  <tab id="1" name="Detailed Information" screenid="headerscreen">
    <reqmnts><reqmnt type="ModuleAvailable" param="HeaderScreen"/></reqmnts>
    <actions>
      <actioninfo><action type="Navigate"><screenid>headerscreen</screenid></action></actioninfo>
      <actioninfo><reqmnts><reqmnt type="ModuleAvailable" param="absent"/></reqmnts>
        <action type="Navigate"><screenid>headerscreen</screenid></action></actioninfo>
      <actioninfo><action type="Navigate"><screenid>headerscreen</screenid></action></actioninfo>
    </actions>
  </tab>
  <tab id="2" name="Settings"><reqmnts><reqmnt type="ModuleAvailable" param="absent"/></reqmnts></tab>
</mastertabs>)";

struct Header {
    Screen screen{L"headerscreen"};
    FakeView view;
    MasterTabManager& tabs = *MasterTabManager::Instance();
    Header()
    {
        tabs.LoadTabsXml(kTabs);
        tabs.SetHeaderView(&view);
    }
    ~Header() { MasterTabManager::DestroyInstance(); }
    // Calls a method of the tab object by name with text arguments (in script order).
    HRESULT invoke(const wchar_t* name, std::vector<std::wstring> args, std::wstring* out = nullptr,
                   WORD flags = DISPATCH_METHOD)
    {
        DISPID id = 0;
        HRESULT hr = tabs.GetTabDispatch()->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
        if (FAILED(hr))
            return hr;
        std::vector<VARIANT> v;
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            v.emplace_back(*it);
        DISPPARAMS p{v.data(), nullptr, static_cast<UINT>(v.size()), 0};
        VARIANT result;
        hr = tabs.GetTabDispatch()->Invoke(id, IID_NULL, 0, flags, &p, &result, nullptr, nullptr);
        if (out != nullptr)
            *out = result.vt == VT_BSTR ? result.bstrVal.str() : L"<none>";
        return hr;
    }
};

// The whole file as bytes.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(Header, PageHoldsTheTabsThatHoldEscaped)
{
    Header h;
    ASSERT_EQ(h.tabs.BuildHeaderPage(), 1);
    fs::path page = plat::toUtf8(h.tabs.GetPagePath());
    EXPECT_EQ(readFile(page),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<?xml-stylesheet href=\"qvrheader.xslt\" type=\"text/xsl\"?>\n"
              "<mastertabs><tab id=\"1\" name=\"Detailed Information\"/>"
              "<tab id=\"3\" name=\"Print &amp; &lt;Scan&gt; &quot;now&quot;\"/></mastertabs>\n");
    ASSERT_EQ(h.view.navigated.size(), 1u);
    EXPECT_EQ(h.view.navigated[0], h.tabs.GetPagePath());
    EXPECT_TRUE(h.tabs.TakeNavigationPermission());
    EXPECT_FALSE(h.tabs.TakeNavigationPermission());

    // The stylesheet of the page set renders it: one tab element per listed tab, the name as text.
    fs::copy_file(fs::path(QVR_HEADER_PAGES) / "qvrheader.xslt", page.parent_path() / "qvrheader.xslt");
    fs::path html = page.parent_path() / "header.html";
    std::string command = "xsltproc -o '" + html.string() + "' '" +
                          (page.parent_path() / "qvrheader.xslt").string() + "' '" + page.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string out = readFile(html);
    EXPECT_NE(out.find("data-tab=\"1\" id=\"tab1\""), std::string::npos) << out;
    EXPECT_NE(out.find("Detailed Information"), std::string::npos);
    EXPECT_NE(out.find("Print &amp; &lt;Scan&gt; \"now\""), std::string::npos) << out;
    EXPECT_EQ(out.find("data-tab=\"2\""), std::string::npos);
    EXPECT_NE(out.find("<script src=\"header.js\"></script>"), std::string::npos);
}

TEST(Header, NoTabsGiveAnEmptyBarAndNoViewNoNavigation)
{
    MasterTabManager& tabs = *MasterTabManager::Instance();
    tabs.LoadTabsXml(L"<mastertabs><tab id=");
    EXPECT_EQ(tabs.BuildHeaderPage(), 0);
    EXPECT_NE(readFile(plat::toUtf8(tabs.GetPagePath())).find("<mastertabs/>"), std::string::npos);
    EXPECT_EQ(tabs.SelectTab(1, 1), 0);
    MasterTabManager::DestroyInstance();
}

TEST(Header, TabClickRunsItsActionsThatHold)
{
    Header h;
    EXPECT_EQ(h.invoke(L"OnTabClick", {L"1"}), S_OK);
    EXPECT_EQ(h.screen.initialized, (std::vector<std::wstring>{L"headerscreen", L"headerscreen"}));
    EXPECT_EQ(h.tabs.GetCurrentTab(), 1);
    // A number that is not configured becomes current and runs nothing.
    EXPECT_EQ(h.invoke(L"ontabclick", {L"7"}), S_OK);
    EXPECT_EQ(h.tabs.GetCurrentTab(), 7);
    EXPECT_EQ(h.screen.initialized.size(), 2u);
}

// An Application Box entry showed a tab's screen: the header marks that tab without running it; an
// entry that shows no tab's screen marks nothing.
TEST(Header, AnEntryShowingATabsScreenMarksThatTab)
{
    Header h;
    ActionInfoList shown;
    ASSERT_TRUE(shown.Load(L"<actions><actioninfo><action type=\"NavigateWithParam\"><screenid>HeaderScreen"
                           L"</screenid></action></actioninfo></actions>"));
    h.tabs.MarkTabShowing(shown);
    EXPECT_EQ(h.view.calls, std::vector<std::wstring>{L"selectTab(1,0)"});
    EXPECT_EQ(h.tabs.GetCurrentTab(), 1);
    EXPECT_TRUE(h.screen.initialized.empty());
    ActionInfoList elsewhere;
    ASSERT_TRUE(elsewhere.Load(L"<actions><actioninfo><action type=\"Navigate\"><screenid>noscreen</screenid>"
                               L"</action></actioninfo></actions>"));
    h.tabs.MarkTabShowing(elsewhere);
    EXPECT_EQ(h.view.calls.size(), 1u);
}

TEST(Header, SelectAskedWhileLoadingIsRepeatedAfterTheLoad)
{
    Header h;
    ASSERT_EQ(h.tabs.BuildHeaderPage(), 1);
    h.view.loading = true;
    EXPECT_EQ(h.tabs.SelectTab(3, 1), 1);
    h.view.loading = false;
    EXPECT_EQ(h.invoke(L"OnBodyLoad", {}), S_OK);
    EXPECT_EQ(h.invoke(L"OnBodyLoad", {}), S_OK);
    EXPECT_EQ(h.view.calls, (std::vector<std::wstring>{L"selectTab(3,1) failed", L"selectTab(3,1)"}));
    // Flag 0 is not repeated.
    h.view.calls.clear();
    h.tabs.OnBodyLoad(1);
    h.view.loading = true;
    h.tabs.SelectTab(1, 0);
    h.view.loading = false;
    h.tabs.OnBodyLoad(0);
    EXPECT_EQ(h.view.calls, (std::vector<std::wstring>{L"selectTab(1,0) failed", L"selectTab(1,0)"}));
}

TEST(Header, TabZeroChoosesTheCurrentRequestedOrFirst)
{
    Header h;
    h.tabs.SetRequestedTab(L"3");
    h.tabs.SelectTab(0, 0);
    h.tabs.SetRequestedTab(L"");
    h.tabs.SelectTab(0, 0);
    h.tabs.OnTabClick(L"2"); // its screen is missing: not a tab that holds
    h.tabs.SelectTab(0, 0);
    h.tabs.OnTabClick(L"3");
    h.tabs.SelectTab(0, 1);
    EXPECT_EQ(h.view.calls, (std::vector<std::wstring>{L"selectTab(3,0)", L"selectTab(1,0)",
                                                       L"selectTab(1,0)", L"selectTab(3,1)"}));
}

TEST(Header, TabObjectMatchesNamesAndChecksCalls)
{
    Header h;
    const wchar_t* names[] = {L"ONLINKCLICK", L"\xFF4F\xFF4E\xFF54\xFF41\xFF42\xFF43\xFF4C\xFF49\xFF43\xFF4B",
                              L"nope", L"isDirtyScreen"};
    DISPID ids[4] = {};
    EXPECT_EQ(h.tabs.GetTabDispatch()->GetIDsOfNames(IID_NULL, names, 4, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], DISPID_UNKNOWN);
    EXPECT_EQ(ids[3], 4);

    std::wstring out;
    EXPECT_EQ(h.invoke(L"OnTabClick", {}, &out), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(out, L"");
    EXPECT_EQ(h.invoke(L"GetLocalizedString", {L"Detailed Information"}, &out), S_OK);
    EXPECT_EQ(out, L"Detailed Information");
    // Without DISPATCH_METHOD nothing runs.
    EXPECT_EQ(h.invoke(L"OnTabClick", {L"1"}, nullptr, DISPATCH_PROPERTYGET), S_OK);
    EXPECT_TRUE(h.screen.initialized.empty());
    // A number in place of a text does nothing.
    VARIANT number;
    number.vt = VT_I4;
    number.lVal = 1;
    DISPPARAMS p{&number, nullptr, 1, 0};
    VARIANT result;
    EXPECT_EQ(h.tabs.GetTabDispatch()->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &p, &result, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(h.tabs.GetCurrentTab(), 0);
    EXPECT_EQ(h.tabs.GetTabDispatch()->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &p, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(result.vt, VT_BSTR);
}

namespace {

// Frames that count how often they were made, shown and hidden.
struct Frames {
    struct Frame : UIModeCtrl::IModeFrame {
        Frames& owner;
        int mode;
        Frame(Frames& o, int m) : owner(o), mode(m) {}
        void Show() override { owner.log.push_back("show" + std::to_string(mode)); }
        void Hide() override { owner.log.push_back("hide" + std::to_string(mode)); }
    };
    std::vector<std::string> log;
    bool fail = false;
    std::vector<std::wstring> boxes;
    UIModeCtrl& ctrl = *UIModeCtrl::Instance();
    Frames()
    {
        ctrl.Initialize([this](int mode) -> std::unique_ptr<UIModeCtrl::IModeFrame> {
            log.push_back("make" + std::to_string(mode));
            if (fail)
                return nullptr;
            return std::make_unique<Frame>(*this, mode);
        });
        ctrl.SetInitialLoadCheck([] { return false; });
        UIManager::Instance()->SetMessageBoxTestHook([this](const std::wstring& text, unsigned) {
            boxes.push_back(text);
            return 1;
        });
    }
    ~Frames()
    {
        UIManager::Instance()->SetMessageBoxTestHook({});
        UIModeCtrl::DestroyInstance();
        MasterTabManager::DestroyInstance();
        fs::remove(plat::toUtf8(UIModeCtrl::PreferencesPath()));
    }
};

// Writes "preferences.xml".
void writePreferences(const std::string& text)
{
    fs::path file = plat::toUtf8(UIModeCtrl::PreferencesPath());
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

} // namespace

TEST(UIMode, FirstFrameFollowsPreferenceRequestAndLastSaved)
{
    struct Case {
        const char* name;
        const wchar_t* preference; // null: no user-preference screen
        const char* lastSaved;     // null: no preferences.xml
        const wchar_t* requestedTab;
        int mode;
    };
    const Case cases[] = {
        {"no plug-in", nullptr, "1", L"", 2},
        {"preference 1 is home", L"1", "1", L"", 2},
        {"preference 2 is advanced", L"2", "2", L"", 1},
        {"preference 0, no file", L"0", nullptr, L"", 2},
        {"preference 0, last advanced", L"0", "1", L"", 1},
        {"preference 0, last home", L"0", "2", L"", 2},
        {"tab request", L"1", "2", L"3", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frames f;
        if (c.lastSaved != nullptr)
            writePreferences(std::string("<preferences><last_saved value=\"") + c.lastSaved +
                             "\"/></preferences>");
        MasterTabManager::Instance()->SetRequestedTab(c.requestedTab);
        std::unique_ptr<Screen> prefs;
        if (c.preference != nullptr) {
            prefs = std::make_unique<Screen>(L"UserPreferences");
            prefs->answer = c.preference;
        }
        EXPECT_EQ(f.ctrl.showUI(), 0);
        EXPECT_EQ(f.ctrl.GetMainMode(), c.mode);
        std::string m = std::to_string(c.mode);
        EXPECT_EQ(f.log, (std::vector<std::string>{"make" + m, "show" + m}));
        if (prefs != nullptr && *c.requestedTab == 0) {
            EXPECT_EQ(prefs->events, (std::vector<std::wstring>{L"userpreferences.usermode:get"}));
        }
    }
}

TEST(UIMode, LastSavedWrittenOtherChildrenKept)
{
    Frames f;
    EXPECT_EQ(UIModeCtrl().setLastSelecteduimode(1), UIModeCtrl::kNotInitialized);
    // Without a file: a document of its own.
    writePreferences("");
    fs::remove(plat::toUtf8(UIModeCtrl::PreferencesPath()));
    EXPECT_EQ(f.ctrl.setLastSelecteduimode(1), 0);
    EXPECT_NE(readFile(plat::toUtf8(UIModeCtrl::PreferencesPath()))
                  .find("<preferences><last_saved value=\"1\"/></preferences>"),
              std::string::npos);

    writePreferences(
        "<preferences><alerts on=\"1\">x &amp; y</alerts><last_saved value=\"1\"/><other/></preferences>");
    EXPECT_EQ(f.ctrl.setLastSelecteduimode(2), 0);
    EXPECT_EQ(
        f.ctrl.ToXml(),
        L"<preferences><alerts on=\"1\">x &amp; y</alerts><last_saved value=\"2\"/><other/></preferences>");
    int mode = 0;
    EXPECT_EQ(f.ctrl.getLastSelecteduimode(&mode), 0);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(f.ctrl.setLastSelecteduimode(5), UIModeCtrl::kFail);
    EXPECT_EQ(
        f.ctrl.ToXml(),
        L"<preferences><alerts on=\"1\">x &amp; y</alerts><last_saved value=\"0\"/><other/></preferences>");

    // A file without last_saved gets one; a file that does not parse reads as "0", that is home.
    writePreferences("<preferences><a/></preferences>");
    EXPECT_EQ(f.ctrl.setLastSelecteduimode(1), 0);
    EXPECT_EQ(f.ctrl.ToXml(), L"<preferences><a/><last_saved value=\"1\"/></preferences>");
    writePreferences("<preferences><last_saved value=\"1\"");
    EXPECT_EQ(f.ctrl.getLastSelecteduimode(&mode), 0);
    EXPECT_EQ(mode, 2);
}

TEST(UIMode, SwitchingReusesFramesAndReportsFailures)
{
    {
        Frames f;
        EXPECT_EQ(f.ctrl.switchtoUI(1, L""), 0);
        EXPECT_EQ(f.ctrl.switchtoUI(2, L""), 0);
        EXPECT_EQ(f.ctrl.switchtoUI(1, L"3"), 0);
        EXPECT_EQ(f.ctrl.switchtoUI(1, L""), 0);
        EXPECT_EQ(f.log, (std::vector<std::string>{"make1", "show1", "hide1", "make2", "show2", "hide2",
                                                   "show1", "show1"}));
        EXPECT_EQ(f.ctrl.switchtoUI(4, L""), UIModeCtrl::kFail);
        EXPECT_EQ(f.boxes, (std::vector<std::wstring>{L"Invalide UI Mode"}));
        // Notices go out once the device list has loaded; the UI manager handles both.
        f.ctrl.SetInitialLoadCheck({});
        EXPECT_EQ(f.ctrl.switchtoUI(1, L""), 0);
    }
    Frames broken;
    broken.fail = true;
    EXPECT_EQ(broken.ctrl.CreateFrame(2), UIModeCtrl::kNotAvailable);
    EXPECT_EQ(broken.ctrl.GetFrame(2), nullptr);
    EXPECT_EQ(broken.boxes.size(), 2u);
    EXPECT_EQ(broken.boxes[0], L"Failed to create empty document.");
    EXPECT_EQ(broken.ctrl.CreateFrame(3), UIModeCtrl::kNotAvailable);
}
