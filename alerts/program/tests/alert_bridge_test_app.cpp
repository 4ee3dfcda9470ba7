// The program the alert popup's browser test drives: the bridge on the test pages, the alert
// program's UI manager with a test logic class under the alert list's screen, and the alert list's
// popup on "popup:AlertListLogicClass".
#include <QApplication>
#include <QTimer>
#include <cwchar>

#include "ViewHost.h"
#include "alertcore/CQVRPopupDlg.h"
#include "alertbase/ILogicClass.h"
#include "alertcore/UIManager.h"
#include "qvrtest/stdinlines.h"

namespace {

// Copies a text into a result of 1024 characters.
void put(wchar_t* out, const std::wstring& text)
{
    std::size_t n = std::min<std::size_t>(text.size(), 1023);
    std::wmemcpy(out, text.data(), n);
    out[n] = 0;
}

// The alert list's test logic: "window" tells the popup's size, title, visibility and return
// text; "call" calls the page's pageEcho; anything else echoes.
class TestListLogic : public Alert::ILogicClass {
public:
    // The popup's page.
    int initializeScreen(const wchar_t*, wchar_t* page) override
    {
        std::wcscpy(page, L"alertlist.html");
        return 1;
    }
    // Nothing to keep.
    int Initialize(Alert::IUIManager*) override { return 1; }
    // Nothing to release.
    int UnInitialize() override { return 1; }
    // Echoes.
    int OnShown(const wchar_t* text, wchar_t* result) override
    {
        put(result, std::wstring(L"shown:") + text);
        return 1;
    }
    // Nothing to do.
    int OnHidden(const wchar_t*, wchar_t*) override { return 1; }
    // See the class comment.
    int OnEvent(const wchar_t* control, const wchar_t* event, const wchar_t* data, wchar_t* result) override
    {
        Alert::UIManager* ui = Alert::UIManager::Instance();
        const std::wstring what = event;
        if (what == L"window") {
            Alert::CQVRPopupDlg* list = ui->ModelessPopup();
            wchar_t visible[8] = {};
            ui->IsAlertListVisible(visible);
            const QRect g = list->geometry();
            put(result, std::to_wstring(g.width()) + L"x" + std::to_wstring(g.height()) + L"|" +
                            list->windowTitle().toStdWString() + L"|" + visible + L"|" + list->ReturnText());
            return 1;
        }
        if (what == L"call") {
            VARIANT args[] = {VARIANT(std::wstring(data))};
            DISPPARAMS params{args, nullptr, 1, 0};
            VARIANT answer;
            int ok = ui->callJavaScript(L"pageEcho", &params, &answer, L"alertlistlogicclass");
            put(result, std::to_wstring(ok) + L"|" + (answer.vt == VT_BSTR ? answer.bstrVal.str() : L""));
            return 1;
        }
        put(result, std::wstring(control) + L"|" + what + L"|" + data);
        return 1;
    }
};

} // namespace

// Runs until the test closes stdin or two minutes pass.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const char* pages = std::getenv("QVR_BRIDGE_PAGES");
    if (pages == nullptr || !ViewHost::Instance()->Start(pages, {}))
        return 2;
    Alert::UIManager* ui = Alert::UIManager::Instance();
    TestListLogic logic;
    ui->RegisterLogicClass(Alert::UIManager::kAlertListScreen, &logic);
    wchar_t result[1024] = {};
    ui->ShowModelessDlg(L"<dlgdata><screenid>AlertListLogicClass</screenid></dlgdata>", result);
    auto input = qvrtest::onStdinLines(app, [](const std::string&) {});
    QTimer::singleShot(qvrtest::browserTestMs(120000), &app, &QApplication::quit);
    int rc = app.exec();
    ui->DestroyModelessPopup();
    ui->UnRegisterLogicClass(Alert::UIManager::kAlertListScreen);
    ViewHost::DestroyInstance();
    Alert::UIManager::DeleteInstance();
    return rc;
}
