// The program the script-error browser test drives: the bridge on a page folder, the UI manager's
// page object on "main" and the script error log; message boxes are written, one a line, to the
// file QVR_TEST_BOXES names.
#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "LogScriptError.h"
#include "UIManager.h"
#include "bridge/BridgeServer.h"
#include "bridge/BridgeView.h"
#include "common/FileUtil.h"
#include "plat/text.h"
#include "qvrtest/stdinlines.h"
#include "uimanager/Dispatch.h"

// Runs until the test closes stdin or two minutes pass.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* pages = std::getenv("QVR_BRIDGE_PAGES");
    const char* boxes = std::getenv("QVR_TEST_BOXES");
    if (pages == nullptr || boxes == nullptr)
        return 2;
    UIManager* manager = UIManager::Instance();
    std::string boxFile = boxes;
    manager->SetMessageBoxTestHook([boxFile](const std::wstring& text, unsigned type) {
        std::ofstream(boxFile, std::ios::app) << type << " " << plat::toUtf8(text) << "\n";
        return UIManager::kIdOk;
    });
    // The user's page folder, which each error keeps a snapshot of.
    std::filesystem::path scripts = plat::toUtf8(FileUtil::GetAllUsersFolder() + L"/UIScripts");
    std::filesystem::create_directories(scripts);
    std::ofstream(scripts / "index.html") << "page";
    std::ofstream(scripts / "cred.xml") << "<QVRConfig/>";
    QVR::ScriptError::LogScriptError* log = QVR::ScriptError::LogScriptError::Instance();
    log->initLogicClass(manager);
    BridgeServer server(pages, {});
    if (!server.Start())
        return 1;
    BridgeView view(server, "main");
    BridgeServer::ViewHooks hooks;
    hooks.dispatch = manager->GetDispatch();
    hooks.takeNavigation = [manager] { return manager->TakeNavigationPermission(); };
    server.RegisterView("main", hooks);
    manager->RegisterHtmlView(&view);
    manager->NaviageToUrl(L"index.html");
    auto input = qvrtest::onStdinLines(app, [](const std::string&) {});
    QTimer::singleShot(qvrtest::browserTestMs(120000), &app, &QCoreApplication::quit);
    int rc = app.exec();
    manager->ForgetHtmlView(&view);
    log->unInitLogicClass();
    QVR::ScriptError::LogScriptError::DestroyInstance();
    manager->SetMessageBoxTestHook(nullptr);
    UIManager::DestroyInstance();
    return rc;
}
