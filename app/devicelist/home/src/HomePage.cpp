#include "home/HomePage.h"

#include <algorithm>
#include <cwchar>

#include "uimanager/Dispatch.h"
#include "uimanager/IUIManager.h"

namespace HomePage {

// Builds the arguments in the reverse order the call expects and frees them after it.
bool CallScript(IUIManager* ui, const wchar_t* function, const std::vector<std::wstring>& args)
{
    if (ui == nullptr)
        return false;
    std::vector<VARIANT> values(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        VARIANT& v = values[args.size() - 1 - i];
        ::VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = ::SysAllocString(args[i].c_str());
    }
    DISPPARAMS params{values.empty() ? nullptr : values.data(), nullptr, static_cast<UINT>(values.size()), 0};
    VARIANT result;
    ::VariantInit(&result);
    const bool ok = ui->callJavaScript(function, &params, &result, L"main") != FALSE;
    ::VariantClear(&result);
    for (VARIANT& v : values)
        ::VariantClear(&v);
    return ok;
}

// The page's answer buffer holds the page object's result size.
void CopyAnswer(wchar_t* answer, const std::wstring& text)
{
    if (answer == nullptr)
        return;
    const std::size_t n = std::min(text.size(), Dispatch::kResultChars - 1);
    std::wmemcpy(answer, text.data(), n);
    answer[n] = 0;
}

// 2 answers without warning or error, 3 warning, 4 error, 5 not available.
std::optional<std::wstring> StatusWord(unsigned status)
{
    switch (status) {
    case 2:
        return std::wstring();
    case 3:
        return std::wstring(L"warning");
    case 4:
        return std::wstring(L"error");
    case 5:
        return std::wstring(L"na");
    default:
        return std::nullopt;
    }
}

} // namespace HomePage
