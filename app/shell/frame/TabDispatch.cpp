#include "TabDispatch.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "MasterTabManager.h"
#include "UIManager.h"
#include "uimanager/Dispatch.h"

namespace {

// The methods in matching order; the DISPID is the index.
constexpr const wchar_t* kMethods[] = {L"onlinkclick", L"ontabclick", L"onbodyload", L"getlocalizedstring",
                                       L"isdirtyscreen", L"askleavescreen"};
constexpr UINT kArgCounts[] = {1, 1, 0, 1, 0, 0};
constexpr DISPID kMethodCount = 6;

// Copies a text into the result buffer, cut to its size.
void put(wchar_t* result, const std::wstring& text)
{
    std::size_t n = std::min(text.size(), TabDispatch::kResultChars - 1);
    std::wmemcpy(result, text.data(), n);
    result[n] = 0;
}

} // namespace

// The header page's object of the tab manager.
TabDispatch::TabDispatch(MasterTabManager& manager) : Dispatch(*UIManager::Instance()), tabs_(manager) {}

// Resolves every name; an unknown one gets -1 and the call DISP_E_UNKNOWNNAME.
HRESULT TabDispatch::GetIDsOfNames(REFIID riid, const wchar_t** names, UINT count, LCID locale, DISPID* ids)
{
    (void)riid;
    (void)locale;
    if (count > 0 && (names == nullptr || ids == nullptr))
        return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        std::wstring folded = FoldName(names[i]);
        auto found = std::find(std::begin(kMethods), std::end(kMethods), folded);
        ids[i] =
            found == std::end(kMethods) ? DISPID_UNKNOWN : static_cast<DISPID>(found - std::begin(kMethods));
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

// Acts only on method calls; the result is always the buffer's text, also on failure.
HRESULT TabDispatch::Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* exception, UINT* argError)
{
    (void)riid;
    (void)locale;
    (void)exception;
    (void)argError;
    if ((flags & DISPATCH_METHOD) == 0)
        return S_OK;
    return InvokeMethod(member, params, result, kArgCounts, kMethodCount, kResultChars,
                        [this](DISPID m, const VARIANT* const* args, wchar_t* out) { Call(m, args, out); });
}

// Runs one method; a text argument of another type does nothing.
void TabDispatch::Call(DISPID member, const VARIANT* const* a, wchar_t* result)
{
    bool text = member == 2 || member >= 4 || a[0]->vt == VT_BSTR;
    if (!text)
        return;
    switch (member) {
    case 0:
        tabs_.OnLinkClick(a[0]->bstrVal.str());
        break;
    case 1:
        tabs_.OnTabClick(a[0]->bstrVal.str());
        break;
    case 2:
        tabs_.OnBodyLoad(0);
        break;
    case 3:
        put(result, UIManager::Instance()->LocalizedString(a[0]->bstrVal.str()));
        break;
    case 4:
        put(result, UIManager::Instance()->IsDirtyUI() != 0 ? L"1" : L"0");
        break;
    default:
        // Leaving the screen's unsaved edits, asked with Yes and No: "1" for Yes.
        put(result, UIManager::Instance()->ConfirmLeaveScreen() ? L"1" : L"0");
        break;
    }
}
