// The alert program's UI manager, page object and popup window on the offscreen platform, without
// a bridge (the browser test drives the pages).
#include "alertcore/CQVRPopupDlg.h"
#include "alertcore/Dispatch.h"
#include "alertbase/ILogicClass.h"
#include "alertcore/UIManager.h"

#include "AlertConfigHome.h"
#include "alertbase/UIConfigMgr.h"
#include "common/MsXmlWrapper.h"
#include "plat/text.h"
#include "qvrtest/home.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <OEMFramework/COEMManager.h>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using Alert::CQVRPopupDlg;
using Alert::UIManager;

namespace {

// Copies a text into a buffer.
void put(wchar_t* out, const std::wstring& text)
{
    std::wcsncpy(out, text.c_str(), 1023);
    out[1023] = 0;
}

// A logic class that answers with what reached it.
class Echo final : public Alert::ILogicClass {
public:
    // The page location of the screen.
    int initializeScreen(const wchar_t* screen, wchar_t* page) override
    {
        std::wcsncpy(page, (std::wstring(L"page-of-") + screen).c_str(), 259);
        page[259] = 0;
        return 7;
    }
    // Keeps the manager.
    int Initialize(Alert::IUIManager* manager) override
    {
        manager_ = manager;
        return 1;
    }
    // Counts the ends.
    int UnInitialize() override
    {
        ++ends;
        return 1;
    }
    // Answers "shown:<text>".
    int OnShown(const wchar_t* text, wchar_t* result) override
    {
        put(result, std::wstring(L"shown:") + text);
        return 1;
    }
    // Answers "hidden:<text>".
    int OnHidden(const wchar_t* text, wchar_t* data) override
    {
        put(data, std::wstring(L"hidden:") + text);
        return 1;
    }
    // Answers "<control>|<event>|<data>" and 5.
    int OnEvent(const wchar_t* control, const wchar_t* event, const wchar_t* data, wchar_t* result) override
    {
        put(result, std::wstring(control) + L"|" + event + L"|" + data);
        return 5;
    }
    Alert::IUIManager* manager_ = nullptr;
    int ends = 0;
};

// Each test its own manager.
class AlertUIManager : public ::testing::Test {
protected:
    // One application for the process, kept to its end (its font caches with it).
    void SetUp() override
    {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("alertcore_ui_tests"), nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
    }
    void TearDown() override { UIManager::DeleteInstance(); }
};

// Calls a page method by name with texts (strings) and integers, in script order.
HRESULT call(Alert::Dispatch& d, const wchar_t* name, std::vector<VARIANT> args, std::wstring& text)
{
    DISPID id = DISPID_UNKNOWN;
    const wchar_t* names[] = {name};
    HRESULT hr = d.GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (hr != S_OK)
        return hr;
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    VARIANT result;
    EXCEPINFO exception;
    UINT argError = 0;
    hr = d.Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &exception, &argError);
    text = result.vt == VT_BSTR ? result.bstrVal.str() : L"<none>";
    return hr;
}

} // namespace

TEST_F(AlertUIManager, EventsGoToTheScreenBeforeTheFirstPointAndOemQueriesAreAnswered)
{
    UIManager* ui = UIManager::Instance();
    Echo echo;
    ui->RegisterLogicClass(L"AlertListLogicClass", &echo);
    ui->RegisterLogicClass(L"plain", &echo);
    ui->Initialize();
    std::vector<wchar_t> out(1024, 0);
    struct Case {
        const wchar_t* control;
        const wchar_t* data;
        int answer;
        const wchar_t* text;
    } cases[] = {
        {L"ALERTLISTLOGICCLASS.button.x", L"d", 5, L"ALERTLISTLOGICCLASS.button.x|e|d"},
        {L"alertlistlogicclass", L"d", 5, L"alertlistlogicclass|e|d"},
        {L"Plain", L"d", 5, L"Plain|e|d"},
        {L"plainer.x", L"d", 0, L""},
        {L"", L"d", 0, L""},
    };
    for (const Case& c : cases) {
        out[0] = 0;
        EXPECT_EQ(ui->onExternalEvent(c.control, L"e", c.data, out.data()), c.answer) << c.control;
        EXPECT_EQ(std::wstring(out.data()), c.text) << c.control;
    }
    std::wstring oemValue, makerValue;
    COEMManager oem;
    oem.Initialize();
    oem.getPropertyValue(enAgentCategoryManufacturer, L"calder.properties.default_name", makerValue);
    const struct {
        const wchar_t* key;
        const wchar_t* data;
        std::wstring expected;
    } queries[] = {
        {L"oem.properties.product_code", L"oem", L"CLDRWEX"},
        {L"calder.properties.default_name", L"calder", makerValue},
        {L"oem.properties.no_such_key", L"oem", L""},
        {L"no.such.key", L"x", L""},
    };
    for (const auto& q : queries) {
        put(out.data(), L"stale");
        EXPECT_EQ(ui->onExternalEvent(L"oemframework.getproperty", q.key, q.data, out.data()), 1) << q.key;
        EXPECT_EQ(std::wstring(out.data()), q.expected) << q.key;
    }
    // An OEM query is recognised only as the whole control id, as written.
    EXPECT_EQ(ui->onExternalEvent(L"OEMFramework.GetProperty", L"k", L"oem", out.data()), 0);

    wchar_t page[260] = {};
    EXPECT_EQ(ui->initializeScreen(L"PLAIN", page), 7);
    EXPECT_EQ(std::wstring(page), L"page-of-PLAIN");
    EXPECT_EQ(ui->initializeScreen(L"nobody", page), 0);
    EXPECT_TRUE(ui->OnShown(L"t", out.data(), L"plain.ctl"));
    EXPECT_EQ(std::wstring(out.data()), L"shown:t");
    EXPECT_TRUE(ui->OnHidden(L"t", out.data(), L"PLAIN"));
    EXPECT_EQ(std::wstring(out.data()), L"hidden:t");
    EXPECT_FALSE(ui->OnShown(L"t", out.data(), L"nobody.ctl"));
    EXPECT_EQ(ui->callJavaScript(L"f", nullptr, nullptr, L"Main"), 0);
    EXPECT_EQ(ui->callJavaScript(L"f", nullptr, nullptr, L"nobody"), 0);
    EXPECT_EQ(ui->SendMessageToScreen(L"nobody", CQVRPopupDlg::kCancel, 0, 0), 0);
    EXPECT_FALSE(ui->EndDialog(L"t", L"nobody"));
    EXPECT_EQ(ui->NaviageToUrl(L"x.html"), 0);
    ui->UnRegisterLogicClass(L"PLAIN");
    EXPECT_EQ(ui->onExternalEvent(L"plain", L"e", L"d", out.data()), 0);
}

TEST_F(AlertUIManager, AlertListLogicIsInitialisedAndEndedWithTheManager)
{
    auto logic = std::make_shared<Echo>();
    UIManager* ui = UIManager::Instance();
    ui->SetAlertListLogic(logic);
    EXPECT_EQ(ui->Initialize(), 1);
    EXPECT_EQ(logic->manager_, ui);
    EXPECT_EQ(ui->UnInitialize(), 1);
    EXPECT_EQ(logic->ends, 1);
    EXPECT_EQ(logic.use_count(), 1);
}

TEST_F(AlertUIManager, AlertListVisibilityEndDialogAndPopupMessages)
{
    UIManager* ui = UIManager::Instance();
    Echo echo;
    ui->RegisterLogicClass(L"AlertListLogicClass", &echo);
    wchar_t visible[16] = {};
    ui->IsAlertListVisible(visible);
    EXPECT_EQ(std::wstring(visible), L"false");

    std::vector<wchar_t> out(1024, 0);
    EXPECT_EQ(ui->ShowModelessDlg(L"<dlgdata><screenid>AlertListLogicClass</screenid><display>false</display>"
                                  L"</dlgdata>",
                                  out.data()),
              1);
    CQVRPopupDlg* list = ui->ModelessPopup();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->PageAddress(), L"page-of-AlertListLogicClass");
    EXPECT_EQ(list->ViewName(), QStringLiteral("popup:AlertListLogicClass"));
    ui->IsAlertListVisible(visible);
    EXPECT_EQ(std::wstring(visible), L"false");
    ui->ShowModelessDlg(L"", out.data());
    EXPECT_EQ(ui->ModelessPopup(), list);
    ui->IsAlertListVisible(visible);
    EXPECT_EQ(std::wstring(visible), L"true");

    // Without an alert-list thread a cancel hides the list; texts of EndDialog are appended.
    EXPECT_TRUE(ui->EndDialog(L"first ", L"alertlistlogicclass"));
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(list->Ended());
    ui->SendMessageToScreen(L"AlertListLogicClass", CQVRPopupDlg::kBringToFront, 0, 0);
    EXPECT_TRUE(list->isVisible());
    int cancels = 0;
    list->SetCancelHandler([&cancels] { ++cancels; });
    ui->EndDialog(L"second", L"AlertListLogicClass");
    EXPECT_EQ(ui->SendMessageToScreen(L"AlertListLogicClass", CQVRPopupDlg::kCancel, 0, 0), 0);
    EXPECT_EQ(cancels, 2);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->ReturnText(), L"first second");
    ui->ShowModelessDlg(L"", out.data());
    EXPECT_EQ(std::wstring(out.data()), L"first second");

    ui->DestroyModelessPopup();
    ui->IsAlertListVisible(visible);
    EXPECT_EQ(std::wstring(visible), L"false");
    EXPECT_FALSE(ui->EndDialog(L"t", L"AlertListLogicClass"));
}

TEST_F(AlertUIManager, PopupSitsBottomRightAndTakesThePagesSizeAndTitle)
{
    CQVRPopupDlg popup(L"sized");
    popup.Open();
    const QRect desk = QGuiApplication::primaryScreen()->geometry();
    QRect frame = popup.frameGeometry();
    EXPECT_EQ(frame.right() + 1, desk.right() + 1 - 2);
    EXPECT_EQ(frame.bottom() + 1, desk.bottom() + 1 - 50);
    const QRect before = popup.geometry();
    popup.OnDocumentComplete(L"^[oem.properties.name]^", 300, 200);
    EXPECT_EQ(popup.geometry().size(), QSize(300, 200));
    EXPECT_EQ(popup.geometry().bottomRight(), before.bottomRight());
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("Calder"));
    popup.OnDocumentComplete(L"Plain title", 0, 0);
    EXPECT_EQ(popup.geometry().size(), QSize(320, 240));
    EXPECT_EQ(popup.geometry().bottomRight(), before.bottomRight());
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("Plain title"));
    // A popup registers under its screen until it goes; another one under the name replaces it.
    {
        CQVRPopupDlg second(L"SIZED");
        EXPECT_EQ(UIManager::Instance()->SendMessageToScreen(L"sized", CQVRPopupDlg::kBringToFront, 0, 0), 0);
        EXPECT_TRUE(second.isVisible());
    }
    EXPECT_FALSE(UIManager::Instance()->EndDialog(L"x", L"sized"));
}

TEST_F(AlertUIManager, PageObjectMethodsCountsAndTypes)
{
    UIManager* ui = UIManager::Instance();
    Echo echo;
    ui->RegisterLogicClass(L"AlertListLogicClass", &echo);
    Alert::Dispatch& d = *ui->GetDispatch();

    const wchar_t* names[] = {L"onevent",         L"ONEVENT",     L"ｏｎｅｖｅｎｔ",
                              L"AllowNavigation", L"EvaluateReq", L"GetLocalizedStringWithTags"};
    DISPID ids[6];
    EXPECT_EQ(d.GetIDsOfNames(IID_NULL, names, 6, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(ids[2], 2);
    EXPECT_EQ(ids[3], DISPID_UNKNOWN);
    EXPECT_EQ(ids[4], 5);
    EXPECT_EQ(ids[5], 6);

    std::wstring text;
    struct Case {
        const wchar_t* method;
        std::vector<VARIANT> args;
        HRESULT hr;
        std::wstring text;
    } cases[] = {
        {L"OnEvent",
         {VARIANT(L"alertlistlogicclass"), VARIANT(L"e"), VARIANT(L"d")},
         S_OK,
         L"alertlistlogicclass|e|d"},
        {L"OnEvent", {VARIANT(L"AlertListLogicClass.button"), VARIANT(L"e"), VARIANT(L"d")}, S_OK, L""},
        {L"OnEvent", {VARIANT(L"AlertListLogicClass"), VARIANT(L"e")}, DISP_E_BADPARAMCOUNT, L""},
        {L"OnEvent", {VARIANT(L"AlertListLogicClass"), VARIANT(L"e"), VARIANT(LONG(4))}, S_OK, L""},
        {L"EvaluateReq", {VARIANT(L"x")}, DISP_E_MEMBERNOTFOUND, L""},
        {L"EvaluateReq", {}, DISP_E_MEMBERNOTFOUND, L""},
        {L"OnShown", {VARIANT(L"alertlistlogicclass.x"), VARIANT(L"t")}, S_OK, L"shown:t"},
        {L"OnHidden", {VARIANT(L"alertlistlogicclass"), VARIANT(L"t")}, S_OK, L"hidden:t"},
        {L"GetLocalizedString", {VARIANT(L"Hello")}, S_OK, L"Hello"},
        {L"GetLocalizedStringWithTags",
         {VARIANT(L"Hi ^[name]^"), VARIANT(L"^[name]^"), VARIANT(L"^[Ann]^")},
         S_OK,
         L"Hi Ann"},
        {L"EndDialog", {VARIANT(L"nobody"), VARIANT(L"t"), VARIANT(L"0")}, S_OK, L""},
    };
    for (Case& c : cases) {
        EXPECT_EQ(call(d, c.method, c.args, text), c.hr) << plat::toUtf8(c.method);
        EXPECT_EQ(text, c.text) << plat::toUtf8(c.method);
    }
    // Results are cut at 1023 characters.
    std::wstring data(3000, L'x');
    EXPECT_EQ(call(d, L"OnEvent", {VARIANT(L"AlertListLogicClass"), VARIANT(L"e"), VARIANT(data)}, text),
              S_OK);
    EXPECT_EQ(text.size(), 1023u);
}

TEST_F(AlertUIManager, ARightToLeftStartReplacesThePagesOnceAndKeepsWrittenFiles)
{
    AlertConfigHome config(section("UI", "<appdata/>"));
    fs::path program = qvrtest::currentHome().root() / "alertprogram";
    fs::create_directories(program / "HTML Layouts");
    fs::create_directories(program / "HTML Layouts_RTL/images");
    std::ofstream(program / "HTML Layouts/AlertList.xml") << "ltr";
    std::ofstream(program / "HTML Layouts_RTL/AlertList.xml") << "rtl";
    std::ofstream(program / "HTML Layouts_RTL/images/a.png") << "png";
    UIManager* ui = UIManager::Instance();
    ui->SetProgramFolder(program);
    const fs::path pages = ui->PageFolderPath();
    // Reads a file of the page folder.
    auto read = [&pages](const char* name) {
        std::ifstream in(pages / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The stored layout choice.
    auto stored = [] {
        std::wstring entry, name;
        Alert::UIConfigMgr::Instance()->GetConfigData1(L"UI", L"ScriptUpdater", entry);
        MsXmlWrapper(entry, false).SelectAttribute(L"//ScriptUpdater/scriptfolder", L"name", name);
        return name;
    };

    ui->InstallPages(false);
    EXPECT_EQ(read("AlertList.xml"), "ltr");
    EXPECT_EQ(stored(), L"HTML Layouts");
    std::ofstream(pages / "credentials.xml") << "written";

    ui->InstallPages(true);
    EXPECT_EQ(read("AlertList.xml"), "rtl");
    EXPECT_EQ(read("images/a.png"), "png");
    EXPECT_EQ(read("credentials.xml"), "written");
    EXPECT_EQ(stored(), L"HTML Layouts_RTL");

    // The same choice again copies nothing, even over a changed page.
    std::ofstream(pages / "AlertList.xml") << "changed";
    ui->InstallPages(true);
    EXPECT_EQ(read("AlertList.xml"), "changed");
}
