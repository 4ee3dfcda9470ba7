// The script session's page processing: the enhancement commands from the profile, the blank test
// and the page script of each raw page on the processing engine.
#include "Pixop.h"

#include "PixopScripts.h"

#include "plat/trace.h"

// The profile's enhancements in their order.
void CPixop::SetEnhCommand(CZeloEnhance& enhance)
{
    const int i = m_nSelectedIndex;
    const s2pcseam::PixopProfile& p = m_Profile;
    if (p.getAutoRotation(i))
        enhance.AddAutoRotate(p.getAR_Orientation(i), p.getAR_R2L(i));
    if (p.getDeskew(i))
        enhance.AddDeskew(p.getAR_R2L(i));
    if (p.getAutoCrop(i)) {
        enhance.AddAlgorithm(AutoCrop);
        enhance.AddAlgorithm(CropReport);
    }
    if (p.getFringe_Removal(i))
        enhance.AddAlgorithm(FringeRemoval);
    if (p.getDescreen(i))
        enhance.AddAlgorithm(Descreen);
    if (p.getBack_Removal(i)) {
        if (p.getBR_Level(i) == 0)
            enhance.AddAlgorithm(AutoBackgroundRemoval);
        else
            enhance.AddBackgroundRemoval(p.getBR_Level(i));
    }
    if (p.getAutoExposure(i))
        enhance.AddAlgorithm(AutoExposure);
    if (p.getAutoColor(i))
        enhance.AddAlgorithm(AutoColor);
    const bool watermark = p.getWaterMark(i) && (p.getWM_FirstPageOnly(i) == 0 || m_EnhancedFiles.empty());
    if (watermark && p.getWM_Type(i) == 0 && !p.getWM_Text(i).empty()) {
        const int angleType = p.getWM_AngleStyle(i);
        enhance.AddTextWatermark(p.getWM_Text(i), p.getWM_FontType(i), p.getWM_FontColor(i),
                                 p.getWM_FontStyle(i), angleType, angleType == 2 ? p.getWM_AngleRange(i) : 0,
                                 p.getWM_FontSize(i), p.getWM_AlphaChannel(i));
    } else if (watermark && p.getWM_Type(i) == 1 && !p.getWM_ImagePath(i).empty()) {
        enhance.AddImageWatermark(p.getWM_ImagePath(i));
    }
}

// Whether the profile asks for any enhancement.
int CPixop::IsNeedEnhancement()
{
    const int i = m_nSelectedIndex;
    const s2pcseam::PixopProfile& p = m_Profile;
    if (p.getAutoRotation(i) || p.getDeskew(i) || p.getAutoCrop(i) || p.getFringe_Removal(i) ||
        p.getDescreen(i) || p.getBack_Removal(i) || p.getAutoExposure(i) || p.getAutoColor(i))
        return 1;
    if (p.getWaterMark(i) && ((p.getWM_Type(i) == 0 && !p.getWM_Text(i).empty()) ||
                              (p.getWM_Type(i) == 1 && !p.getWM_ImagePath(i).empty())))
        return 1;
    return 0;
}

// The blank test scaled to the page at 150 pixels per inch.
std::wstring CPixop::GetCommand_BlankPage(CZeloEnhance& enhance)
{
    const int width = static_cast<int>(m_fPDFDocSizeW) * 150;
    const int height = static_cast<int>(m_fPDFDocSizeH) * 150;
    std::wstring wrapper = pixop::Format(
        L"img1=ToGray(Resize(img, %d, %d, 'bad')) if img1 == nil then print('##err_mempfx##:%d ') end", width,
        height, 4002);
    wrapper +=
        L" if IsBlankPage(img1) then print('##blank##') %s else img1=nil collectgarbage('collect') %s end";
    enhance.AddStep(L"ToGray", 4535);
    enhance.AddStep(L"IsBlankPage", 4535);
    return wrapper;
}

// The page script of the next raw page; its name joins m_EnhancedFiles.
void CPixop::BuildPageScript(std::wstring& script, std::vector<std::wstring>& completions)
{
    const std::size_t n = m_EnhancedFiles.size();
    script.clear();
    completions.clear();
    if (n >= m_rawFiles.size())
        return;
    std::wstring source = m_szRawFilePath + m_rawFiles[n];
    std::wstring target = m_szProcPath + GetEhnFileName(static_cast<int>(n));
    IsReadableFile(source);
    source = ToSlashDir(source);
    target = ToSlashDir(target);
    CZeloEnhance enhance;
    std::vector<std::wstring> loadSteps;
    const std::wstring load = pixop::LoadingSRCImageCommand(source, m_nColorScanMode, loadSteps);
    for (const std::wstring& step : loadSteps)
        enhance.AddStep(step, 4535);
    std::wstring wrapper;
    if (m_Profile.getBlankPageDetection(m_nSelectedIndex) > 0)
        wrapper = GetCommand_BlankPage(enhance);
    std::wstring enhancement;
    if (IsNeedEnhancement() == 1) {
        SetEnhCommand(enhance);
        enhancement = enhance.GetCommand();
    }
    std::wstring save, saveCompletion;
    pixop::SaveEnhFileCommand(target, m_nColorScanMode, save, saveCompletion);
    m_EnhancedFiles.push_back(GetEhnFileName(static_cast<int>(n)));
    std::wstring okList = L" print('FromTIFF:OK')";
    for (const std::wstring& step : enhance.GetSteps())
        okList += L" print('" + step + L":OK')";
    std::wstring body = enhancement;
    if (!wrapper.empty()) {
        const std::size_t first = wrapper.find(L"%s");
        wrapper.replace(first, 2, okList);
        wrapper.replace(wrapper.find(L"%s", first + okList.size()), 2, enhancement);
        body = wrapper;
    }
    script = load + L" " + body + L" " + save;
    completions.push_back(L"FromTIFF");
    completions.insert(completions.end(), enhance.GetSteps().begin(), enhance.GetSteps().end());
    completions.push_back(saveCompletion);
    if (m_nColorScanMode != 0)
        completions.push_back(L"ToTIFF");
}

// Starts the next raw page's script on the processing engine.
void CPixop::EnhanceImage()
{
    if (m_EnhancedFiles.size() >= m_rawFiles.size() || !m_pPictor2nd)
        return;
    std::wstring script;
    std::vector<std::wstring> completions;
    BuildPageScript(script, completions);
    HRESULT hr = m_pPictor2nd->SetUpProcessing(script, completions[0], 4535);
    // A failed set-up leaves out the enhancement steps; the save completions still go in.
    const std::size_t saves = m_nColorScanMode != 0 ? 2 : 1;
    for (std::size_t k = 1; k < completions.size(); ++k)
        if (hr == S_OK || k + saves >= completions.size())
            m_pPictor2nd->AddCompletionString(completions[k], 4535);
    m_nProcStep = 4;
    m_pPictor2nd->StartProcessing();
}
