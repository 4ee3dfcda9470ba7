// What the UI manager needs of a page view: script calls into the page, navigation and its size.
// The views behind it (the program's web views, or a test's fake) register with the UI manager.
#pragma once

#include <cstdint>
#include <string>

#include "plat/variant.h"

class IHtmlView {
public:
    virtual ~IHtmlView() = default;

    // How a script call into the page ended.
    enum class ScriptCall { NoDocument, NoScript, UnknownMethod, Failed, Done };
    // Calls the page's script function with the arguments (in automation's reverse order).
    virtual ScriptCall CallScript(const std::wstring& method, DISPPARAMS* params, VARIANT* result) = 0;
    // Navigates the view to the address.
    virtual void Navigate(const std::wstring& url) = 0;
    // The view's client size.
    virtual void GetClientSize(int& width, int& height) = 0;
    // Invalidates and repaints the view.
    virtual void Repaint() = 0;
};

// An open popup screen: its page view, the text it hands back, and its end.
class IPopupView : public IHtmlView {
public:
    // Appends a text to what the popup returns.
    virtual void AppendReturnText(const std::wstring& text) = 0;
    // Ends the popup's dialog with the code.
    virtual void EndDialog(int code) = 0;
    // Sends the popup's window a message; its answer.
    virtual long SendMessageToWindow(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};
