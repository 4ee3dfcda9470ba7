// An alert program screen in a window of its own: the page of the screen's logic class on the
// bridge view "popup:<screen id>", in the bottom-right corner of the screen, sized and titled by
// its page. A cancel (Esc, the close box, messages 1025 and 1035) goes to the cancel handler (the
// alert list thread's end); without one the window is hidden.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "uimanager/HtmlView.h"

class CWebPane;

namespace Alert {

class CQVRPopupDlg : public QWidget {
public:
    // Appends the text lParam points at to the return text, then cancels.
    static constexpr unsigned kAppendAndCancel = 0x401;
    // Brings the window to the front.
    static constexpr unsigned kBringToFront = 0x40A;
    static constexpr unsigned kCancel = 0x40B;
    static constexpr int kDefaultWidth = 320;
    static constexpr int kDefaultHeight = 240;
    // The gaps to the screen's right and bottom edges.
    static constexpr int kRightGap = 2;
    static constexpr int kBottomGap = 50;

    // Asks the screen's logic class for its page and registers with the UI manager.
    explicit CQVRPopupDlg(std::wstring screenId, QWidget* parent = nullptr);
    // Leaves the UI manager.
    ~CQVRPopupDlg() override;

    // Places, shows and loads the window (the page loads once).
    void Open();
    // The page has loaded: the window takes its size (320 x 240 without one) keeping its
    // bottom-right corner, and its title, an OEM property when it names one, translated.
    void OnDocumentComplete(const std::wstring& title, int width, int height);
    // Messages 1025, 1034 and 1035; each answers 0.
    long SendMessageToWindow(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // Traces and hands the cancel to its handler.
    void OnCancel();
    void SetCancelHandler(std::function<void()> handler) { cancel_ = std::move(handler); }
    // Calls a function of the page.
    IHtmlView::ScriptCall CallScript(const std::wstring& method, DISPPARAMS* params, VARIANT* result);

    const std::wstring& ScreenId() const { return screenId_; }
    const std::wstring& ReturnText() const { return returnText_; }
    const std::wstring& PageAddress() const { return page_; }
    const QString& ViewName() const { return view_; }
    // Whether a cancel came while no handler was set.
    bool Ended() const { return ended_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The window's right edge 2 px and its bottom 50 px inside the screen's.
    void Place();
    // Asks the connected page for its title and size.
    void ReportLoad();

    std::wstring returnText_;
    std::wstring screenId_;
    std::wstring page_;
    QString view_;
    CWebPane* pane_ = nullptr;
    bool navigationAllowed_ = false;
    bool loaded_ = false;
    bool ended_ = false;
    std::function<void()> cancel_;
};

} // namespace Alert
