// The scan-profile document as the script session reads it, until the program's own profile parser
// arrives: the selected `profile` element under pcscansettings/profiles and the getters the session
// uses, each a path of first child elements below it.
#pragma once

#include "ProfileValues.h"
#include "plat/xml.h"

#include <optional>
#include <string>

namespace s2pcseam {

class PixopProfile {
public:
    // The placeholder text the sessions pass; the document comes with SetSource.
    explicit PixopProfile(std::wstring placeholder);
    // Loads the document; FALSE when it cannot be parsed.
    int SetSource(std::string& text);
    // The profile element at the index (from 0), or null.
    xmlNode* GetProfileNode(int index) const;
    // The text of the element at the path ("basic/duplex") below the profile; nullopt when a step
    // is missing.
    std::optional<std::string> ReadText(int index, const char* path) const;
    // The element at the path below the profile, or null.
    xmlNode* NodeAt(int index, const char* path) const;
    // The attribute of the element at the path; nullopt when the element or the attribute is missing.
    std::optional<std::string> ReadAttribute(int index, const char* path, const char* name) const;
    // The profile's own scan size (basic/scansize/custom), nullopt when it has none that reads.
    std::optional<pixop::PaperSize> getCustomSize(int index) const;

    int getOCR(int index) const { return ReadInt(index, "basic/ocr/enabled"); }
    std::string getFileType(int index) const;
    std::wstring getFilePrefix(int index) const;
    std::wstring GetOutputFileName(int index) const;
    std::wstring getJPEGquality(int index) const;
    std::wstring getPDFquality(int index) const;
    int getBlankPageDetection(int index) const
    {
        return ReadInt(index, "imagesetup/imageadjustment/blankpagedetection/enabled");
    }
    int getBPD_Type(int index) const
    {
        return ReadInt(index, "imagesetup/imageadjustment/blankpagedetection/type");
    }
    int getWaterMark(int index) const
    {
        return ReadInt(index, "imagesetup/imageadjustment/watermark/enabled");
    }
    int getWM_Type(int index) const { return ReadInt(index, "imagesetup/imageadjustment/watermark/type"); }
    std::wstring getWM_Text(int index) const
    {
        return ReadWide(index, "imagesetup/imageadjustment/watermark/info/texts/selected", L"Draft");
    }
    std::wstring getWM_ImagePath(int index) const
    {
        return ReadWide(index, "imagesetup/imageadjustment/watermark/info/imagefile", L"c:\\test.png");
    }
    std::wstring getWM_FontType(int index) const
    {
        return ReadWide(index, "imagesetup/imageadjustment/watermark/info/font", L"system");
    }
    int getWM_FontStyle(int index) const
    {
        return ReadInt(index, "imagesetup/imageadjustment/watermark/info/style");
    }
    int getWM_FontSize(int index) const
    {
        return ReadInt(index, "imagesetup/imageadjustment/watermark/info/size");
    }
    int getWM_AngleStyle(int index) const
    {
        return ReadInt(index, "imagesetup/imageadjustment/watermark/info/angle/type");
    }
    int getWM_AngleRange(int index) const
    {
        return ReadInt(index, "imagesetup/imageadjustment/watermark/info/angle/amount");
    }
    int getWM_FirstPageOnly(int index) const
    {
        return ReadInt(index, "imagesetup/imageadjustment/watermark/info/firstpageonly");
    }
    int getAutoRotation(int index) const
    {
        return ReadInt(index, "imagesetup/imageadjustment/autorotation/enabled");
    }
    int getAR_R2L(int index) const { return ReadInt(index, "imagesetup/imageadjustment/autorotation/ltor"); }
    int getDeskew(int index) const { return ReadInt(index, "imagesetup/imageadjustment/autostraighten"); }
    int getAutoCrop(int index) const { return ReadInt(index, "imagesetup/imageadjustment/autocrop"); }
    int getFringe_Removal(int index) const { return ReadInt(index, "imagesetup/enhancements/fringescreen"); }
    int getDescreen(int index) const { return ReadInt(index, "imagesetup/enhancements/descreen"); }
    int getBack_Removal(int index) const
    {
        return ReadInt(index, "imagesetup/enhancements/backgroundremoval/enabled");
    }
    int getBR_Level(int index) const
    {
        return ReadInt(index, "imagesetup/enhancements/backgroundremoval/amount");
    }
    int getAutoExposure(int index) const { return ReadInt(index, "imagesetup/enhancements/autoexposure"); }
    int getAutoColor(int index) const { return ReadInt(index, "imagesetup/enhancements/autocolorbalance"); }
    int getWM_FontColor(int index) const;
    float getWM_AlphaChannel(int index) const;
    int getAR_Orientation(int index) const;

private:
    // A decimal number at the path, 0 when missing.
    int ReadInt(int index, const char* path) const;
    // The text at the path as wide text, the default when missing.
    std::wstring ReadWide(int index, const char* path, const wchar_t* fallback) const;

    plat::xml::DocPtr m_doc;
    std::wstring m_stamp; // date and time of construction, "%04d%02d%02d_%02d%02d%02d%02d"
};

} // namespace s2pcseam
