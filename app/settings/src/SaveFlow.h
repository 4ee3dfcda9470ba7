// What the device-settings and solution-settings managers share around a page's save and a failed
// read of the device's document: the page's reply tags, the outcome message, the answer to the
// screen and the read-failure message with the "noinfo" screen.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "PageText.h"
#include "UIManager.h"
#include "common/XmlText.h"
#include "localization/LocalizeText.h"
#include "plat/clock.h"
#include "uimanager/IUIManager.h"

namespace SaveFlow {

// The tags of a page's save reply, with their defaults.
struct Reply {
    std::wstring result;
    std::wstring cancel = L"FALSE";
    std::wstring display = L"TRUE";

    // The page said the save failed.
    bool Failed() const { return plat::equalsNoCaseAscii(plat::toUtf8(result), "FALSE"); }
    // The outcome message is shown.
    bool Tell() const { return display != L"FALSE" && cancel != L"TRUE"; }
    // The pages are read again after the save.
    bool Reload() const { return cancel == L"FALSE"; }
};

// Reads the reply tags from the page's answer and leaves the text of `result` in it.
inline Reply Read(wchar_t* answer)
{
    const std::wstring written = PageText::Get(answer);
    Reply r;
    std::wstring cancel, display;
    XmlText::GetTagValue(written, L"result", r.result);
    XmlText::GetTagValue(written, L"cancel", cancel);
    XmlText::GetTagValue(written, L"DisplayMsg", display);
    if (!cancel.empty())
        r.cancel = cancel;
    if (!display.empty())
        r.display = display;
    PageText::Put(answer, r.result);
    return r;
}

// The outcome message of "PAGE_SAVE" or "PAGE_DEFAULT", translated, when the reply allows it.
inline void ShowOutcome(IUIManager* ui, const std::wstring& event, int ok, const Reply& reply)
{
    if (!reply.Tell())
        return;
    const bool save = event == L"PAGE_SAVE";
    const wchar_t* text = ok != 0 ? (save ? L"Changed settings are saved to device successfully"
                                          : L"Default setting values are applied to device successfully")
                                  : (save ? L"Failed to save settings to device"
                                          : L"Failed to apply default setting to device");
    ui->ShowMessageBoxLocalised(text, ok != 0 ? 0x40 : 0x10, nullptr);
}

// The screen's answer after a save: "TRUE" or "FALSE" and how the log-in went.
inline void PutAnswer(wchar_t* answer, int ok, const Reply& reply)
{
    const bool cancelled = reply.cancel == L"TRUE" || reply.display == L"FALSE";
    PageText::Put(answer, std::wstring(ok != 0 ? L"TRUE" : L"FALSE") +
                              (cancelled ? L":Login_Canceled" : L":Login_Success"));
}

// Shows why the document could not be read (the busy mark is used up) and answers the address of
// the "noinfo" screen under the title; navigates there when asked.
inline void ReportReadFailure(IUIManager* ui, std::atomic<int>& busy, const std::wstring& title,
                              wchar_t* answer, bool navigate)
{
    std::wstring text =
        busy.exchange(0) != 0
            ? L"Printer is busy,please retry when printer is idle."
            : L"Device is not responding. Please check that it is turned on and it's connection status.";
    LocalizeText(text);
    ui->ShowMessageBox(text, 0x30, nullptr);
    std::vector<wchar_t> screen(1024, 0);
    const std::wstring preset = L"<navigateparams><title>" + title + L"</title></navigateparams>";
    std::wmemcpy(screen.data(), preset.c_str(), preset.size());
    const std::wstring target = ui->initializeScreen(L"noinfo", screen.data()) == 1
                                    ? std::wstring(screen.data())
                                    : PageText::UIScriptsPath(L"noinfo.htm");
    PageText::Put(answer, target);
    if (navigate)
        ui->NaviageToUrl(target.c_str());
}

// Splits "page.event" at its first "."; a name without one is both.
inline void SplitEvent(const wchar_t* full, std::wstring& page, std::wstring& event)
{
    const std::wstring name = full != nullptr ? full : L"";
    const std::size_t dot = name.find(L'.');
    page = dot == std::wstring::npos ? name : name.substr(0, dot);
    event = dot == std::wstring::npos ? name : name.substr(dot + 1);
}

} // namespace SaveFlow
