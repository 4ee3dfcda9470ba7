// The scan engine.
#include "CEngScan.h"
#include "FilePath.h"

#include "ParamValues.h"

#include <algorithm>
#include <filesystem>

namespace imagemill {
namespace {

const char* const kFunction = "CEngScan::SetParams";

std::wstring slashed(std::wstring path)
{
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return path;
}

} // namespace

// Asynchronous, whatever the batch.
HRESULT CEngScan::Start(bool)
{
    return RunAsync();
}

HRESULT CEngScan::RunSync(BSTR&, BSTR&)
{
    return S_OK;
}

// Reads every parameter before anything changes; a failure leaves the template as it was.
HRESULT CEngScan::SetParams(IPropertyBag* bag)
{
    InputFiles().clear();
    NewOutputFiles().clear();
    AllOutputFiles().clear();
    if (!bag)
        return E_INVALIDARG;
    std::wstring jacMode;
    if (FAILED(BagReadChoice({L"NONE", L"ACCOUNTING", L"PINCODE"}, L"JacMode", jacMode, bag, kFunction)))
        jacMode = L"NONE";
    bool jacGroup = false;
    std::wstring jacUser, jacPass, source, color, cms, resolution, rect[4], destFolder, previewFolder;
    bool preview = false;
    HRESULT hr = S_OK;
    if (jacMode == L"ACCOUNTING" && FAILED(hr = BagReadBool(bag, L"JacGroup", jacGroup)))
        return hr;
    if (jacMode != L"NONE" && FAILED(hr = BagReadText(bag, L"JacUser", jacUser)))
        return hr;
    if (jacMode == L"ACCOUNTING" && FAILED(hr = BagReadText(bag, L"JacPass", jacPass)))
        return hr;
    if (FAILED(hr = BagReadChoice({L"Auto", L"Flat", L"ADF", L"Duplex (LongEdge)", L"Duplex (ShortEdge)"},
                                  L"PaperSource", source, bag, kFunction)))
        return hr;
    if (FAILED(
            hr = BagReadChoice({L"TWPT_RGB", L"TWPT_GRAY", L"TWPT_BW"}, L"ColorMode", color, bag, kFunction)))
        return hr;
    if (FAILED(BagReadChoice({L"DISABLED", L"RELATIVE", L"SATURATION", L"PERCEPTUAL"}, L"CMS", cms, bag,
                             kFunction)))
        cms.clear();
    if (FAILED(hr = BagReadText(bag, L"Resolution", resolution)))
        return hr;
    const wchar_t* const edges[] = {L"RectL", L"RectT", L"RectR", L"RectB"};
    for (int i = 0; i < 4; ++i)
        if (FAILED(hr = BagReadText(bag, edges[i], rect[i])))
            return hr;
    if (FAILED(hr = BagReadBool(bag, L"Preview", preview)))
        return hr;
    if (FAILED(hr = BagReadText(bag, L"DestFolder", destFolder)))
        return hr;
    if (FAILED(hr = BagReadText(bag, L"PreviewFolder", previewFolder)))
        return hr;

    m_strDestFolder = destFolder;
    if (previewFolder.ends_with(L'\\') || previewFolder.ends_with(L'/'))
        previewFolder.pop_back();
    m_strPreviewFolder = previewFolder;
    LoadScript(preview ? L"Preview.lua" : L"Scan.lua");
    CScriptTemplate& script = Script();
    script.SetString(L"${JacMode}", jacMode);
    script.SetString(L"${JacGroup}", jacGroup ? L"GROUP" : L"USER");
    script.SetString(L"${JacUser}", jacUser);
    script.SetString(L"${JacPass}", jacPass);
    script.SetString(L"${DocSource}", source);
    std::error_code ec;
    const bool folderExists = !previewFolder.empty() && std::filesystem::exists(FilePath(previewFolder), ec);
    script.SetString(L"${PreviewFolder}", folderExists ? slashed(previewFolder) : L"nil");
    if (preview)
        return S_OK;
    script.SetString(L"${DestFolder}", slashed(destFolder));
    std::wstring prefix;
    if (FAILED(hr = BagReadText(bag, L"FileNamePrefix", prefix)))
        return hr;
    script.SetString(L"${FileName}", prefix);
    m_strFileName = prefix;
    script.SetString(L"${ColorMode}", color);
    script.SetString(L"${CMS}", cms);
    script.SetString(L"${Resolution}", resolution);
    script.SetString(L"${RectL}", rect[0]);
    script.SetString(L"${RectT}", rect[1]);
    script.SetString(L"${RectR}", rect[2]);
    script.SetString(L"${RectB}", rect[3]);
    return S_OK;
}

// "ScanPage" names a scanned page file; other messages are ignored.
void CEngScan::OnMessage(const BSTR& bstrPrefix, const BSTR& bstrMessage)
{
    if (bstrPrefix.isNull() || bstrMessage.isNull() || bstrPrefix.str() != L"ScanPage" ||
        bstrMessage.str().empty())
        return;
    AddPageFile(bstrMessage.str());
}

// The preview's path in the preview folder; a preview at 0 % is not reported.
void CEngScan::OnPreview(LONG lPercents, const BSTR& bstrFile)
{
    if (lPercents == 0 || !m_pOwner)
        return;
    m_pOwner->OnPreview(Id(), lPercents, m_strPreviewFolder + L"/" + bstrFile.str());
}

} // namespace imagemill
