// The program the browser test drives: the bridge on a page folder, the UI manager's page object on
// "main", a logic class "testscreen" that answers the test page, and its popup "testpopup".
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "BridgePopupPage.h"
#include "UIManager.h"
#include "ViewHost.h"
#include "bridge/BridgeServer.h"
#include "bridge/BridgeView.h"
#include "qvrtest/stdinlines.h"
#include "uimanager/Dispatch.h"
#include "uimanager/ILogicClass.h"

namespace {

// Copies a text into a page-event result.
void put(wchar_t* result, const std::wstring& text)
{
    std::wstring cut = text.substr(0, 1023);
    std::copy(cut.begin(), cut.end(), result);
    result[cut.size()] = 0;
}

// The name of an automation type as the test reads it.
std::wstring typeName(const VARIANT& v)
{
    switch (v.vt) {
    case VT_BSTR:
        return L"text:" + v.bstrVal.str();
    case VT_I4:
        return L"int:" + std::to_wstring(v.lVal);
    default:
        return L"other:" + std::to_wstring(v.vt);
    }
}

// The test screen's logic.
class TestLogic : public ILogicClass {
public:
    // Keeps the manager.
    int initLogicClass(IUIManager* manager) override
    {
        manager_ = manager;
        return 1;
    }
    // The popup's page.
    int initialize(const wchar_t*, wchar_t* page) override
    {
        put(page, L"popup.html");
        return 1;
    }
    // Nothing to release.
    int unInitLogicClass() override { return 1; }
    // Answers with what the page sent.
    int OnShow(const wchar_t* data, wchar_t* result) override
    {
        put(result, L"shown:" + std::wstring(data));
        return 1;
    }
    // Nothing to do.
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    // "testscreen.roundtrip" calls the page back; "testscreen.appcmd" tells the last "app:" link.
    int OnEvent(const wchar_t* control, const wchar_t* event, const wchar_t* data, wchar_t* result) override
    {
        std::wstring id = control;
        if (id == L"testscreen.roundtrip") {
            VARIANT args[] = {VARIANT(LONG(1)), VARIANT(L"1")};
            DISPPARAMS params{args, nullptr, 2, 0};
            VARIANT first, second;
            BOOL a = manager_->callJavaScript(L"pageFirst", &params, &first, L"main");
            BOOL b = manager_->callJavaScript(L"pageSecond", &params, &second, L"main");
            BOOL c = manager_->callJavaScript(L"noSuchFunction", nullptr, nullptr, L"main");
            put(result, std::wstring(event) + L"|" + data + L"|" + std::to_wstring(a) + typeName(first) +
                            L"|" + std::to_wstring(b) + typeName(second) + L"|" + std::to_wstring(c));
            return 1;
        }
        if (id == L"testscreen.popup") {
            UIManager::Instance()->ShowDHtmlDialog(
                L"", L"<dlgdata><screenid>testpopup</screenid><data>from the caller</data></dlgdata>", result,
                false);
            return 1;
        }
        if (id == L"testscreen.appcmd") {
            put(result, lastAppCmd);
            return 1;
        }
        return 0;
    }
    std::wstring lastAppCmd;

private:
    IUIManager* manager_ = nullptr;
};

} // namespace

// Runs until the test closes stdin or two minutes pass.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The popup is the program's only window: its end must not end the program.
    app.setQuitOnLastWindowClosed(false);
    const char* pages = std::getenv("QVR_BRIDGE_PAGES");
    if (pages == nullptr)
        return 2;
    UIManager* manager = UIManager::Instance();
    TestLogic logic;
    logic.initLogicClass(manager);
    manager->RegisterLogicClass(L"testscreen", &logic);
    manager->RegisterLogicClass(L"testpopup", &logic);
    if (!ViewHost::Instance()->Start(pages, {}))
        return 1;
    BridgeServer& server = *ViewHost::Instance()->Server();
    CQVRPopupWindow::Install(
        *manager, [](const std::wstring& screenId) { return std::make_unique<BridgePopupPage>(screenId); });
    BridgeView view(server, "main");
    BridgeServer::ViewHooks hooks;
    hooks.dispatch = manager->GetDispatch();
    hooks.takeNavigation = [manager] { return manager->TakeNavigationPermission(); };
    // The main view's links: "Beep" beeps, anything else is an unexpected command (exact match).
    hooks.appCommand = [&logic](const QString& command) {
        logic.lastAppCmd =
            command == QLatin1String("Beep") ? L"beep" : L"Unexpected Command:" + command.toStdWString();
    };
    server.RegisterView("main", hooks);
    manager->RegisterHtmlView(&view);
    manager->NaviageToUrl(L"index.html");
    // The test closes stdin when it is done.
    auto input = qvrtest::onStdinLines(app, [](const std::string&) {});
    QTimer::singleShot(qvrtest::browserTestMs(120000), &app, &QApplication::quit);
    int rc = app.exec();
    manager->ForgetHtmlView(&view);
    manager->UnRegisterLogicClass(L"testscreen");
    manager->UnRegisterLogicClass(L"testpopup");
    ViewHost::DestroyInstance();
    UIManager::DestroyInstance();
    return rc;
}
