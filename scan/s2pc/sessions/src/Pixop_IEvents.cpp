// The engine session as the engine's event sink: the sink map, the capability answer, the saved
// files and the job's end.
#include "Pixop_I.h"

#include "plat/text.h"
#include "plat/trace.h"

#include <charconv>
#include <cmath>
#include <climits>
#include <cwctype>
#include <filesystem>
#include <limits>

namespace {

void Log(const std::wstring& line)
{
    plat::trace(L"[Pixop_I] " + line);
}

constexpr VARTYPE kVariantRef = VT_BYREF | VT_VARIANT;

// The sink map: each event's DISPID and its parameter types in declaration order.
struct SinkEntry {
    DISPID id;
    std::vector<VARTYPE> types;
};
const SinkEntry kSinkMap[] = {
    {Kiln::DISPID_GET_CAPS, {VT_I4, kVariantRef, kVariantRef, kVariantRef, kVariantRef}},
    {Kiln::DISPID_PREVIEW, {VT_I4, VT_BSTR}},
    {Kiln::DISPID_PROGRESS, {VT_I4, VT_R8}},
    {Kiln::DISPID_INFO, {VT_I4, VT_BSTR}},
    {Kiln::DISPID_PAGE_DONE, {VT_I4, VT_I4, VT_BSTR}},
    {Kiln::DISPID_COMPLETED, {VT_I4, kVariantRef, kVariantRef, kVariantRef}},
};

// The bag a VARIANT holds, or null.
ComPtr<IPropertyBag> bagOf(const VARIANT* value)
{
    if (!value || value->vt != VT_UNKNOWN || !value->punkVal)
        return {};
    return value->punkVal.as<IPropertyBag>();
}

// The text a VARIANT holds for the log.
std::wstring textOf(const VARIANT* value)
{
    return value && value->vt == VT_BSTR ? value->bstrVal.str() : std::wstring();
}

} // namespace

// A decimal number of inches as whole thousandths, truncated toward zero; a text that is no number,
// or one too large for the count, is 0.
long ThousandthsOfInch(const std::wstring& text)
{
    std::string narrow = plat::toUtf8(text);
    std::size_t start = narrow.find_first_not_of(" \t\r\n\v\f");
    if (start == std::string::npos)
        return 0;
    if (narrow[start] == '+')
        ++start;
    double inches = 0;
    auto [end, ec] = std::from_chars(narrow.data() + start, narrow.data() + narrow.size(), inches);
    (void)end;
    if (ec != std::errc())
        return 0;
    const double thousandths = std::trunc(inches * 1000.0);
    if (!std::isfinite(thousandths) || thousandths > static_cast<double>(LONG_MAX) ||
        thousandths < static_cast<double>(LONG_MIN))
        return 0;
    return static_cast<long>(thousandths);
}

HRESULT CPixop_I::QueryInterface(REFIID riid, void** object)
{
    return ComObject::QueryInterface(riid == DIID__IKilnEvents ? IDispatch::iid : riid, object);
}

HRESULT CPixop_I::GetTypeInfoCount(UINT* count)
{
    if (count)
        *count = 0;
    return E_NOTIMPL;
}

HRESULT CPixop_I::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT CPixop_I::GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

// Checks the event against the sink map and calls its handler; the handler's result is the answer.
HRESULT CPixop_I::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                         UINT* argError)
{
    const SinkEntry* entry = nullptr;
    for (const SinkEntry& e : kSinkMap)
        if (e.id == id)
            entry = &e;
    if (!entry)
        return DISP_E_MEMBERNOTFOUND;
    if (!params || params->cArgs != entry->types.size())
        return DISP_E_BADPARAMCOUNT;
    if (params->cNamedArgs != 0)
        return DISP_E_PARAMNOTFOUND;
    const UINT n = params->cArgs;
    // rgvarg holds the last declared argument first.
    auto arg = [&](UINT position) -> VARIANT& { return params->rgvarg[n - 1 - position]; };
    for (UINT p = 0; p < n; ++p)
        if (arg(p).vt != entry->types[p]) {
            if (argError)
                *argError = n - 1 - p;
            return DISP_E_TYPEMISMATCH;
        }
    auto ref = [&](UINT position) { return arg(position).ref<VARIANT>(); };
    HRESULT hr = S_OK;
    switch (id) {
    case Kiln::DISPID_GET_CAPS:
        hr = OnGetCaps(static_cast<unsigned long>(arg(0).lVal), ref(1), ref(2), ref(3), ref(4));
        break;
    case Kiln::DISPID_PREVIEW:
        hr = OnPreview(arg(0).lVal, arg(1).bstrVal);
        break;
    case Kiln::DISPID_PROGRESS:
        hr = OnProgress(arg(0).lVal, arg(1).dblVal);
        break;
    case Kiln::DISPID_INFO:
        hr = OnInfo(arg(0).lVal, arg(1).bstrVal);
        break;
    case Kiln::DISPID_PAGE_DONE:
        hr = OnPageDone(arg(0).lVal, static_cast<unsigned long>(arg(1).lVal), arg(2).bstrVal);
        break;
    case Kiln::DISPID_COMPLETED:
        hr = OnCompleted(static_cast<unsigned long>(arg(0).lVal), ref(1), ref(2), ref(3));
        break;
    default:
        break;
    }
    if (result)
        *result = VARIANT(LONG(hr));
    return S_OK;
}

// The feeder flag and the largest area of the source in use; the owner's wait ends in any case.
HRESULT CPixop_I::OnGetCaps(unsigned long hResult, VARIANT* pvarCaps, VARIANT* pvarPars, VARIANT*, VARIANT*)
{
    ComPtr<IPropertyBag> caps = bagOf(pvarCaps);
    if (caps) {
        VARIANT text;
        if (SUCCEEDED(caps->Read(L"^ToString", &text, nullptr)) && text.vt == VT_BSTR && !text.bstrVal.str().empty())
            Log(L"OnGetCaps: " + text.bstrVal.str());
        else
            Log(L"OnGetCaps: the capabilities are empty");
    }
    ComPtr<IPropertyBag> pars = bagOf(pvarPars);
    if (hResult == 0 && caps && pars) {
        VARIANT detected;
        if (SUCCEEDED(caps->Read(L"PaperDetected", &detected, nullptr))) {
            std::wstring word = detected.vt == VT_BSTR ? detected.bstrVal.str() : std::wstring();
            word = plat::toUpper(word);
            m_bADF = word == L"TRUE";
        }
        VARIANT area;
        if (SUCCEEDED(caps->Read(m_bADF ? L"MaxSizeAD" : L"MaxSizeFB", &area, nullptr))) {
            if (ComPtr<IPropertyBag> size = bagOf(&area)) {
                VARIANT w, h;
                const bool gotW = SUCCEEDED(size->Read(L"W", &w, nullptr));
                const bool gotH = SUCCEEDED(size->Read(L"H", &h, nullptr));
                if (gotW && gotH && w.vt == VT_BSTR && h.vt == VT_BSTR) {
                    m_lMaxSizeW = ThousandthsOfInch(w.bstrVal.str());
                    m_lMaxSizeH = ThousandthsOfInch(h.bstrVal.str());
                }
            }
        }
    }
    Log(L"OnGetCaps: adf " + std::to_wstring(m_bADF) + L", " + std::to_wstring(m_lMaxSizeW) + L" x " +
        std::to_wstring(m_lMaxSizeH));
    m_hKilnEvent.set();
    return S_OK;
}

HRESULT CPixop_I::OnPreview(long, const BSTR&)
{
    return S_OK;
}

HRESULT CPixop_I::OnProgress(long, double)
{
    return S_OK;
}

HRESULT CPixop_I::OnInfo(long Action, const BSTR& bstrInfo)
{
    Log(L"OnInfo: " + std::to_wstring(Action) + L" " + bstrInfo.str());
    return S_OK;
}

// Only the saving step's files are results.
HRESULT CPixop_I::OnPageDone(long Action, unsigned long dwPagesScanned, const BSTR& bstrFilePath)
{
    if (Action == Kiln::Action_Save)
        m_lstFiles.push_back(bstrFilePath.str());
    Log(L"OnPageDone: " + std::to_wstring(Action) + L" " + std::to_wstring(dwPagesScanned) + L" " +
        bstrFilePath.str());
    return S_OK;
}

// The saved files that exist are the results, whatever the job's outcome; the owner's wait ends
// and its FinishScanJob tells the scan processor once.
HRESULT CPixop_I::OnCompleted(unsigned long hResult, VARIANT*, VARIANT* pvarOutput, VARIANT* pvarError)
{
    Log(L"OnCompleted: " + std::to_wstring(static_cast<long>(hResult)) + L" " + textOf(pvarOutput));
    const bool failed = static_cast<HRESULT>(hResult) == E_FAIL;
    if (failed)
        Log(L"OnCompleted: " + textOf(pvarError));
    std::erase_if(m_lstFiles, [](const std::wstring& path) {
        std::error_code ec;
        return !std::filesystem::exists(std::filesystem::path(plat::toUtf8(path)), ec);
    });
    Log(L"OnCompleted: " + std::to_wstring(m_lstFiles.size()) + L" files");
    m_hKilnEvent.set();
    return failed ? E_FAIL : S_OK;
}
