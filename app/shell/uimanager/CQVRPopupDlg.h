// The HTML popup dialog: a screen shown modally. While it is built it asks the screen's logic class
// for its page and, when given one, files itself with the UI manager under its screen id until it
// is destroyed. The page view itself comes from the concrete popup (a web view, or a test's fake).
#pragma once

#include <string>

#include "HtmlView.h"

class UIManager;

// What a popup is opened with.
struct CQVRPopupArgs {
    std::wstring screenId;
    void* owner = nullptr;
    std::wstring data;
    bool localizeTitle = true;
    std::wstring dialogXml;
    bool closeAllowed = false;
};

class CQVRPopupDlg : public IPopupView {
public:
    static constexpr int IDD = 349;
    static constexpr std::size_t kPageChars = 1024;
    using Args = CQVRPopupArgs;

    CQVRPopupDlg(UIManager& manager, Args args);
    ~CQVRPopupDlg() override;
    CQVRPopupDlg(const CQVRPopupDlg&) = delete;
    CQVRPopupDlg& operator=(const CQVRPopupDlg&) = delete;

    // Whether the logic class gave a page, so the popup can be shown.
    bool IsCreated() const { return created_; }
    // The page the logic class gave.
    const std::wstring& Page() const { return page_; }
    const Args& Arguments() const { return args_; }
    // Runs the popup modally; its end code.
    virtual int DoModal() = 0;
    // Appends the return text to `out`.
    void GetReturnText(std::wstring& out) const { out += returnText_; }
    // A close request from the window: true (cancel) only when closing was allowed.
    bool OnClose() const { return args_.closeAllowed; }

    // IPopupView.
    void AppendReturnText(const std::wstring& text) override { returnText_ += text; }

private:
    UIManager& manager_;
    Args args_;
    bool created_ = false;
    std::wstring page_;
    std::wstring returnText_;
};
