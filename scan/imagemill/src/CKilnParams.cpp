// The Kiln object's parameters: the scan, save, processing and stitch parameters a job runs with,
// and the enhancement catalogue with its defaults.
#include "CKiln.h"

#include "CEngProc.h"
#include "CEngSave.h"
#include "CEngScan.h"
#include "CEngStitch.h"
#include "CPropertyBag.h"
#include "FilePath.h"
#include "ParamValues.h"
#include "ResultTree.h"
#include "common/TraceScope.h"
#include "plat/cnumbers.h"

namespace imagemill {

namespace {

// A bag's VT_BSTR value, or null.
BSTR textOf(IPropertyBag* bag, const wchar_t* name)
{
    VARIANT v;
    if (SUCCEEDED(bag->Read(name, &v, nullptr)) && v.vt == VT_BSTR)
        return v.bstrVal;
    return BSTR();
}

} // namespace

// The catalogue's names in order.
const std::vector<const wchar_t*>& EnhancementNames()
{
    static const std::vector<const wchar_t*> names = {
        L"AutoColor",       L"AutoCrop",          L"AutoDeskew",    L"AutoExposure",
        L"AutoRotate",      L"BackgroundRemoval", L"BookScan",      L"Crop",
        L"MultiCrop",       L"Descreen",          L"FringeRemoval", L"GetAutoCrop",
        L"GetSegmentation", L"AutoSegmentation",  L"VerticalFlip",  L"HorizontalFlip",
        L"Rotate90",        L"Rotate180",         L"Rotate270",     L"IsBlankPage",
        L"Watermark"};
    return names;
}

// "FileFormat" as a name ("FF_PDF") or a number; false for anything outside 1 to 9.
bool SaveFormatOf(IPropertyBag* bag, LONG& format)
{
    VARIANT v;
    if (FAILED(bag->Read(L"FileFormat", &v, nullptr)))
        return false;
    if (v.vt == VT_BSTR) {
        for (LONG f = Kiln::FileFormat__BEGIN; f < Kiln::FileFormat__END; ++f)
            if (v.bstrVal.str() == FileFormatName(f)) {
                format = f;
                return true;
            }
        return false;
    }
    const VARTYPE base = v.vt & VT_TYPEMASK;
    const bool number = base == VT_I1 || base == VT_I2 || base == VT_I4 || base == VT_UI1 || base == VT_UI2 ||
                        base == VT_UI4 || base == VT_R4 || base == VT_R8 || v.vt == (VT_BYREF | VT_BSTR);
    if (!number)
        return false;
    const int n = ParamToIntOr(v, 0);
    if (n < Kiln::FileFormat__BEGIN || n >= Kiln::FileFormat__END)
        return false;
    format = n;
    return true;
}

// A clone of the stored scan parameters.
HRESULT CKiln::GetScanParams(IPropertyBag** ppinfBag)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::GetScanParams", nullptr, m_bTrace, &hr, this);
    if (!m_pScanPars)
        return hr = E_FAIL;
    if (!ppinfBag)
        return hr = E_POINTER;
    *ppinfBag = nullptr;
    ComPtr<IPropertyBag> clone;
    hr = CloneBag(m_pScanPars.get(), clone);
    if (SUCCEEDED(hr))
        *ppinfBag = clone.detach();
    return hr;
}

// The scan engine checks and takes the bag; the stored parameters follow it.
HRESULT CKiln::SetScanParams(IPropertyBag* pinfBag)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::SetScanParams", nullptr, m_bTrace, &hr, this);
    if (!pinfBag)
        return hr = E_INVALIDARG;
    traceBag(pinfBag);
    if (FAILED(hr = m_pScan->SetParams(pinfBag)))
        return hr;
    if (m_pScanPars) {
        VARIANT update{ComPtr<IUnknown>(pinfBag)};
        m_pScanPars->Write(L"^UpdateProps", &update);
    } else {
        ComPtr<IPropertyBag> clone;
        if (SUCCEEDED(CloneBag(pinfBag, clone)))
            m_pScanPars = clone;
    }
    return hr;
}

// The scan template from the client's text; the bag is not used.
HRESULT CKiln::SetScanParamsLua(const BSTR& bstrLuaScript, IPropertyBag*)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::SetScanParamsLua", nullptr, m_bTrace, &hr, this);
    if (bstrLuaScript.isNull())
        return hr = E_POINTER;
    return hr = m_pScan->LoadScriptText(bstrLuaScript.str()) ? S_OK : E_FAIL;
}

// The typed arguments checked, written into a clone of the stored parameters and set.
HRESULT CKiln::SetScanParamsSpec(LONG bPreview, const BSTR& bstrPreviewFolder, const BSTR& bstrDestFolder,
                                 const BSTR& bstrFileNamePrefix, LONG lDocSource, LONG lResolution,
                                 LONG lColorMode, double dX, double dY, double dW, double dH)
{
    HRESULT hr = S_OK;
    const char* const method = "CKiln::SetScanParamsSpec";
    TraceScope scope(method, nullptr, m_bTrace, &hr, this);
    if (bstrPreviewFolder.isNull() && bstrDestFolder.isNull())
        return hr = E_INVALIDARG;
    const wchar_t* source = lDocSource == 0   ? L"Auto"
                            : lDocSource == 1 ? L"Flat"
                            : lDocSource == 2 ? L"ADF"
                            : lDocSource == 4 ? L"Duplex (ShortEdge)"
                            : lDocSource == 8 ? L"Duplex (LongEdge)"
                                              : nullptr;
    if (!source) {
        Diagnostic(L"Invalid lDocSource=%i parameter value in function %hs().\nMust be one of 0,1,2,4,8.",
                   static_cast<int>(lDocSource), method);
        return hr = E_INVALIDARG;
    }
    const wchar_t* color = lColorMode == 1   ? L"TWPT_RGB"
                           : lColorMode == 2 ? L"TWPT_GRAY"
                           : lColorMode == 4 ? L"TWPT_BW"
                                             : L"";
    if (!bPreview && !*color) {
        Diagnostic(L"Invalid lColorMode=%i parameter value in function %hs().\nMust be one of 1,2,4.",
                   static_cast<int>(lColorMode), method);
        return hr = E_INVALIDARG;
    }
    std::error_code ec;
    for (auto [folder, name] :
         {std::pair{&bstrPreviewFolder, "strPreviewFolder"}, std::pair{&bstrDestFolder, "strDestFolder"}}) {
        if (!folder->str().empty() && !std::filesystem::exists(FilePath(folder->str()), ec)) {
            Diagnostic(L"Invalid %hs=%ls parameter value in function %hs().\nFolder must exist.", name,
                       folder->c_str(), method);
            return hr = E_INVALIDARG;
        }
    }
    if (!m_pScanPars) {
        Diagnostic(L"StartGetCaps() should be called & completed prior to call of function %hs().", method);
        return hr = E_UNEXPECTED;
    }
    ComPtr<IPropertyBag> clone;
    if (FAILED(hr = CloneBag(m_pScanPars.get(), clone)))
        return hr;
    if (!clone)
        return hr = E_NOINTERFACE;
    // The scan script reads them in C conventions, whatever the user's locale.
    auto number = [](const wchar_t* format, auto value) {
        plat::CNumbers c;
        wchar_t text[20];
        int n = std::swprintf(text, 20, format, value);
        return std::wstring(text, n > 0 ? static_cast<std::size_t>(n) : ::wcsnlen(text, 19));
    };
    const std::pair<const wchar_t*, std::wstring> values[] = {
        {L"Preview", bPreview ? L"true" : L"false"},
        {L"DestFolder", bstrDestFolder.str()},
        {L"FileNamePrefix", bstrFileNamePrefix.str()},
        {L"PaperSource", source},
        {L"ColorMode", color},
        {L"CMS", L""},
        {L"Resolution", number(L"%d", static_cast<int>(lResolution))},
        {L"RectL", number(L"%lf", dX)},
        {L"RectT", number(L"%lf", dY)},
        {L"RectR", number(L"%lf", dW)},
        {L"RectB", number(L"%lf", dH)},
    };
    for (const auto& [name, text] : values) {
        VARIANT v(text);
        if (FAILED(hr = clone->Write(name, &v)))
            return hr;
    }
    return hr = SetScanParams(clone.get());
}

// The pages and the bag's destination, prefix and format for the save step.
HRESULT CKiln::SetSaveParams(const SAFEARRAY* psaImages, IPropertyBag* pinfBag)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::SetSaveParams", nullptr, m_bTrace, &hr, this);
    if (!psaImages || !pinfBag)
        return hr = E_POINTER;
    traceBag(pinfBag);
    BSTR folder = textOf(pinfBag, L"DestFolder"), prefix = textOf(pinfBag, L"FileNamePrefix");
    LONG format = 0;
    if (!SaveFormatOf(pinfBag, format))
        return hr = E_INVALIDARG;
    return hr = m_pSave->SetParams(psaImages, folder, prefix, format, pinfBag);
}

// The same through a bag of the typed arguments.
HRESULT CKiln::SetSaveParamsSpec(const SAFEARRAY* psaImages, const BSTR& bstrDestFolder,
                                 const BSTR& bstrFileNamePrefix, LONG lFileFormat)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::SetSaveParamsSpec", nullptr, m_bTrace, &hr, this);
    if (lFileFormat < Kiln::FileFormat__BEGIN || lFileFormat >= Kiln::FileFormat__END)
        hr = E_INVALIDARG;
    if (!psaImages || bstrDestFolder.isNull() || bstrFileNamePrefix.isNull())
        hr = E_POINTER;
    if (FAILED(hr))
        return hr;
    auto bag = plat::com::makeObject<CPropertyBag>();
    VARIANT folder(bstrDestFolder), prefix(bstrFileNamePrefix), format(lFileFormat);
    bag->Write(L"DestFolder", &folder);
    bag->Write(L"FileNamePrefix", &prefix);
    bag->Write(L"FileFormat", &format);
    return hr = SetSaveParams(psaImages, bag.get());
}

// The enhancement catalogue.
HRESULT CKiln::GetEnhancements(std::unique_ptr<SAFEARRAY>* ppsaNames)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::GetEnhancements", nullptr, m_bTrace, &hr, this);
    if (!ppsaNames)
        return hr = E_INVALIDARG;
    auto names = std::make_unique<SAFEARRAY>(VT_BSTR);
    for (const wchar_t* name : EnhancementNames())
        names->append(VARIANT(name));
    *ppsaNames = std::move(names);
    return hr;
}

// The default settings of one enhancement of the catalogue.
HRESULT CKiln::GetDefEnhParams(const BSTR& bstrName, IPropertyBag** ppinfBag)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::GetDefEnhParams", nullptr, m_bTrace, &hr, this);
    if (ppinfBag)
        *ppinfBag = nullptr;
    if (bstrName.isNull() || !ppinfBag)
        return hr = E_POINTER;
    return hr = MakeDefaultEnhancementBag(bstrName.str(), ppinfBag);
}

// A copy of the processing-parameter list.
HRESULT CKiln::GetProcParams(std::unique_ptr<SAFEARRAY>* ppsaPars)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::GetProcParams", nullptr, m_bTrace, &hr, this);
    if (!ppsaPars)
        return hr = E_POINTER;
    if (!m_pProcParams)
        return hr = E_FAIL;
    *ppsaPars = std::make_unique<SAFEARRAY>(*m_pProcParams);
    return hr;
}

// The pages, the bag and the enhancement bags for the processing step.
HRESULT CKiln::SetProcParams(const SAFEARRAY* psaImages, IPropertyBag* pinfBag, const SAFEARRAY* psaProcPars)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::SetProcParams", nullptr, m_bTrace, &hr, this);
    if (!psaImages || !pinfBag || !psaProcPars)
        return hr = E_POINTER;
    traceBag(pinfBag);
    if (m_bTrace && psaProcPars->vartype() == VT_UNKNOWN)
        for (LONG i = psaProcPars->lowerBound(); i <= psaProcPars->upperBound(); ++i) {
            VARIANT element;
            psaProcPars->getElement(i, element);
            if (element.punkVal)
                traceBag(element.punkVal.as<IPropertyBag>().get());
        }
    return hr = m_pProc->SetParams(psaImages, pinfBag, psaProcPars);
}

// The pages and the bag's destination and prefix for the stitch step.
HRESULT CKiln::SetStitchParams(const SAFEARRAY* psaImages, IPropertyBag* pinfBag)
{
    HRESULT hr = S_OK;
    TraceScope scope("CKiln::SetStitchParams", nullptr, m_bTrace, &hr, this);
    if (!psaImages || !pinfBag)
        return hr = E_POINTER;
    traceBag(pinfBag);
    return hr = m_pStitch->SetParams(psaImages, textOf(pinfBag, L"DestFolder"),
                                     textOf(pinfBag, L"FileNamePrefix"), pinfBag);
}

} // namespace imagemill
