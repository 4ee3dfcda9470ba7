// The HTML popup as a modal window: the screen's page fills it, the page's inline body size and
// title size and name it once the page has loaded, and the page's OnPopupLoad gets the caller's
// data. The page ends it through the UI manager's EndDialog; with the no-close flag Enter and
// Escape do nothing and there is no close box, while a close request still ends it with Cancel.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "CQVRPopupDlg.h"

// The page inside a popup window: a web view on the bridge in the program, a fake in tests.
class PopupPage {
public:
    virtual ~PopupPage() = default;
    // The widget that shows the page.
    virtual QWidget* Widget() = 0;
    // Shows the page; the view goes to that page only.
    virtual void Load(const std::wstring& page) = 0;
    // Calls a function of the page's script.
    virtual IHtmlView::ScriptCall CallScript(const std::wstring& method, DISPPARAMS* params,
                                             VARIANT* result) = 0;
    // Told when the page has loaded: its title, and its body's inline width and height (0 when the
    // body has none or cannot be read).
    std::function<void(const std::wstring& title, int width, int height)> loaded;
};

class CQVRPopupWindow : public QDialog, public CQVRPopupDlg {
public:
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    // The message that appends a text to the return text (lParam: a zero-terminated wide text).
    static constexpr unsigned kAppendTextMessage = 0x401;
    // The close request (WM_CLOSE).
    static constexpr unsigned kCloseMessage = 16;

    using PageFactory = std::function<std::unique_ptr<PopupPage>(const std::wstring& screenId)>;

    CQVRPopupWindow(UIManager& manager, const Args& args, const PageFactory& pages);
    ~CQVRPopupWindow() override;

    // Makes the UI manager's popups windows with pages from the factory.
    static void Install(UIManager& manager, PageFactory pages);

    // Loads the page and runs the window (or its test hook): the end code.
    int DoModal() override;
    // The page has loaded: size, caption and the page's OnPopupLoad.
    void OnDocumentComplete(const std::wstring& title, int width, int height);
    PopupPage* Page() const { return page_.get(); }

    // IHtmlView and IPopupView.
    ScriptCall CallScript(const std::wstring& method, DISPPARAMS* params, VARIANT* result) override;
    void Navigate(const std::wstring& url) override;
    void GetClientSize(int& width, int& height) override;
    void Repaint() override;
    void EndDialog(int code) override;
    long SendMessageToWindow(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

    // Enter and Escape end the popup unless the no-close flag is set.
    void accept() override;
    void reject() override;

protected:
    // A close request ends the popup with Cancel in every case.
    void closeEvent(QCloseEvent* e) override;

private:
    UIManager& manager_;
    std::unique_ptr<PopupPage> page_;
};
