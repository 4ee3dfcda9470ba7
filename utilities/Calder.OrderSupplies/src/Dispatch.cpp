#include "ordersupply/Dispatch.h"

#include "alertbase/Localize.h"
#include "ordersupply/UIManager.h"

namespace OrderSupply {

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
constexpr UINT kArgCounts[] = {2, 2, 3, 1, 3, 0, 3};
constexpr DISPID kEvaluateReq = 5;
constexpr DISPID kMethodCount = 7;

} // namespace

// Every name looked up without regard to case or width.
HRESULT Dispatch::GetIDsOfNames(REFIID riid, const wchar_t** names, UINT count, LCID locale, DISPID* ids)
{
    (void)riid;
    (void)locale;
    return FindNames(kMethods, std::size(kMethods), names, count, ids);
}

// Only method calls act; EvaluateReq is known by name but not provided.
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
    Alert::Localize* localize = manager->GetLocalizeManager();
    std::wstring out;
    switch (member) {
    case 0:
        if (IsText(a[0]) && IsText(a[1]))
            manager->OnShown(TextOf(a[0]).c_str(), TextOf(a[1]).c_str(), result);
        break;
    case 1:
        if (IsText(a[0]) && IsText(a[1]))
            manager->OnHidden(TextOf(a[0]).c_str(), TextOf(a[1]).c_str(), result);
        break;
    case 2:
        if (IsText(a[0]) && IsText(a[1]) && IsText(a[2]))
            manager->onExternalEvent(TextOf(a[0]).c_str(), TextOf(a[1]).c_str(), TextOf(a[2]).c_str(),
                                     result);
        break;
    case 3:
        if (IsText(a[0]) && localize != nullptr) {
            localize->GetLocalizedString(TextOf(a[0]), out);
            PutResult(result, kResultChars, out);
        }
        break;
    case 4:
        if (IsText(a[0]) && IsText(a[1]) && IsInt(a[2]))
            manager->EndDialog(TextOf(a[1]).c_str(), TextOf(a[0]).c_str());
        break;
    case 6:
        if (IsText(a[0]) && IsText(a[1]) && IsText(a[2]) && !a[0]->bstrVal.isNull() && localize != nullptr) {
            localize->GetLocalizedStringWithTags(TextOf(a[0]), TextOf(a[1]), TextOf(a[2]), out);
            PutResult(result, kResultChars, out);
        }
        break;
    default:
        break;
    }
}

} // namespace OrderSupply
