// The home page's function pane and main logic: the functions document, the enabled functions of
// the selected device, the page refresh of a silent device and the supplies program.
#include "home/CFunctionPane.h"
#include "home/WexHomeCodeCntrl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "AppBoxFixture.h"
#include "UIManager.h"
#include "common/FileUtil.h"
#include "devicelist/DeviceList.h"
#include "plat/path.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "qvrtest/home.h"
#include "qvrtest/pumpuntil.h"
#include "qvrtest/qtapp.h"
#include "uimanager/HtmlView.h"

namespace fs = std::filesystem;

namespace {

// Records the script calls of the main view.
class RecordingView : public IHtmlView {
public:
    ScriptCall CallScript(const std::wstring& method, DISPPARAMS*, VARIANT*) override
    {
        calls.push_back(method);
        return ScriptCall::Done;
    }
    void Navigate(const std::wstring&) override {}
    void GetClientSize(int& w, int& h) override { w = h = 0; }
    void Repaint() override {}
    std::vector<std::wstring> calls;
};

// The OEM description of the tests: labels of two direct functions and the supplies program.
void useOem()
{
    const fs::path file = qvrtest::currentHome().root() / "oem.xml";
    std::ofstream(file) << "<oem><properties><property name=\"name\" value=\"Calder\"/></properties><strings>"
                        << "<string name=\"ufname_pcscan\" value=\"Scan\" type=\"single\"/>"
                        << "<string name=\"ufname_tooltip_pcscan\" value=\"Scan to PC\" type=\"single\"/>"
                        << "<string name=\"ufname_rador\" value=\"PC Fax\" type=\"single\"/></strings>"
                        << "<paths><apppaths><properties><property name=\"ordersupplies_exe_name\" "
                        << "value=\"order.sh\"/></properties></apppaths></paths></oem>";
    UIManager::Instance()->UseOemDescription(plat::toWide(file));
}

// Sends a page event; the answer, or "<untouched>".
std::wstring send(ILogicClass& logic, const wchar_t* screen, const wchar_t* event, const wchar_t* data,
                  int* result = nullptr)
{
    std::vector<wchar_t> buffer(10240, 0);
    std::wcscpy(buffer.data(), L"<untouched>");
    const int r = logic.OnEvent(screen, event, data, buffer.data());
    if (result != nullptr)
        *result = r;
    return buffer.data();
}

PrinterInfo selectedDevice(unsigned status)
{
    PrinterInfo p;
    p.uniqueid = 9;
    p.ipaddress = L"127.0.0.5";
    p.fullmodelname = L"QVR M1";
    p.status = status;
    return p;
}

} // namespace

TEST(HomeFunctionPane, DirectThenHomeFunctionsByPlaceAndTheirStates)
{
    qvrtest::qtApp();
    using namespace appboxtest;
    Store store(builtin("ORDER_SUPPLY", "Order", "", "showinhome=\"1\"") +
                    builtin("COPY", "Copy", "", "showinhome=\"1\"") + builtin("HIDE", "Hidden"),
                "<directfunctions><function id=\"DF_SCAN\" name=\"pcscan\" icon=\"scan.png\" desc=\"Scan\"/>"
                "<function id=\"DF_FAX\" name=\"rador\" icon=\"fax.png\" desc=\"Fax\"/></directfunctions>");
    storeArrangement(arrangement(arranged("Copy", 7) + arranged("Order", 3) + arranged("Hidden", 1)));
    DeviceList::DeleteInstance();
    DeviceList* list = DeviceList::CreateInstance();
    list->InitConfig();
    list->GetDirectFunctionsActionInfo();
    useOem();
    CFunctionPane& pane = *CFunctionPane::Instance();
    pane.initLogicClass(UIManager::Instance());
    EXPECT_EQ(
        send(pane, L"FunctionPane", L"LoadFunctions", L""),
        L"<functions>"
        L"<fn id=\"DF_SCAN\" text=\"Scan^[]^Scan to PC\" name=\"Scan^[]^Scan to PC\" imgsrc=\"scan.png\" "
        L"type=\"direct\" data=\"Scan\" useradded=\"0\"/>"
        L"<fn id=\"DF_FAX\" text=\"PC Fax\" name=\"PC Fax\" imgsrc=\"fax.png\" type=\"direct\" data=\"Fax\" "
        L"useradded=\"0\"/>"
        L"<fn id=\"ORDER_SUPPLY\" name=\"Order\" text=\"Order\" "
        L"imgsrc=\"../images/bottommenu_icon_order.png\" "
        L"type=\"common\" data=\"ORDER_SUPPLY\" useradded=\"0\"/>"
        L"<fn id=\"COPY\" name=\"Copy\" text=\"Copy\" imgsrc=\"../images/COPY.bmp\" type=\"common\" "
        L"data=\"COPY\" useradded=\"0\"/></functions>");

    struct Case {
        unsigned status;
        std::uint32_t scanner, fax, rador;
        const wchar_t* answer;
    } cases[] = {
        {5, 1, 1, 1, L";DF_SCAN;DF_FAX;;;BRISKO_OFF;#"}, // pdfprint and the others not configured: empty ids
        {2, 1, 1, 0, L"DF_FAX;;;#DF_SCAN,BRISKO_OFF,"},
        {3, 0, 0, 0, L"DF_SCAN;DF_FAX;;;BRISKO_OFF;#"},
    };
    for (const Case& c : cases) {
        PrinterInfo p = selectedDevice(c.status);
        p.caps.bisscanner = c.scanner;
        p.caps.bisfax = c.fax;
        p.caps.bisrador = c.rador;
        list->AssignSelectedPrinter(p);
        EXPECT_EQ(send(pane, L"functionpane", L"enabledisable", L""), c.answer) << c.status;
    }
    // A user's program without an id on the home screen: numbered on from 5 at each build, its icon
    // in the user-added images.
    storeArrangement(
        arrangement(arranged("Copy", 7) +
                    "<function id=\"\" name=\"Tool\" desc=\"\" icon=\"tool.png\" applicationpath=\"/bin/sh\" "
                    "isuseraddedapp=\"1\" isqvrcommonapp=\"0\" isdirectlaunch=\"1\" isunremovableapp=\"0\" "
                    "position=\"2\" islocalized=\"0\" showinhome=\"1\"/>"));
    // The icon's path as the answer's markup writes it (letters past ASCII as references).
    std::string icon;
    plat::xml::appendAttributeValue(
        icon, plat::toUtf8(FileUtil::GetAllUsersFolder() + L"/CommonApps/images/tool.png"));
    const std::wstring tool = L"<fn id=\"%\" name=\"Tool\" text=\"Tool\" imgsrc=\"" + plat::fromUtf8(icon) +
                              L"\" type=\"common\" data=\"\" useradded=\"1\"/>";
    const std::wstring first = send(pane, L"functionpane", L"loadfunctions", L"");
    const std::wstring second = send(pane, L"functionpane", L"loadfunctions", L"");
    EXPECT_NE(first.find(std::wstring(tool).replace(tool.find(L'%'), 1, L"5")), std::wstring::npos)
        << plat::toUtf8(first);
    EXPECT_NE(second.find(std::wstring(tool).replace(tool.find(L'%'), 1, L"6")), std::wstring::npos);

    // Nothing to launch: nothing happens and the answer is left.
    EXPECT_EQ(send(pane, L"functionpane", L"launchfunction", L"common;;"), L"<untouched>");
    EXPECT_EQ(send(pane, L"functionpane", L"launchfunction", L"other;x;y"), L"<untouched>");
    pane.unInitLogicClass();
    CFunctionPane::DeleteInstance();
    DeviceList::DeleteInstance();
    UIManager::Instance()->UseOemDescription(L"");
}

TEST(HomeCodeControl, PageRefreshOfASilentDeviceMarksThePageDisconnected)
{
    qvrtest::qtApp();
    DeviceList::DeleteInstance();
    RecordingView view;
    UIManager* ui = UIManager::Instance();
    ui->EnterUIMode(2);
    ui->RegisterHtmlView(&view);
    QVR::UI::HOME::WexHomeCodeCntrl code;
    code.initLogicClass(ui);
    int result = -1;
    EXPECT_EQ(send(code, L"WexHomeCodeCntrl", L"PAGE_REFRESH", L"", &result), L"<untouched>"); // no device
    EXPECT_EQ(result, 0);
    DeviceList::CreateInstance()->AssignSelectedPrinter(selectedDevice(5));
    EXPECT_EQ(send(code, L"wexhomecodecntrl", L"page_refresh", L"", &result), L"true");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(view.calls, std::vector<std::wstring>{L"setDeviceDisconnected"});
    EXPECT_EQ(send(code, L"WexHomeCodeCntrl", L"GET_STATUS", L"", &result), L"<untouched>");
    wchar_t shown[32] = {};
    code.OnShow(L"", shown);
    EXPECT_STREQ(shown, L"Show Done");
    code.unInitLogicClass();
    ui->EnterUIMode(1);
    DeviceList::DeleteInstance();
}

// The device's web page handed to a desktop browser that refuses to start (as one run as root may):
// the page hears at once that the page was handed on, and the failure is told once the opener ends.
TEST(HomeCodeControl, AWebPageTheOpenerCouldNotOpenIsToldWithoutAWait)
{
    qvrtest::qtApp();
    DeviceList::DeleteInstance();
    const fs::path bin = qvrtest::currentHome().root() / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nsleep 1\nexit 3\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    UIManager* ui = UIManager::Instance();
    std::vector<std::wstring> boxes;
    ui->SetMessageBoxTestHook([&](const std::wstring& text, unsigned) {
        boxes.push_back(text);
        return 1;
    });
    QVR::UI::HOME::WexHomeCodeCntrl code;
    code.initLogicClass(ui);
    DeviceList::CreateInstance()->AssignSelectedPrinter(selectedDevice(2));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(send(code, L"WexHomeCodeCntrl", L"webpage", L""), L"true");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(qvrtest::PumpUntil([&] { return !boxes.empty(); }, 10));
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"The device's web page could not be opened."});
    ui->SetMessageBoxTestHook({});
    code.unInitLogicClass();
    ::setenv("PATH", path.c_str(), 1);
    DeviceList::DeleteInstance();
}

TEST(HomeCodeControl, OrdersSuppliesOnlyWithTheConfiguredProgram)
{
    qvrtest::qtApp();
    DeviceList::DeleteInstance();
    useOem();
    UIManager* ui = UIManager::Instance();
    const fs::path folder = qvrtest::currentHome().root() / "program";
    const fs::path out = qvrtest::currentHome().root() / "order.out";
    fs::create_directories(folder);
    for (const char* name : {"order.sh", "other.sh"}) {
        std::ofstream(folder / name) << "#!/bin/sh\necho \"$@\" > '" << out.string() << "'\n";
        ::chmod((folder / name).c_str(), 0755);
    }
    ui->SetProgramFolder(folder);
    ::setenv("HOME_TEST_PROGRAMS", folder.c_str(), 1);
    DeviceList::CreateInstance()->AssignSelectedPrinter(selectedDevice(2));
    QVR::UI::HOME::WexHomeCodeCntrl code;
    code.initLogicClass(ui);
    struct Case {
        const wchar_t* data;
        const wchar_t* answer;
    } cases[] = {{L"", L"<untouched>"},
                 {L"other.sh", L"false"},
                 {L"/bin/sh", L"false"},
                 {L"%HOME_TEST_PROGRAMS%\\order.sh", L"true"},
                 {L"order.sh", L"true"}};
    for (const Case& c : cases) {
        fs::remove(out);
        EXPECT_EQ(send(code, L"WexHomeCodeCntrl", L"OrderSupplies", c.data), c.answer)
            << plat::toUtf8(c.data);
        if (std::wstring(c.answer) == L"true") {
            std::error_code ec;
            for (int i = 0; i < 300 && (!fs::exists(out) || fs::file_size(out, ec) == 0); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::stringstream text;
            text << std::ifstream(out).rdbuf();
            EXPECT_EQ(text.str(), "/m:QVR M1 /p:127.0.0.5\n");
        } else {
            EXPECT_FALSE(fs::exists(out));
        }
    }
    // The configured program that cannot be started answers "false".
    ::chmod((folder / "order.sh").c_str(), 0644);
    EXPECT_EQ(send(code, L"WexHomeCodeCntrl", L"OrderSupplies", L"order.sh"), L"false");
    code.unInitLogicClass();
    ui->SetProgramFolder({});
    ::unsetenv("HOME_TEST_PROGRAMS");
    UIManager::Instance()->UseOemDescription(L"");
    DeviceList::DeleteInstance();
}

TEST(HomeCodeControl, SwitchToAdvancedEntersTheModeAndShowsTheFrameAtTheTab)
{
    UIManager* ui = UIManager::Instance();
    ui->EnterUIMode(2);
    QVR::UI::HOME::WexHomeCodeCntrl code;
    code.initLogicClass(ui);
    std::vector<std::wstring> shown;
    QVR::UI::HOME::WexHomeCodeCntrl::SetAdvancedSwitch(
        [&](const std::wstring& tab) { shown.push_back(tab); });
    send(code, L"WexHomeCodeCntrl", L"switchto_advanced", L"3");
    int mode = 0;
    ui->GetUIMode(&mode);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(shown, std::vector<std::wstring>{L"3"});
    // Without a frame to show, the mode still changes and nothing else happens.
    QVR::UI::HOME::WexHomeCodeCntrl::SetAdvancedSwitch(nullptr);
    ui->EnterUIMode(2);
    send(code, L"WexHomeCodeCntrl", L"switchto_advanced", L"");
    EXPECT_EQ(shown.size(), 1u);
    code.unInitLogicClass();
    ui->EnterUIMode(1);
}
