// The program the screens' browser test drives: the bridge on the data folder's UIScripts (holding
// the shipped pages), the UI manager's page object, the three screens, and a simulated device with
// job accounting as the selected device. The page object's "screenstest" events let the test open a
// screen on the view "popup:screen" and read a page file; message boxes are written, one a line,
// to the file QVR_TEST_BOXES names.
#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "UIManager.h"
#include "bridge/BridgeServer.h"
#include "bridge/BridgeView.h"
#include "common/FileUtil.h"
#include "devicelist/DeviceList.h"
#include "devicelist/ErrorScreenLogic.h"
#include "devicelist/JobAccountingLogic.h"
#include "devicelist/LinkToProgramLogic.h"
#include "devsim/device.h"
#include "plat/text.h"
#include "qvrtest/loopback.h"
#include "qvrtest/stdinlines.h"
#include "uimanager/Dispatch.h"
#include "uimanager/ILogicClass.h"

namespace fs = std::filesystem;

namespace {

// The test's own events: "screenstest.open" (event: the screen, data: its navigation parameters)
// shows the screen on "popup:screen"; "screenstest.file" answers the page file's text.
class ScreensTest : public ILogicClass {
public:
    ScreensTest(BridgeServer& server, IUIManager* ui) : server_(server), ui_(ui) {}
    int initLogicClass(IUIManager*) override { return ui_->RegisterLogicClass(L"screenstest", this); }
    int unInitLogicClass() override { return ui_->UnRegisterLogicClass(L"screenstest"); }
    int OnShow(const wchar_t*, wchar_t*) override { return 1; }
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    int OnEvent(const wchar_t* control, const wchar_t* event, const wchar_t* data, wchar_t* result) override
    {
        const std::wstring name = control;
        std::wstring answer;
        if (name == L"screenstest.open") {
            std::vector<wchar_t> page(4096, L'\0');
            std::wcsncpy(page.data(), data, page.size() - 1);
            if (ui_->initializeScreen(event, page.data()) == 1) {
                answer = page.data();
                static_cast<UIManager*>(ui_)->AllowNavigation(1);
                server_.Navigate(QStringLiteral("popup:screen"), answer);
            }
        } else if (name == L"screenstest.file") {
            std::ifstream in(plat::toUtf8(FileUtil::GetAllUsersFolder() + L"/UIScripts/" + event));
            std::stringstream s;
            s << in.rdbuf();
            answer = plat::fromUtf8(s.str());
        }
        answer.resize(std::min<std::size_t>(answer.size(), 1000));
        std::wcscpy(result, answer.c_str());
        return 1;
    }

private:
    BridgeServer& server_;
    IUIManager* ui_;
};

} // namespace

// Runs until the test closes stdin or two minutes pass.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* shipped = std::getenv("QVR_SHIPPED_PAGES");
    const char* boxes = std::getenv("QVR_TEST_BOXES");
    if (shipped == nullptr || boxes == nullptr)
        return 2;
    UIManager* manager = UIManager::Instance();
    std::string boxFile = boxes;
    manager->SetMessageBoxTestHook([boxFile](const std::wstring& text, unsigned type) {
        std::ofstream(boxFile, std::ios::app) << type << " " << plat::toUtf8(text) << "\n";
        return UIManager::kIdOk;
    });
    const fs::path scripts = plat::toUtf8(FileUtil::GetAllUsersFolder() + L"/UIScripts");
    fs::create_directories(scripts);
    for (const char* file : {"noinformation.xslt", "linktoprogram.xslt", "linktoprogram.js",
                             "jobaccounting.xml", "jobaccounting.xslt", "jobaccounting.js", "screen.css"})
        fs::copy_file(fs::path(shipped) / file, scripts / file, fs::copy_options::overwrite_existing);

    qvrtest::LoopbackAddress address;
    devsim::Device device(devsim::parseDescription(R"(<device model="M"><jobaccounting><answer result="0xF1"/>
        <entry quota="0xFFFFFFFF" used="3"/><entry quota="50" used="5"/><entry quota="100" used="30"/>
        <group2>0 1 1 0 0 0</group2></jobaccounting></device>)",
                                                   "."),
                          devsim::Options::at(address.ip()));
    device.start();
    PrinterInfo entry;
    entry.uniqueid = 1;
    entry.ipaddress = plat::fromUtf8(address.ip());
    entry.modelname = L"QX 10";
    entry.status = 2;
    entry.isqvrsupported = 1;
    DeviceList::CreateInstance()->AssignSelectedPrinter(entry);

    BridgeServer server(scripts, {scripts});
    if (!server.Start())
        return 1;
    BridgeServer::ViewHooks hooks;
    hooks.dispatch = manager->GetDispatch();
    hooks.takeNavigation = [manager] { return manager->TakeNavigationPermission(); };
    server.RegisterView("main", hooks);
    server.RegisterView("popup:screen", hooks);
    BridgeView view(server, "main");
    manager->RegisterHtmlView(&view);
    ErrorScreenLogic::Instance()->initLogicClass(manager);
    LinkToProgramLogic::Instance()->initLogicClass(manager);
    JobAccountingLogic::Instance()->initLogicClass(manager);
    ScreensTest test(server, manager);
    test.initLogicClass(manager);
    wchar_t page[260] = {};
    if (manager->initializeScreen(L"jobaccounting", page) != 1)
        return 1;
    manager->NaviageToUrl(page);

    auto input = qvrtest::onStdinLines(app, [](const std::string&) {});
    QTimer::singleShot(qvrtest::browserTestMs(120000), &app, &QCoreApplication::quit);
    int rc = app.exec();
    test.unInitLogicClass();
    JobAccountingLogic::Instance()->unInitLogicClass();
    LinkToProgramLogic::Instance()->unInitLogicClass();
    ErrorScreenLogic::Instance()->unInitLogicClass();
    manager->ForgetHtmlView(&view);
    JobAccountingLogic::DestroyInstance();
    LinkToProgramLogic::DestroyInstance();
    ErrorScreenLogic::DestroyInstance();
    manager->SetMessageBoxTestHook(nullptr);
    UIManager::DestroyInstance();
    return rc;
}
