#include "alertcore/Dispatch.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "alertcore/IAlert.h"
#include "alertbase/Localize.h"
#include "alertcore/UIManager.h"
#include "plat/text.h"

namespace Alert {

namespace {

// The seven methods, matched by folded name.
constexpr PageObject::Method kMethods[] = {
    {L"onshown", 0},
    {L"onhidden", 1},
    {L"onevent", 2},
    {L"getlocalizedstring", 3},
    {L"enddialog", 4},
    {L"evaluatereq", 5},
    {L"getlocalizedstringwithtags", 6},
};
// EvaluateReq (5) is not provided: it answers as an unknown member whatever its count.
constexpr UINT kArgCounts[] = {2, 2, 3, 1, 3, 0, 3};
constexpr DISPID kEvaluateReq = 5;
constexpr DISPID kMethodCount = 7;

} // namespace

// A page object; the sink takes the events of an alert window.
Dispatch::Dispatch(IAlert* sink) : sink_(sink) {}

// Every name looked up without regard to case or width.
HRESULT Dispatch::GetIDsOfNames(REFIID riid, const wchar_t** names, UINT count, LCID locale, DISPID* ids)
{
    (void)riid;
    (void)locale;
    return FindNames(kMethods, std::size(kMethods), names, count, ids);
}

// Checks the count, runs the method and hands the buffer's text back; only method calls act.
HRESULT Dispatch::Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* exception, UINT* argError)
{
    (void)riid;
    (void)locale;
    (void)exception;
    (void)argError;
    if ((flags & DISPATCH_METHOD) == 0) {
        if (result != nullptr)
            *result = VARIANT(std::wstring());
        return S_OK;
    }
    if (member == kEvaluateReq)
        member = DISPID_UNKNOWN;
    return InvokeMethod(member, params, result, kArgCounts, kMethodCount, kResultChars,
                        [this](DISPID m, const VARIANT* const* args, wchar_t* out) { Call(m, args, out); });
}

// One method on its arguments in script order.
void Dispatch::Call(DISPID member, const VARIANT* const* a, wchar_t* result)
{
    UIManager* manager = UIManager::Instance();
    switch (member) {
    case 0:
    case 1:
        if (IsText(a[0]) && IsText(a[1])) {
            if (member == 0)
                manager->OnShown(TextOf(a[1]).c_str(), result, TextOf(a[0]).c_str());
            else
                manager->OnHidden(TextOf(a[1]).c_str(), result, TextOf(a[0]).c_str());
        }
        break;
    case 2:
        if (IsText(a[0]) && IsText(a[1]) && IsText(a[2])) {
            const std::wstring control = plat::toLowerAscii(TextOf(a[0]));
            if (control == L"alertlistlogicclass" || control == L"oemframework.getproperty")
                manager->onExternalEvent(TextOf(a[0]).c_str(), TextOf(a[1]).c_str(), TextOf(a[2]).c_str(),
                                         result);
            else if (sink_ != nullptr)
                sink_->onExternalEvent(TextOf(a[0]).c_str(), TextOf(a[1]).c_str(), TextOf(a[2]).c_str(),
                                       result);
        }
        break;
    case 3:
        if (IsText(a[0])) {
            std::wstring out;
            if (Localize* localize = manager->GetLocalizeManager()) {
                localize->GetLocalizedString(TextOf(a[0]), out);
                PutResult(result, kResultChars, out);
            }
        }
        break;
    case 4:
        if (IsText(a[0]) && IsText(a[1]) && IsInt(a[2]))
            manager->EndDialog(TextOf(a[1]).c_str(), TextOf(a[0]).c_str());
        break;
    case 6:
        if (IsText(a[0]) && IsText(a[1]) && IsText(a[2]) && !a[0]->bstrVal.isNull()) {
            std::wstring out;
            if (Localize* localize = manager->GetLocalizeManager()) {
                localize->GetLocalizedStringWithTags(TextOf(a[0]), TextOf(a[1]), TextOf(a[2]), out);
                PutResult(result, kResultChars, out);
            }
        }
        break;
    default:
        break;
    }
}

} // namespace Alert
