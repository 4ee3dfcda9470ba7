// The script session's profile lookups, TWAIN source control and scan options.
#include "Pixop.h"

#include "PixopMessages.h"
#include "PixopScripts.h"
#include "ProfileValues.h"

#include "plat/text.h"
#include "plat/trace.h"

#include <cstring>
#include <cwchar>

namespace {

// One log line.
void Log(const std::wstring& line)
{
    plat::trace(L"[Pixop] " + line);
}

// A wide text into a caller's buffer of 260 characters.
void copyOut(wchar_t* out, const std::wstring& text)
{
    if (!out)
        return;
    std::wcsncpy(out, text.c_str(), 259);
    out[259] = L'\0';
}

} // namespace

// The paper-source line goes to the acquisition engine; its answer is not read.
void CPixop::getPaperSource()
{
    std::optional<std::string> word = m_Profile.ReadText(m_nSelectedIndex, "basic/duplex");
    Log(L"getPaperSource: " + plat::fromUtf8(word.value_or("")));
    if (word && word->empty())
        word = "DUPLEX_OFF";
    if (m_pPictor1st)
        m_pPictor1st->AddScript(pixop::PaperSourceLine(word));
}

// The pixel type and m_nColorScanMode.
void CPixop::GetColorMode(wchar_t* out)
{
    std::optional<std::string> word = m_Profile.ReadText(m_nSelectedIndex, "basic/imagetype");
    Log(L"GetColorMode: " + plat::fromUtf8(word.value_or("")));
    if (word && word->empty())
        word = "COLOR_TRUE";
    copyOut(out, pixop::PixelTypeOf(word, m_nColorScanMode));
}

// The dots per inch.
void CPixop::GetResolution(wchar_t* out)
{
    std::optional<std::string> word = m_Profile.ReadText(m_nSelectedIndex, "basic/resolution");
    Log(L"GetResolution: " + plat::fromUtf8(word.value_or("")));
    copyOut(out, pixop::ResolutionOf(word));
}

// The page size in inches.
void CPixop::GetScanSize()
{
    std::optional<std::string> word = m_Profile.ReadText(m_nSelectedIndex, "basic/scansize/type");
    Log(L"GetScanSize: " + plat::fromUtf8(word.value_or("")));
    pixop::PaperSize size = pixop::ScanSizeOf(word, m_Profile.getCustomSize(m_nSelectedIndex));
    m_fPDFDocSizeW = size.width;
    m_fPDFDocSizeH = size.height;
}

// Opens the manager with the device key and reads the sources; posts "S2PC Job start".
bool CPixop::OpenDSM()
{
    if (!m_pPictor1st)
        return false;
    std::string key(m_ConnInfo.arcDeviceRegPath,
                    ::strnlen(m_ConnInfo.arcDeviceRegPath, sizeof m_ConnInfo.arcDeviceRegPath));
    pixop::Script s = pixop::OpenDSMScript(plat::fromCodePage(key));
    if (SetUpScript(m_pPictor1st.get(), s.text, s.completions, s.resId) != S_OK)
        return false;
    BSTR output;
    PerformEngineProcessing(10000, &output);
    if (!GetScanners(&output))
        return false;
    plat::postMessage(handle(), PixopMessages::get().jobStart, 0, 0);
    return true;
}

// Opens the picked data source.
bool CPixop::OpenSource()
{
    if (!m_pPictor1st)
        return false;
    pixop::Script s = pixop::OpenSourceScript(m_dwScanID);
    std::wstring output;
    HRESULT setUp = SetUpScript(m_pPictor1st.get(), s.text, s.completions, s.resId);
    if (setUp != S_OK)
        Log(L"OpenSource: set-up " + std::to_wstring(setUp));
    BSTR out;
    HRESULT hr = PerformEngineProcessing(1000, &out);
    if (hr != S_OK)
        Log(L"OpenSource: run " + std::to_wstring(hr));
    return setUp == S_OK && hr == S_OK;
}

// Reads back the paper source the scan options used.
void CPixop::GetLastSource()
{
    pixop::Script s = pixop::GetLastSourceScript();
    std::wstring output;
    if (RunScript(s.text, s.completions, s.resId, 500, output, false) != S_OK)
        return;
    bool found = false;
    bool adf =
        pixop::MarkerValueHolds(output, L"ADF", found) || pixop::MarkerValueHolds(output, L"Duplex", found);
    if (!found)
        return;
    m_bADF = adf;
    if (m_bADF)
        m_bStartedFromScanner = false;
    Log(std::wstring(L"GetLastSource: m_bADF ") + (m_bADF ? L"TRUE" : L"FALSE"));
}

// Closes the data source (ending push scan first when it was armed).
bool CPixop::CloseSource()
{
    if (!m_pPictor1st)
        return false;
    pixop::Script s = pixop::CloseSourceScript(m_bStartedFromScanner);
    std::wstring output;
    HRESULT hr = RunScript(s.text, s.completions, s.resId, 500, output, true);
    return hr == S_OK || hr == S_FALSE;
}

// Closes the source manager.
void CPixop::CloseDSM()
{
    pixop::Script s = pixop::CloseDSMScript();
    std::wstring output;
    RunScript(s.text, s.completions, s.resId, 500, output, true);
    Log(L"CloseDSM: " + output);
}

// Asks for the largest area and whether paper lies in the feeder.
bool CPixop::GetMaxSizeOfFeeder(bool& bIsADF)
{
    pixop::Script s = pixop::MaxAutoSizeScript();
    std::wstring output;
    HRESULT hr = RunScript(s.text, s.completions, s.resId, 180000, output, false);
    if (!output.empty())
        bIsADF = output.find(L"_##paper_in_ADF##_") != std::wstring::npos;
    return hr == S_OK || hr == S_FALSE;
}

// Reads the area back and places the page in it.
void CPixop::GetMaxRect(float& fWidth, float& fHeight, float& fLeft, float& fTop, bool bIsADF)
{
    pixop::Script s = pixop::GetMaxRectScript();
    std::wstring output;
    float a = 0, b = 0;
    bool valid = RunScript(s.text, s.completions, s.resId, 200, output, false) == S_OK &&
                 pixop::ReadMaxArea(output, a, b) && a > 0 && b > 0;
    pixop::PlacePage(valid, a, b, fWidth, fHeight, fLeft, fTop, bIsADF);
}

// Colour, resolution, source, unit, rectangle and push scan.
long CPixop::SetScanOption(const wchar_t* sImageType, const wchar_t* szResolution, float fLeft, float fTop,
                           float fWidth, float fHeight)
{
    pixop::Script s = pixop::SetScanOptionScript(
        sImageType ? sImageType : L"", szResolution ? szResolution : L"", fLeft, fTop, fWidth, fHeight);
    m_bStartedFromScanner = false;
    std::wstring output;
    HRESULT hr = RunScript(s.text, s.completions, s.resId, 1000, output, true);
    if (hr == S_OK && output.find(L"##started_from_scan##") != std::wstring::npos)
        m_bStartedFromScanner = true;
    return hr;
}

// Whether paper is left in the feeder.
bool CPixop::IsPaperInADF()
{
    if (!m_pPictor1st)
        return false;
    pixop::Script s = pixop::IsPaperInADFScript();
    std::wstring output;
    if (RunScript(s.text, s.completions, s.resId, 5000, output, false) != S_OK || output.empty())
        return false;
    bool found = false;
    return pixop::MarkerValueHolds(output, L"yes", found);
}
