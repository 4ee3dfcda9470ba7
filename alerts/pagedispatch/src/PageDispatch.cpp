#include "alertpage/PageDispatch.h"

#include <iterator>

#include "alertbase/Localize.h"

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

// Every name looked up without regard to case or width.
HRESULT PageDispatch::GetIDsOfNames(REFIID riid, const wchar_t** names, UINT count, LCID locale, DISPID* ids)
{
    (void)riid;
    (void)locale;
    return FindNames(kMethods, std::size(kMethods), names, count, ids);
}

// Checks the count, runs the method and hands the buffer's text back; only method calls act.
HRESULT PageDispatch::Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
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
void PageDispatch::Call(DISPID member, const VARIANT* const* a, wchar_t* result)
{
    switch (member) {
    case 0:
    case 1:
        if (IsText(a[0]) && IsText(a[1])) {
            if (member == 0)
                Shown(TextOf(a[0]), TextOf(a[1]), result);
            else
                Hidden(TextOf(a[0]), TextOf(a[1]), result);
        }
        break;
    case 2:
        if (IsText(a[0]) && IsText(a[1]) && IsText(a[2]))
            Event(TextOf(a[0]), TextOf(a[1]), TextOf(a[2]), result);
        break;
    case 3:
        if (IsText(a[0])) {
            std::wstring out;
            if (Localize* localize = Localizer()) {
                localize->GetLocalizedString(TextOf(a[0]), out);
                PutResult(result, kResultChars, out);
            }
        }
        break;
    case 4:
        if (IsText(a[0]) && IsText(a[1]) && IsInt(a[2]))
            EndDialog(TextOf(a[0]), TextOf(a[1]));
        break;
    case 6:
        if (IsText(a[0]) && IsText(a[1]) && IsText(a[2]) && !a[0]->bstrVal.isNull()) {
            std::wstring out;
            if (Localize* localize = Localizer()) {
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
