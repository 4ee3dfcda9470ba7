// The supplies program around its screen: the command line, the single-instance name, the UI
// manager's routing, the page's script object, the popup window's title, size and messages, the
// page sets and a second start that brings the first one's window forward.
#include "ordersupply/COrderSupplies_isolatedApp.h"
#include "ordersupply/CQVRPopupDlg.h"
#include "ordersupply/Dispatch.h"
#include "ordersupply/OsCmdLine.h"
#include "ordersupply/UIManager.h"

#include "PageFolder.h"
#include "SuppliesApplication.h"
#include "SuppliesTestSupport.h"

#include <OEMFramework/COEMManager.h>

#include "plat/folders.h"
#include "qvrtest/child.h"
#include "qvrtest/privatebus.h"
#include "qvrtest/pumpuntil.h"

#include <QApplication>
#include <QTimer>

using namespace supplies_test;
using namespace OrderSupply;

namespace {

// A logic class that records the events it gets.
class RecordingLogic : public Alert::ILogicClass {
public:
    int initializeScreen(const wchar_t*, wchar_t* page) override
    {
        wcscpy(page, L"page.xml");
        return 7;
    }
    int Initialize(Alert::IUIManager*) override { return 1; }
    int UnInitialize() override { return 1; }
    int OnShown(const wchar_t* text, wchar_t* result) override
    {
        shown = text;
        wcscpy(result, L"shown");
        return 1;
    }
    int OnHidden(const wchar_t*, wchar_t*) override { return 1; }
    int OnEvent(const wchar_t* control, const wchar_t* event, const wchar_t*, wchar_t* result) override
    {
        events.push_back(std::wstring(control) + L"|" + event);
        wcscpy(result, L"done");
        return 5;
    }
    std::vector<std::wstring> events;
    std::wstring shown;
};

// An OEM value.
std::wstring oemValue(const wchar_t* key)
{
    COEMManager oem;
    oem.Initialize();
    std::wstring value;
    oem.getPropertyValue(enAgentCategoryOEM, key, value);
    return value;
}

// A method call on the page's object with text (or number) arguments in script order.
HRESULT invoke(Dispatch& d, const std::vector<std::wstring>& names, std::vector<VARIANT> args,
               VARIANT& result, WORD flags = DISPATCH_METHOD)
{
    std::vector<const wchar_t*> raw;
    for (const std::wstring& n : names)
        raw.push_back(n.c_str());
    DISPID id = 0;
    d.GetIDsOfNames(IID_NULL, raw.data(), 1, 0, &id);
    std::reverse(args.begin(), args.end());
    DISPPARAMS params{};
    params.rgvarg = args.data();
    params.cArgs = static_cast<UINT>(args.size());
    return d.Invoke(id, IID_NULL, 0, flags, &params, &result, nullptr, nullptr);
}

class SuppliesProgram : public SuppliesWindows {};

} // namespace

TEST(SuppliesCommandLine, ModelAndPortChooseTheDevice)
{
    struct Case {
        std::vector<std::wstring> args;
        const wchar_t* mode;
        const wchar_t* model;
        const wchar_t* port;
    } cases[] = {
        {{}, L"Normal", L"", L""},
        {{L"/m:VELTOR X100 Series"}, L"Special", L"X100", L""},
        {{L"-m:Veltor X200 SERIES  "}, L"Special", L"X200", L""},
        {{L"/p:USB001"}, L"Special", L"", L"USB001"},
        {{L"/T=5"}, L"Normal", L"", L""},
        {{L"/m:X1", L"/p:USB001", L"/m:X2", L"/p:IP_10.0.0.5"}, L"Special", L"X2", L"IP_10.0.0.5"},
    };
    for (const Case& c : cases) {
        OsCmdLine line;
        line.Parse(c.args);
        EXPECT_EQ(line.Device().mode, c.mode);
        EXPECT_EQ(line.Device().model, c.model);
        EXPECT_EQ(line.Device().port, c.port);
    }
    EXPECT_EQ(COrderSupplies_isolatedApp::MutexName("/opt/Apps/Supplies.exe"),
              L"_opt_apps_supplies.exe_mutex");
}

TEST_F(SuppliesProgram, EventsReachTheScreensLogicClass)
{
    UIManager* ui = UIManager::Instance();
    RecordingLogic logic;
    ui->RegisterLogicClass(L"OrderSupplies", &logic);
    wchar_t reply[1024] = {};
    // The logic class by the control id's part before ".", without regard to case; it gets the id whole.
    EXPECT_EQ(ui->onExternalEvent(L"ORDERSUPPLIES.list", L"SELECT_CHANGE", L"", reply), 5);
    EXPECT_EQ(logic.events, std::vector<std::wstring>{L"ORDERSUPPLIES.list|SELECT_CHANGE"});
    EXPECT_STREQ(reply, L"done");
    EXPECT_EQ(ui->onExternalEvent(L"other.list", L"X", L"", reply), 0);
    // OEM values: "oem" asks the OEM level, anything else the manufacturer's; an unknown key is empty.
    wcscpy(reply, L"old");
    EXPECT_EQ(ui->onExternalEvent(L"oemframework.getproperty", L"oem.properties.nokey", L"oem", reply), 1);
    EXPECT_STREQ(reply, L"");
    EXPECT_EQ(ui->onExternalEvent(L"oemframework.getproperty", L"oem.properties.product_name", L"oem", reply),
              1);
    EXPECT_EQ(std::wstring(reply), oemValue(L"oem.properties.product_name"));
    EXPECT_EQ(ui->onExternalEvent(L"oemframework.getproperty", L"nokey", L"manufacturer", reply), 1);
    EXPECT_STREQ(reply, L"");
    // The page of the whole screen id; the shown text by the id's first part.
    wchar_t page[260] = {};
    EXPECT_EQ(ui->initializeScreen(L"ORDERSUPPLIES", page), 7);
    EXPECT_STREQ(page, L"page.xml");
    EXPECT_EQ(ui->initializeScreen(L"OrderSupplies.x", page), 0);
    EXPECT_TRUE(ui->OnShown(L"orderSupplies.x", L"data", reply));
    EXPECT_EQ(logic.shown, L"data");
    EXPECT_FALSE(ui->OnHidden(L"none", L"", reply));
    // No popup and no main view.
    VARIANT result;
    DISPPARAMS none{};
    EXPECT_EQ(ui->callJavaScript(L"Reload", &none, &result, L"OrderSupplies"), 0);
    EXPECT_EQ(ui->callJavaScript(L"Reload", &none, &result, L"MAIN"), 0);
    EXPECT_EQ(ui->NaviageToUrl(L"x"), 0);
    EXPECT_FALSE(ui->EndDialog(L"x", L"OrderSupplies"));
    EXPECT_EQ(ui->SendMessageToScreen(L"OrderSupplies", 1035, 0, 0), 0);
    ui->UnRegisterLogicClass(L"ORDERSUPPLIES");
    EXPECT_EQ(ui->onExternalEvent(L"OrderSupplies", L"X", L"", reply), 0);
}

TEST_F(SuppliesProgram, PageObjectMethods)
{
    UIManager* ui = UIManager::Instance();
    RecordingLogic logic;
    ui->RegisterLogicClass(L"OrderSupplies", &logic);
    Dispatch& d = *ui->GetDispatch();
    // Names in any case and width; an unknown one answers -1 and fails the call, the others resolve.
    const wchar_t* names[] = {L"ONEVENT", L"nothing", L"\xFF27\xFF45\xFF54LocalizedString", L"EvaluateReq"};
    DISPID ids[4] = {};
    EXPECT_EQ(d.GetIDsOfNames(IID_NULL, names, 4, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], -1);
    EXPECT_EQ(ids[2], 3);
    EXPECT_EQ(ids[3], 5);
    VARIANT result;
    EXPECT_EQ(invoke(d, {L"OnEvent"}, {VARIANT(std::wstring(L"OrderSupplies")), VARIANT(std::wstring(L"E"))},
                     result),
              DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(invoke(d, {L"onevent"},
                     {VARIANT(std::wstring(L"OrderSupplies")), VARIANT(std::wstring(L"E")),
                      VARIANT(std::wstring())},
                     result),
              S_OK);
    EXPECT_EQ(result.bstrVal.str(), L"done");
    EXPECT_EQ(invoke(d, {L"OnShown"}, {VARIANT(std::wstring(L"OrderSupplies")), VARIANT(std::wstring(L"s"))},
                     result),
              S_OK);
    EXPECT_EQ(result.bstrVal.str(), L"shown");
    // EndDialog with a number where the text goes does nothing and answers an empty text.
    EXPECT_EQ(
        invoke(d, {L"EndDialog"}, {VARIANT(std::wstring(L"OrderSupplies")), VARIANT(5), VARIANT(1)}, result),
        S_OK);
    EXPECT_EQ(result.bstrVal.str(), L"");
    // EvaluateReq is known but not provided, whatever its arguments.
    EXPECT_EQ(invoke(d, {L"EvaluateReq"}, {}, result), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(invoke(d, {L"EvaluateReq"}, {VARIANT(std::wstring(L"x"))}, result), DISP_E_MEMBERNOTFOUND);
    // Texts of the localizer; a property read does nothing.
    EXPECT_EQ(invoke(d, {L"GetLocalizedString"}, {VARIANT(std::wstring(L"Order supplies"))}, result), S_OK);
    EXPECT_EQ(result.bstrVal.str(), L"Order supplies");
    EXPECT_EQ(invoke(d, {L"GetLocalizedStringWithTags"},
                     {VARIANT(std::wstring(L"^[N]^ printers")), VARIANT(std::wstring(L"^[N]^")),
                      VARIANT(std::wstring(L"^[3]^"))},
                     result),
              S_OK);
    EXPECT_EQ(result.bstrVal.str(), L"3 printers");
    EXPECT_EQ(invoke(d, {L"OnEvent"}, {}, result, DISPATCH_PROPERTYGET), S_OK);
    EXPECT_TRUE(logic.events.size() == 1);
}

TEST_F(SuppliesProgram, PopupTitleSizeAndMessages)
{
    UIManager* ui = UIManager::Instance();
    RecordingLogic logic;
    ui->RegisterLogicClass(L"OrderSupplies", &logic);
    CQVRPopupDlg popup(L"OrderSupplies");
    EXPECT_EQ(popup.PageAddress(), L"page.xml");
    EXPECT_EQ(popup.ViewName(), QStringLiteral("popup:OrderSupplies"));
    const std::wstring product = oemValue(L"oem.properties.product_name");
    ASSERT_FALSE(product.empty());
    struct Case {
        const wchar_t* title;
        std::wstring caption;
    } cases[] = {
        {L"^[oem.properties.product_name]^", product},
        // The key of a title with other text around it is the one between its marks.
        {L"Supplies - ^[oem.properties.product_name]^ now", L"Supplies - " + product + L" now"},
        {L"", L""},
        {L"Plain", L"Plain"},
    };
    for (const Case& c : cases) {
        popup.OnDocumentComplete(c.title, 0, 0);
        EXPECT_EQ(popup.windowTitle().toStdWString(), c.caption) << plat::toUtf8(c.title);
    }
    // The page's size, keeping the bottom-right corner; 320 x 240 without one.
    popup.setGeometry(100, 100, 200, 200);
    popup.OnDocumentComplete(L"x", 400, 300);
    EXPECT_EQ(popup.geometry(), QRect(-100, 0, 400, 300));
    popup.OnDocumentComplete(L"x", 0, 300);
    EXPECT_EQ(popup.size(), QSize(320, 300));
    // The end request appends its text; message 1026 without a page changes nothing.
    EXPECT_EQ(popup.SendMessageToWindow(CQVRPopupDlg::kUpdateImage,
                                        reinterpret_cast<std::uintptr_t>(L"/x/IMG_DB/USB001.gif"), 0),
              0);
    EXPECT_TRUE(ui->EndDialog(L"first ", L"ORDERSUPPLIES"));
    EXPECT_TRUE(ui->EndDialog(L"second", L"OrderSupplies"));
    EXPECT_EQ(popup.ReturnText(), L"first second");
    // A modal run ends with message 1035 sent while it runs.
    QTimer::singleShot(50, [&] { ui->SendMessageToScreen(L"OrderSupplies", CQVRPopupDlg::kClose, 0, 0); });
    popup.RunModal();
    EXPECT_FALSE(popup.isVisible());
}

TEST_F(SuppliesProgram, LayoutOfTheReadingDirectionKeepsTheUsersFiles)
{
    const fs::path program = qvrtest::currentHome().root() / "program";
    writeFile(program / "HTML Layouts" / "OrderSupplies.xml", "<OrderSuplies/>");
    writeFile(program / "HTML Layouts_RTL" / "OrderSupplies.xml", "<OrderSuplies dir=\"rtl\"/>");
    const fs::path pages = UIManager::PageFolderPath();
    writeFile(pages / "cred.xml", "the user's");
    PageFolder folder(pages, program);
    ASSERT_TRUE(folder.InstallLayout(false));
    EXPECT_EQ(readFile(pages / "OrderSupplies.xml"), "<OrderSuplies/>");
    // The same choice again copies nothing.
    writeFile(pages / "OrderSupplies.xml", "changed");
    ASSERT_TRUE(folder.InstallLayout(false));
    EXPECT_EQ(readFile(pages / "OrderSupplies.xml"), "changed");
    // Right to left: the other layout, the user's file kept.
    ASSERT_TRUE(folder.InstallLayout(true));
    EXPECT_EQ(readFile(pages / "OrderSupplies.xml"), "<OrderSuplies dir=\"rtl\"/>");
    EXPECT_EQ(readFile(pages / "cred.xml"), "the user's");
    // The pages replaced are gone, none of them in the user's trash nor left beside the folder.
    EXPECT_FALSE(fs::exists(plat::userDataDir() / "Trash"));
    EXPECT_FALSE(fs::exists(fs::path(pages.string() + ".old")));
    std::wstring stored;
    Alert::UIConfigMgr::Instance()->GetConfigData1(L"UI", L"ScriptUpdater", stored);
    EXPECT_NE(stored.find(L"HTML Layouts_RTL"), std::wstring::npos);
}

// Without a runtime folder of the user's own (the variable names a link) the program says why, in its
// message box (answered on its output under the browser-test setting) and on its error output, and
// ends with 1, not as though it had run.
TEST_F(SuppliesProgram, WithoutAPrivateRuntimeFolderItSaysWhyAndFails)
{
    const fs::path root = qvrtest::currentHome().root();
    const fs::path link = root / "runtime-link";
    fs::create_directory_symlink(root / "runtime", link);
    const qvrtest::ChildResult r =
        qvrtest::runChild(QVR_SUPPLIES_PROGRAM, {},
                          {{"QT_QPA_PLATFORM", "offscreen"},
                           {"XDG_RUNTIME_DIR", link.string()},
                           {"QVR_BRIDGE_TEST_FILE", (root / "bridge-test").string()}});
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    const std::string told = "Calder.OrderSupplies cannot start: the runtime folder " + link.string();
    EXPECT_NE(r.out.find("messagebox: " + told), std::string::npos) << r.describe();
    EXPECT_NE(r.err.find(told), std::string::npos) << r.describe();
}

TEST_F(SuppliesProgram, SecondStartBringsTheFirstForward)
{
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    UIManager* ui = UIManager::Instance();
    RecordingLogic logic;
    ui->RegisterLogicClass(L"OrderSupplies", &logic);
    // The first instance: it holds the program's mutex and shows its window under the OEM title.
    plat::NamedMutex held;
    ASSERT_EQ(held.create(COrderSupplies_isolatedApp::MutexName(QVR_SUPPLIES_PROGRAM), false), ERROR_SUCCESS);
    ASSERT_EQ(held.wait(1000), plat::MutexWait::acquired);
    CQVRPopupDlg popup(L"OrderSupplies");
    popup.OnInitDialog();
    popup.OnDocumentComplete(L"^[oem.properties.ordersupplies_title]^", 0, 0);
    ASSERT_TRUE(popup.Published());
    ASSERT_FALSE(popup.isVisible());
    // The second start finds it, asks it forward and ends without a window of its own.
    qvrtest::Child second;
    ASSERT_TRUE(
        second.start(QVR_SUPPLIES_PROGRAM, {"/m:VELTOR X100 Series"}, {{"QT_QPA_PLATFORM", "offscreen"}}));
    EXPECT_TRUE(qvrtest::PumpUntil([&] { return popup.isVisible(); }, 30));
    qvrtest::ChildResult r = second.finish(30000);
    EXPECT_TRUE(r.ok()) << r.describe();
    held.release();
}
