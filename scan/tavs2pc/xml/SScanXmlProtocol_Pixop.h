// The scan-profile protocol of devices served by the image-script session, with the image-option
// and quality readers of the image-script builder.
#pragma once

#include "SScanXmlProtocolBase.h"

#include <cstdint>

namespace SXMLProtocolHelper {

class SScanXmlProtocol_Pixop : public SScanXmlProtocolBase {
public:
    SScanXmlProtocol_Pixop();
    explicit SScanXmlProtocol_Pixop(const char* text);
    explicit SScanXmlProtocol_Pixop(const std::string& text);
    ~SScanXmlProtocol_Pixop() override;

    std::string get_XML_SCAN_APP_LIST() override;
    // A new entry of the nine template elements, without attributes.
    TiXmlElement* CreateAppListTemplete();
    // Fills `list` from `profile` as entry `number`; always 0.
    int QvrProfile2DeviceProfile(TiXmlElement* profile, TiXmlElement* list, int number);

    // imagesetup/enhancements and imagesetup/imageadjustment of a profile, or null.
    TiXmlElement* GetEnhancementsNode(int index);
    TiXmlElement* GetImageAdjustmentNode(int index);

    int getBlankPageDetection(int index);
    int getBPD_Type(int index);
    int getWaterMark(int index);
    int getWM_Type(int index);
    std::wstring getWM_Text(int index);
    std::wstring getWM_ImagePath(int index);
    std::wstring getWM_FontType(int index);
    std::uint32_t getWM_FontColor(int index);
    int getWM_FontStyle(int index);
    int getWM_FontSize(int index);
    float getWM_AlphaChannel(int index);
    int getWM_AngleStyle(int index);
    int getWM_AngleRange(int index);
    int getWM_FirstPageOnly(int index);
    int getAutoRotation(int index);
    int getAR_Orientation(int index);
    int getAR_R2L(int index);
    int getDeskew(int index);
    int getAutoCrop(int index);

    int getFringe_Removal(int index);
    int getDescreen(int index);
    int getBack_Removal(int index);
    int getBR_Level(int index);
    int getAutoExposure(int index);
    int getAutoColor(int index);

    int getQualityLevel(int index);
    std::string getQualityString(int index, const std::string& formatId);
    std::wstring getJPEGquality(int index);
    std::wstring getPDFquality(int index);
    // The Value of pcscansettings/UIType ("LCD" or "NoneLCD"), empty when missing.
    std::string GetUIType();

protected:
    const char* ClassName() const override { return "SXMLProtocolHelper::SScanXmlProtocol_Pixop"; }
    bool IsLight() const override { return false; }

private:
    // Text below imageadjustment or enhancements, traced with `label`.
    std::string Adjustment(int index, std::initializer_list<const char*> path, const char* def,
                           const char* label);
    std::string Enhancement(int index, std::initializer_list<const char*> path, const char* def,
                            const char* label);
    // The quality word of a file format: 90 "Best", 70 "Better", else "Normal".
    std::wstring QualityWord(int index, const char* formatId, const char* kind);
};

} // namespace SXMLProtocolHelper
