#include "uimanager/Dispatch.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "UIManager.h"

namespace {

// The methods in matching order, with their DISPIDs and argument counts.
constexpr PageObject::Method kMethods[] = {
    {L"onshown", 0},
    {L"onhidden", 1},
    {L"onevent", 2},
    {L"getlocalizedstring", 3},
    {L"getlocalizedstringwithtags", 11},
    {L"enddialog", 4},
    {L"evaluatereq", 5},
    {L"allownavigation", 6},
    {L"qvrmessagebox", 7},
    {L"qvrmessageboxlocalised", 8},
    {L"qvrmessageboxlocalisedwithtags", 9},
    {L"getwindowsize", 10},
};
constexpr UINT kArgCounts[] = {2, 2, 3, 1, 3, 1, 0, 2, 2, 4, 0, 3};
constexpr DISPID kLastId = 11;

} // namespace

// A page object of the UI manager.
Dispatch::Dispatch(UIManager& manager) : manager_(manager) {}

// A page object of one view, granting that view's navigation.
Dispatch::Dispatch(UIManager& manager, std::function<void()> allowNavigation)
    : manager_(manager), allowNavigation_(std::move(allowNavigation))
{
}

// Resolves every name; an unknown one gets -1 and the call DISP_E_UNKNOWNNAME.
HRESULT Dispatch::GetIDsOfNames(REFIID riid, const wchar_t** names, UINT count, LCID locale, DISPID* ids)
{
    (void)riid;
    (void)locale;
    return FindNames(kMethods, std::size(kMethods), names, count, ids);
}

// Checks the count, runs the method and hands its text back as a new BSTR.
HRESULT Dispatch::Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* exception, UINT* argError)
{
    (void)riid;
    (void)locale;
    (void)exception;
    (void)argError;
    if ((flags & DISPATCH_METHOD) == 0)
        member = -1;
    return InvokeMethod(member, params, result, kArgCounts, kLastId + 1, kResultChars,
                        [this](DISPID m, const VARIANT* const* args, wchar_t* out) { Call(m, args, out); });
}

// Runs one method; a wrong argument type leaves the result empty.
void Dispatch::Call(DISPID member, const VARIANT* const* a, wchar_t* result)
{
    switch (member) {
    case 0:
    case 1:
        if (IsText(a[0]) && IsText(a[1])) {
            if (member == 0)
                manager_.OnShown(TextOf(a[0]).c_str(), TextOf(a[1]).c_str(), result);
            else
                manager_.OnHidden(TextOf(a[0]).c_str(), TextOf(a[1]).c_str(), result);
        }
        break;
    case 2:
        if (IsText(a[0]) && IsText(a[1]) && IsText(a[2]))
            manager_.onExternalEvent(TextOf(a[0]).c_str(), TextOf(a[1]).c_str(), TextOf(a[2]).c_str(),
                                     result);
        break;
    case 3:
        if (IsText(a[0]))
            PutResult(result, kResultChars, manager_.LocalizedString(TextOf(a[0])));
        break;
    case 11:
        if (IsText(a[0]) && IsText(a[1]) && IsText(a[2]))
            PutResult(result, kResultChars,
                      manager_.LocalizedStringWithTags(TextOf(a[0]), TextOf(a[1]), TextOf(a[2])));
        break;
    case 4:
        if (IsText(a[0]) && IsText(a[1]) && IsInt(a[2]))
            manager_.EndDialog(TextOf(a[0]).c_str(), TextOf(a[1]).c_str(), static_cast<int>(a[2]->lVal));
        break;
    case 5:
        if (IsText(a[0]))
            manager_.EvaluateReq(TextOf(a[0]).c_str(), result);
        break;
    case 6:
        if (allowNavigation_)
            allowNavigation_();
        else
            manager_.AllowNavigation(1);
        break;
    case 7:
    case 8:
        if (IsText(a[0]) && IsInt(a[1])) {
            unsigned type = static_cast<unsigned>(a[1]->lVal);
            int answer = member == 7 ? manager_.ShowMessageBox(TextOf(a[0]), type, nullptr)
                                     : manager_.ShowMessageBoxLocalised(TextOf(a[0]).c_str(), type, nullptr);
            PutResult(result, kResultChars, std::to_wstring(answer));
        }
        break;
    case 9:
        if (IsText(a[0]) && IsInt(a[1])) {
            std::wstring names = IsText(a[2]) ? TextOf(a[2]) : std::wstring();
            std::wstring values = IsText(a[3]) ? TextOf(a[3]) : std::wstring();
            int answer =
                manager_.ShowMessageBoxLocalisedWithTags(TextOf(a[0]).c_str(), names.c_str(), values.c_str(),
                                                         static_cast<unsigned>(a[1]->lVal), nullptr);
            PutResult(result, kResultChars, std::to_wstring(answer));
        }
        break;
    case 10:
        PutResult(result, kResultChars, manager_.GetWindowSize());
        break;
    default:
        break;
    }
}
