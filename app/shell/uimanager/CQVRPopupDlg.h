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
    // Enter and Escape do not end the popup and it has no close box.
    bool noClose = false;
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
    // Whether Enter and Escape may end the popup.
    bool MayEndByKey() const { return !args_.noClose; }

    // The page's title as the caption: an OEM placeholder "^[oem...]^" becomes the property's
    // value, then the text is translated unless the caller asked for the title as it is.
    std::wstring CaptionFor(const std::wstring& title) const;
    // The window rectangle resized around its centre to the page's wanted size; an odd difference
    // leaves it one pixel nearer its old size.
    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const Rect&) const = default;
    };
    static Rect SizeAround(const Rect& window, int wantedWidth, int wantedHeight);
    // The wanted size when the page's body gives none.
    static constexpr int kDefaultWidth = 320;
    static constexpr int kDefaultHeight = 240;
    // The longest title read.
    static constexpr std::size_t kTitleChars = 259;

    // IPopupView.
    void AppendReturnText(const std::wstring& text) override { returnText_ += text; }

private:
    UIManager& manager_;
    Args args_;
    bool created_ = false;
    std::wstring page_;
    std::wstring returnText_;
};
