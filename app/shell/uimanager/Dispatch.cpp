#include "uimanager/Dispatch.h"

#include "plat/text.h"
#include <algorithm>
#include <cwchar>
#include <vector>

#include "UIManager.h"

namespace {

// The methods in matching order, with their DISPIDs and argument counts.
struct Method {
    const wchar_t* name;
    DISPID id;
};
constexpr Method kMethods[] = {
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

// Whether the argument is a text.
bool isText(const VARIANT* v)
{
    return v->vt == VT_BSTR;
}

// Whether the argument is a 32-bit integer.
bool isInt(const VARIANT* v)
{
    return v->vt == VT_I4;
}

// The text of a text argument (a null BSTR reads as empty).
std::wstring textOf(const VARIANT* v)
{
    return v->bstrVal.str();
}

// Copies a text into the result buffer, cut to its size.
void put(wchar_t* result, const std::wstring& text)
{
    std::size_t n = std::min(text.size(), Dispatch::kResultChars - 1);
    std::wmemcpy(result, text.data(), n);
    result[n] = 0;
}

} // namespace

// A page object of the UI manager.
Dispatch::Dispatch(UIManager& manager) : manager_(manager) {}

// IUnknown and IDispatch give the object itself.
HRESULT Dispatch::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Counts a reference.
ULONG Dispatch::AddRef()
{
    return ++refs_;
}

// Drops a reference; the UI manager owns the object, so it is never destroyed here.
ULONG Dispatch::Release()
{
    return --refs_;
}

// No type information.
HRESULT Dispatch::GetTypeInfoCount(UINT* count)
{
    if (count != nullptr)
        *count = 0;
    return S_OK;
}

// No type information.
HRESULT Dispatch::GetTypeInfo(UINT index, LCID locale, ITypeInfo** info)
{
    (void)index;
    (void)locale;
    if (info != nullptr)
        *info = nullptr;
    return E_NOTIMPL;
}

// Full-width forms U+FF01..U+FF5E become ASCII, then A-Z become a-z.
std::wstring Dispatch::FoldName(const wchar_t* name)
{
    std::wstring out;
    for (const wchar_t* p = name; p != nullptr && *p != 0; ++p) {
        wchar_t c = *p;
        if (c >= 0xFF01 && c <= 0xFF5E)
            c = static_cast<wchar_t>(c - 0xFF01 + 0x21);
        out.push_back(c);
    }
    return plat::toLowerAscii(out);
}

// Resolves every name; an unknown one gets -1 and the call DISP_E_UNKNOWNNAME.
HRESULT Dispatch::GetIDsOfNames(REFIID riid, const wchar_t** names, UINT count, LCID locale, DISPID* ids)
{
    (void)riid;
    (void)locale;
    if (count > 0 && (names == nullptr || ids == nullptr))
        return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        std::wstring folded = FoldName(names[i]);
        ids[i] = DISPID_UNKNOWN;
        for (const Method& m : kMethods) {
            if (folded == m.name) {
                ids[i] = m.id;
                break;
            }
        }
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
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

// The argument count checked, the arguments turned to script order, the method run.
HRESULT Dispatch::InvokeMethod(DISPID member, DISPPARAMS* params, VARIANT* result, const UINT* argCounts,
                               DISPID methods, std::size_t resultChars, const Runner& run)
{
    std::vector<wchar_t> buffer(resultChars, 0);
    HRESULT hr = S_OK;
    if (member < 0 || member >= methods) {
        hr = DISP_E_MEMBERNOTFOUND;
    } else {
        UINT given = params != nullptr ? params->cArgs : 0;
        if (given != argCounts[member] || (given > 0 && params->rgvarg == nullptr)) {
            hr = DISP_E_BADPARAMCOUNT;
        } else {
            // Automation passes the arguments last first.
            std::vector<const VARIANT*> args(given);
            for (UINT i = 0; i < given; ++i)
                args[i] = &params->rgvarg[given - 1 - i];
            run(member, args.data(), buffer.data());
        }
    }
    if (result != nullptr)
        *result = VARIANT(std::wstring(buffer.data()));
    return hr;
}

// Runs one method; a wrong argument type leaves the result empty.
void Dispatch::Call(DISPID member, const VARIANT* const* a, wchar_t* result)
{
    switch (member) {
    case 0:
    case 1:
        if (isText(a[0]) && isText(a[1])) {
            if (member == 0)
                manager_.OnShown(textOf(a[0]).c_str(), textOf(a[1]).c_str(), result);
            else
                manager_.OnHidden(textOf(a[0]).c_str(), textOf(a[1]).c_str(), result);
        }
        break;
    case 2:
        if (isText(a[0]) && isText(a[1]) && isText(a[2]))
            manager_.onExternalEvent(textOf(a[0]).c_str(), textOf(a[1]).c_str(), textOf(a[2]).c_str(),
                                     result);
        break;
    case 3:
        if (isText(a[0]))
            put(result, manager_.LocalizedString(textOf(a[0])));
        break;
    case 11:
        if (isText(a[0]) && isText(a[1]) && isText(a[2]))
            put(result, manager_.LocalizedStringWithTags(textOf(a[0]), textOf(a[1]), textOf(a[2])));
        break;
    case 4:
        if (isText(a[0]) && isText(a[1]) && isInt(a[2]))
            manager_.EndDialog(textOf(a[0]).c_str(), textOf(a[1]).c_str(), static_cast<int>(a[2]->lVal));
        break;
    case 5:
        if (isText(a[0]))
            manager_.EvaluateReq(textOf(a[0]).c_str(), result);
        break;
    case 6:
        manager_.AllowNavigation(1);
        break;
    case 7:
    case 8:
        if (isText(a[0]) && isInt(a[1])) {
            unsigned type = static_cast<unsigned>(a[1]->lVal);
            int answer = member == 7 ? manager_.ShowMessageBox(textOf(a[0]), type, nullptr)
                                     : manager_.ShowMessageBoxLocalised(textOf(a[0]).c_str(), type, nullptr);
            put(result, std::to_wstring(answer));
        }
        break;
    case 9:
        if (isText(a[0]) && isInt(a[1])) {
            std::wstring names = isText(a[2]) ? textOf(a[2]) : std::wstring();
            std::wstring values = isText(a[3]) ? textOf(a[3]) : std::wstring();
            int answer =
                manager_.ShowMessageBoxLocalisedWithTags(textOf(a[0]).c_str(), names.c_str(), values.c_str(),
                                                         static_cast<unsigned>(a[1]->lVal), nullptr);
            put(result, std::to_wstring(answer));
        }
        break;
    case 10:
        put(result, manager_.GetWindowSize());
        break;
    default:
        break;
    }
}
