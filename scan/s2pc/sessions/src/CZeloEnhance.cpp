// The enhancement rows and their formatting.
#include "CZeloEnhance.h"

#include "PixopScripts.h"

namespace {

constexpr int kErrorNumber = 4002;

struct Row {
    const wchar_t* script;
    const wchar_t* steps;
    int progress;
};

// The rows in the order of EnhanceAlgorithm.
const Row kRows[] = {
    {L"arresult=AutoRotate({'IM',img},{'LR',%d},{'OR',%d}) img=arresult[1] if img == nil then "
     L"print('##err_mempfx##:%d ') end",
     L"AutoRotate", 4535},
    {L"arresult=Deskew({'IM',img},{'LR',%d},{'OR',0}) img=arresult[1] if img == nil then "
     L"print('##err_mempfx##:%d ') end",
     L"Deskew", 4535},
    {L"croprect=GetAutoCrop(img) img=Crop(img, croprect) if img == nil then print('##err_mempfx##:%d ') end",
     L"GetAutoCrop#Crop#", 4535},
    {L"croprect=GetAutoCrop(img) fmt=string.format('##l_crop##:%d ##t_crop##:%d ##r_crop##:%d "
     L"##b_crop##:%d', "
     L"croprect[1], croprect[2], croprect[3], croprect[4]) print(fmt) print('PreAutoCrop:OK')",
     L"GetAutoCrop#PreAutoCrop#", 4535},
    {L"img=FringeRemoval(img) if img == nil then print('##err_mempfx##:%d ') end", L"FringeRemoval", 4535},
    {L"img=Descreen(img) if img == nil then print('##err_mempfx##:%d ') end", L"Descreen", 4535},
    {L"level=GetBkgLevel(img) img=BackgroundRemoval(img, level) if img == nil then print('##err_mempfx##:%d "
     L"') end",
     L"GetBkgLevel#BackgroundRemoval#", 4535},
    {L"img=BackgroundRemoval(img, %d) if img == nil then print('##err_mempfx##:%d ') end",
     L"BackgroundRemoval", 4535},
    {L"exposure=GetAutoExposure(img) img=SetExposure(img, exposure) if img == nil then "
     L"print('##err_mempfx##:%d ') end",
     L"GetAutoExposure#SetExposure#", 4535},
    {L"colorbalance=GetAutoColor(img) img=ColorCorrection(img, colorbalance) if img == nil then "
     L"print('##err_mempfx##:%d ') end",
     L"GetAutoColor#ColorCorrection#", 4535},
    {L"img=Watermark({'IM',img},%ls) if img == nil then print('##err_mempfx##:%d ') end", L"Watermark", 4535},
    {L"waterimg=FromJPEG('%ls') img=Watermark({'IM',img},{'WI',waterimg},{'AL',0.3}) if img == nil then "
     L"print('##err_mempfx##:%d ') end",
     L"FromJPEG#Watermark#", 4535},
};

} // namespace

// The rows whose only value is the error number; CropReport goes in unchanged.
void CZeloEnhance::AddAlgorithm(EnhanceAlgorithm algorithm)
{
    switch (algorithm) {
    case CropReport:
        Append(algorithm, kRows[algorithm].script);
        break;
    case AutoCrop:
    case FringeRemoval:
    case Descreen:
    case AutoBackgroundRemoval:
    case AutoExposure:
    case AutoColor:
        Append(algorithm, pixop::Format(kRows[algorithm].script, kErrorNumber));
        break;
    default:
        break;
    }
}

void CZeloEnhance::AddAutoRotate(int orientation, int leftToRight)
{
    Append(AutoRotate, pixop::Format(kRows[AutoRotate].script, leftToRight, orientation, kErrorNumber));
}

void CZeloEnhance::AddDeskew(int leftToRight)
{
    Append(Deskew, pixop::Format(kRows[Deskew].script, leftToRight, kErrorNumber));
}

void CZeloEnhance::AddBackgroundRemoval(int level)
{
    Append(BackgroundRemoval, pixop::Format(kRows[BackgroundRemoval].script, level, kErrorNumber));
}

// The text watermark's parameter list, its texts quoted.
void CZeloEnhance::AddTextWatermark(const std::wstring& text, const std::wstring& font, int colour, int style,
                                    int angleType, int angleAmount, int size, float opacity)
{
    std::wstring parameters = pixop::Format(
        L"{'SW','%ls'},{'SF','%ls'},{'NC',%d},{'FS',%d},{'AS',%d},{'AV',%d},{'SZ',%d},{'AL',%f}",
        pixop::QuoteScriptText(text).c_str(), pixop::QuoteScriptText(font).c_str(), colour, style, angleType,
        angleAmount, size, static_cast<double>(opacity));
    Append(TextWatermark, pixop::Format(kRows[TextWatermark].script, parameters.c_str(), kErrorNumber));
}

// The picture watermark with "/" for "\" in its path, quoted.
void CZeloEnhance::AddImageWatermark(const std::wstring& path)
{
    std::wstring slashed = path;
    for (wchar_t& c : slashed)
        if (c == L'\\')
            c = L'/';
    Append(ImageWatermark, pixop::Format(kRows[ImageWatermark].script,
                                         pixop::QuoteScriptText(slashed).c_str(), kErrorNumber));
}

void CZeloEnhance::AddStep(const std::wstring& name, int progress)
{
    m_Steps.push_back(name);
    m_Progress.push_back(progress);
}

// The line, a blank, then each "#"-ended step name (or the single name) with the row's number.
void CZeloEnhance::Append(EnhanceAlgorithm algorithm, const std::wstring& line)
{
    m_strCommand += line + L" ";
    std::wstring steps = kRows[algorithm].steps;
    if (steps.find(L'#') == std::wstring::npos) {
        AddStep(steps, kRows[algorithm].progress);
        return;
    }
    std::size_t pos = 0, hash;
    while ((hash = steps.find(L'#', pos)) != std::wstring::npos) {
        AddStep(steps.substr(pos, hash - pos), kRows[algorithm].progress);
        pos = hash + 1;
    }
}
