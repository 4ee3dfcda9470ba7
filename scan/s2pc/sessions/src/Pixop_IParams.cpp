// The engine session's job parameters: the application key, the paper check, the capability query,
// the scan rectangle and the scan, processing and saving parameters from the profile.
#include "Pixop_I.h"

#include "plat/text.h"
#include "plat/trace.h"

namespace {

void Log(const std::wstring& line)
{
    plat::trace(L"[Pixop_I] " + line);
}

// The value a bag holds as the single-precision number the engine expects.
VARIANT singleValue(float value)
{
    VARIANT v;
    v.vt = VT_R4;
    v.dblVal = value;
    return v;
}

// An empty list of images: the step takes the pages of the step before it.
SAFEARRAY noImages()
{
    return SAFEARRAY(VT_BSTR);
}

} // namespace

long CPixop_I::SetAppKey(const std::wstring& strDeviceRegPath)
{
    Log(L"SetAppKey: " + strDeviceRegPath);
    return m_infKiln ? m_infKiln->SetAppKey(BSTR(strDeviceRegPath)) : E_POINTER;
}

long CPixop_I::CheckLoadedPapaer()
{
    HRESULT hr = m_infKiln ? m_infKiln->CheckPaperLoaded() : E_POINTER;
    if (hr == S_OK)
        m_bADF = true;
    else if (hr == S_FALSE)
        m_bADF = false;
    Log(L"CheckLoadedPapaer: " + std::to_wstring(hr));
    return hr;
}

long CPixop_I::GetCapability()
{
    HRESULT hr = m_infKiln ? m_infKiln->Start(Kiln::Action_GetCaps) : E_POINTER;
    m_hKilnEvent.reset();
    Log(L"GetCapability: " + std::to_wstring(hr));
    return hr;
}

long CPixop_I::ClearAllParams()
{
    return m_infKiln ? m_infKiln->CleanParams(Kiln::Action_Scan | Kiln::Action_Proc | Kiln::Action_Save |
                                              Kiln::Action_GetCaps)
                     : E_POINTER;
}

std::wstring CPixop_I::getPaperSource() const
{
    std::optional<std::string> word = m_Profile.ReadText(m_nSelectedIndex, "basic/duplex");
    Log(L"getPaperSource: " + plat::fromUtf8(word.value_or("")));
    return pixop::PaperSourceWord(word);
}

std::wstring CPixop_I::GetColorType() const
{
    std::optional<std::string> word = m_Profile.ReadText(m_nSelectedIndex, "basic/imagetype");
    Log(L"GetColorType: " + plat::fromUtf8(word.value_or("")));
    bool valid = true;
    std::wstring type = pixop::EngineColorType(word, valid);
    if (!valid)
        Log(L"wstrColorMode is invalidate.");
    return type;
}

std::wstring CPixop_I::GetResolution() const
{
    std::optional<std::string> word = m_Profile.ReadText(m_nSelectedIndex, "basic/resolution");
    Log(L"GetResolution: " + plat::fromUtf8(word.value_or("")));
    return pixop::ResolutionOf(word);
}

pixop::PaperSize CPixop_I::GetPaperSize() const
{
    std::optional<std::string> word = m_Profile.ReadText(m_nSelectedIndex, "basic/scansize/type");
    Log(L"GetPaperSize: " + plat::fromUtf8(word.value_or("")));
    return pixop::ScanSizeOf(word, m_Profile.getCustomSize(m_nSelectedIndex));
}

long CPixop_I::SetScanOption()
{
    PaperRect rect = GetScanRect(GetPaperSize(), m_lMaxSizeW, m_lMaxSizeH);
    return SetScanParams(m_szRawFilePath, m_Profile.getFilePrefix(m_nSelectedIndex), getPaperSource(),
                         GetColorType(), GetResolution(), rect);
}

// Upright (wider than high): the page against the far side, centred in height in the feeder;
// otherwise at the top, centred across in the feeder. Without a known area the page lies at the
// origin corner.
PaperRect CPixop_I::GetScanRect(pixop::PaperSize size, long lMaxSizeW, long lMaxSizeH) const
{
    const double h = size.height, w = size.width;
    const double maxW = lMaxSizeW / 1000.0, maxH = lMaxSizeH / 1000.0;
    PaperRect rc;
    if (lMaxSizeW <= 0 || lMaxSizeH <= 0) {
        rc.top = rc.left = 0;
    } else if (lMaxSizeW > lMaxSizeH) {
        rc.top = static_cast<float>(m_bADF ? (maxH - h) / 2 : 0.0);
        rc.left = static_cast<float>(maxW - w);
    } else {
        rc.top = 0;
        rc.left = static_cast<float>(m_bADF ? (maxW - w) / 2 : 0.0);
    }
    rc.right = static_cast<float>(rc.left + w);
    rc.bottom = static_cast<float>(rc.top + h);
    return rc;
}

long CPixop_I::SetScanParams(std::wstring wstrDestFolder, std::wstring wstrPrefix, std::wstring wstrPaperSource,
                             std::wstring wstrColorMode, std::wstring wstrResolution, PaperRect rcPaper)
{
    Log(L"SetScanParams: " + wstrDestFolder + L", " + wstrPrefix + L", " + wstrPaperSource + L", " +
        wstrColorMode + L", " + wstrResolution);
    if (!m_infKiln)
        return E_POINTER;
    ComPtr<IPropertyBag> bag;
    HRESULT hr = m_infKiln->GetScanParams(bag.put());
    if (FAILED(hr))
        return hr;
    const std::pair<const wchar_t*, VARIANT> values[] = {
        {L"Preview", VARIANT(LONG(0))},
        {L"PreviewFolder", VARIANT(L"")},
        {L"DestFolder", VARIANT(wstrDestFolder)},
        {L"FileNamePrefix", VARIANT(wstrPrefix)},
        {L"PaperSource", VARIANT(wstrPaperSource)},
        {L"ColorMode", VARIANT(wstrColorMode)},
        {L"Resolution", VARIANT(wstrResolution)},
        {L"RectT", singleValue(rcPaper.top)},
        {L"RectL", singleValue(rcPaper.left)},
        {L"RectR", singleValue(rcPaper.right)},
        {L"RectB", singleValue(rcPaper.bottom)},
    };
    for (const auto& [name, value] : values) {
        VARIANT copy = value;
        bag->Write(name, &copy);
    }
    hr = m_infKiln->SetScanParams(bag.get());
    if (SUCCEEDED(hr))
        m_lActionFlags |= Kiln::Action_Scan;
    return hr;
}

ComPtr<IPropertyBag> CPixop_I::GetPropertyBag(const std::wstring& wstrPropertyName)
{
    ComPtr<IPropertyBag> bag;
    HRESULT hr = m_infKiln ? m_infKiln->GetDefEnhParams(BSTR(wstrPropertyName), bag.put()) : E_POINTER;
    if (FAILED(hr)) {
        Log(L"GetPropertyBag: " + wstrPropertyName + L" failed " + std::to_wstring(hr));
        bag.reset();
    }
    return bag;
}

ComPtr<IPropertyBag> CPixop_I::GetBGRemovalPropertyBag(int bAuto, int nLevel)
{
    ComPtr<IPropertyBag> bag = GetPropertyBag(L"BackgroundRemoval");
    if (!bag)
        return bag;
    VARIANT level = bAuto ? VARIANT() : VARIANT(LONG(nLevel));
    bag->Write(L"Level", &level);
    return bag;
}

// One bag per enhancement the profile switches on, in a fixed order.
long CPixop_I::SetEnhanceOption()
{
    const int i = m_nSelectedIndex;
    const int level = m_Profile.getBR_Level(i);
    struct Switch {
        int on;
        const wchar_t* name;
    } switches[] = {{m_Profile.getAutoRotation(i), L"AutoRotate"},
                    {m_Profile.getDeskew(i), L"AutoDeskew"},
                    {m_Profile.getAutoCrop(i), L"AutoCrop"},
                    {m_Profile.getFringe_Removal(i), L"FringeRemoval"},
                    {m_Profile.getBack_Removal(i), L"BackgroundRemoval"},
                    {m_Profile.getAutoExposure(i), L"AutoExposure"},
                    {m_Profile.getAutoColor(i), L"AutoColor"}};
    SAFEARRAY bags(VT_UNKNOWN);
    m_enhancements.clear();
    for (const Switch& s : switches) {
        if (!s.on)
            continue;
        ComPtr<IPropertyBag> bag = std::wstring(s.name) == L"BackgroundRemoval"
                                       ? GetBGRemovalPropertyBag(level == 0, level)
                                       : GetPropertyBag(s.name);
        if (!bag)
            continue;
        bags.append(VARIANT(ComPtr<IUnknown>(bag.get())));
        m_enhancements.push_back(bag);
    }
    return SetProcParams(m_szProcPath, m_Profile.getFilePrefix(i), bags);
}

long CPixop_I::SetProcParams(std::wstring wstrEnhanceImgPath, std::wstring wstrPrefix, const SAFEARRAY& propertyBags)
{
    Log(L"SetProcParams: " + wstrEnhanceImgPath + L", " + wstrPrefix + L", " +
        std::to_wstring(propertyBags.size()) + L" enhancements");
    if (!m_infKiln)
        return E_POINTER;
    HRESULT hr = m_infKiln->CreatePropertyBag(m_infProcPars.put());
    if (FAILED(hr))
        return hr;
    VARIANT folder(wstrEnhanceImgPath), prefix(wstrPrefix);
    m_infProcPars->Write(L"DestFolder", &folder);
    m_infProcPars->Write(L"FileNamePrefix", &prefix);
    if (propertyBags.size() > 0) {
        const SAFEARRAY images = noImages();
        hr = m_infKiln->SetProcParams(&images, m_infProcPars.get(), &propertyBags);
        if (SUCCEEDED(hr))
            m_lActionFlags |= Kiln::Action_Proc;
    }
    return hr;
}

// "FORMAT_M_PDF" and "FORMAT_S_PDF" are PDF and "FORMAT_TIFF" multi-page TIFF, as in the script
// session; the engine writes one document of all pages.
std::wstring CPixop_I::FileFormatOf(const std::string& formatWord, int bOCR)
{
    if (bOCR)
        return L"FF_TIFF";
    static const struct {
        const char* word;
        const wchar_t* format;
    } table[] = {{"FORMAT_BMP", L"FF_BMP"},   {"FORMAT_M_TIFF", L"FF_TIFF"}, {"FORMAT_TIFF", L"FF_TIFF"},
                 {"FORMAT_PDF", L"FF_PDF"},
                 {"FORMAT_M_PDF", L"FF_PDF"}, {"FORMAT_S_PDF", L"FF_PDF"},   {"FORMAT_S_TIFF", L"FF_TIFF1P"},
                 {"FORMAT_PNG", L"FF_PNG"}};
    for (const auto& row : table)
        if (formatWord == row.word)
            return row.format;
    return L"FF_JPEG";
}

long CPixop_I::SetSaveOption()
{
    const int ocr = m_Profile.getOCR(m_nSelectedIndex);
    return SetSaveParams(m_szDestinationPath, GetPrefixedFileName(), ocr,
                         FileFormatOf(m_Profile.getFileType(m_nSelectedIndex), 0));
}

std::wstring CPixop_I::GetPrefixedFileName() const
{
    return m_Profile.GetOutputFileName(m_nSelectedIndex);
}

long CPixop_I::SetSaveParams(std::wstring wstrDestImgPath, std::wstring wstrPrefix, int bOCR, std::wstring strFormat)
{
    Log(L"SetSaveParams: " + wstrDestImgPath + L", " + wstrPrefix + L", " + std::to_wstring(bOCR) + L", " +
        strFormat);
    if (!m_infKiln)
        return E_POINTER;
    HRESULT hr = m_infKiln->CreatePropertyBag(m_infSavePars.put());
    if (FAILED(hr))
        return hr;
    VARIANT folder(wstrDestImgPath), prefix(wstrPrefix), format(bOCR ? std::wstring(L"FF_TIFF") : strFormat);
    m_infSavePars->Write(L"DestFolder", &folder);
    m_infSavePars->Write(L"FileNamePrefix", &prefix);
    m_infSavePars->Write(L"FileFormat", &format);
    const SAFEARRAY images = noImages();
    hr = m_infKiln->SetSaveParams(&images, m_infSavePars.get());
    if (SUCCEEDED(hr))
        m_lActionFlags |= Kiln::Action_Save;
    return hr;
}
