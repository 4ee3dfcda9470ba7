// An alert program screen in a window of its own: the page of the screen's logic class on the
// bridge view "popup:<screen id>", in the bottom-right corner of the screen, sized and titled by
// its page. A cancel (Esc, the close box, messages 1025 and 1035) goes to the cancel handler (the
// alert list thread's end); without one the window is hidden.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "alertpage/PagePopup.h"

namespace Alert {

class CQVRPopupDlg : public PagePopup {
public:
    // Appends the text lParam points at to the return text, then cancels.
    static constexpr unsigned kAppendAndCancel = 0x401;
    // Brings the window to the front.
    static constexpr unsigned kBringToFront = 0x40A;
    static constexpr unsigned kCancel = 0x40B;
    // The gaps to the screen's right and bottom edges.
    static constexpr int kRightGap = 2;
    static constexpr int kBottomGap = 50;

    // Asks the screen's logic class for its page and registers with the UI manager.
    explicit CQVRPopupDlg(std::wstring screenId, QWidget* parent = nullptr);
    // Leaves the UI manager.
    ~CQVRPopupDlg() override;

    // Places, shows and loads the window (the page loads once).
    void Open();
    // Messages 1025, 1034 and 1035; each answers 0.
    long SendMessageToWindow(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // Traces and hands the cancel to its handler.
    void OnCancel();
    void SetCancelHandler(std::function<void()> handler) { cancel_ = std::move(handler); }
    // Whether a cancel came while no handler was set.
    bool Ended() const { return ended_; }

protected:
    void Cancelled() override { OnCancel(); }

private:
    // The window's right edge 2 px and its bottom 50 px inside the screen's.
    void Place();

    bool loaded_ = false;
    bool ended_ = false;
    std::function<void()> cancel_;
};

} // namespace Alert
