// The Pixop class's protocol: its application list and the image-option readers.
#include "SScanXmlProtocol_Pixop.h"

#include "AppListEntry.h"
#include "TavS2PCLog.h"
#include "XmlNodes.h"

#include <plat/text.h>

#include <cctype>
#include <cstdlib>

namespace SXMLProtocolHelper {
namespace {

// The C library's unsigned conversion on 32 bits: a minus sign negates modulo 2^32, values past
// the range give the largest value.
std::uint32_t ToUnsigned32(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::uint64_t mag = 0;
    bool overflow = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        mag = mag * 10 + static_cast<unsigned>(text[i] - '0');
        if (mag > 0xFFFFFFFFull) {
            overflow = true;
            mag = 0xFFFFFFFFull;
        }
    }
    if (overflow)
        return 0xFFFFFFFFu;
    return negative ? static_cast<std::uint32_t>(0x100000000ull - mag) : static_cast<std::uint32_t>(mag);
}

} // namespace

// Makes the object.
SScanXmlProtocol_Pixop::SScanXmlProtocol_Pixop()
{
    S2PC_METHOD_TRACE();
}

// Makes the object.
SScanXmlProtocol_Pixop::SScanXmlProtocol_Pixop(const char* text)
{
    S2PC_METHOD_TRACE();
    ParseForConstructor(text);
}

// Makes the object.
SScanXmlProtocol_Pixop::SScanXmlProtocol_Pixop(const std::string& text) : SScanXmlProtocol_Pixop(text.c_str())
{
}

// Releases the object.
SScanXmlProtocol_Pixop::~SScanXmlProtocol_Pixop()
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE(" ~SScanXmlProtocol_Pixop()\n");
}

// The application list for the device.
std::string SScanXmlProtocol_Pixop::get_XML_SCAN_APP_LIST()
{
    S2PC_METHOD_TRACE();
    return BuildAppList(
        [this] { return CreateAppListTemplete(); },
        [this](TiXmlElement* p, TiXmlElement* l, int n) { QvrProfile2DeviceProfile(p, l, n); });
}

// A new entry of the thirteen template elements, without attributes.
TiXmlElement* SScanXmlProtocol_Pixop::CreateAppListTemplete()
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE(" CreateAppListTemplete()\n");
    return NewAppListEntry({"AppIndex", "AppName", "AppType", "Resolution", "Color", "FileFormat", "ScanSize",
                            "DuplexScan", "Orientation"});
}

// Fills `list` from `profile` as entry `number`; always 0.
int SScanXmlProtocol_Pixop::QvrProfile2DeviceProfile(TiXmlElement* profile, TiXmlElement* list, int number)
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE(" QvrProfile2DeviceProfile()\n");
    AppListRules rules;
    rules.formatOldForm = true;
    rules.duplexOnlyWhenPresent = true;
    rules.orientationInScansize = true;
    rules.traceMissingFormat = true;
    FillAppListEntry(profile, list, number, rules,
                     [this](TiXmlNode* n, const std::string& d) { return GetNodeText(n, d); });
    return 0;
}

// imagesetup/enhancements and imagesetup/imageadjustment of a profile, or null.
TiXmlElement* SScanXmlProtocol_Pixop::GetEnhancementsNode(int index)
{
    return FindPath(GetProfileNode(index), {"imagesetup", "enhancements"});
}

// Reads image adjustment node of a profile.
TiXmlElement* SScanXmlProtocol_Pixop::GetImageAdjustmentNode(int index)
{
    return FindPath(GetProfileNode(index), {"imagesetup", "imageadjustment"});
}

// Text below imageadjustment or enhancements, traced with `label`.
std::string SScanXmlProtocol_Pixop::Adjustment(int index, std::initializer_list<const char*> path,
                                               const char* def, const char* label)
{
    std::string v = ReadTextBelow(GetImageAdjustmentNode(index), path, def);
    S2PC_TRACE(" %s : %s \n", label, v.c_str());
    return v;
}

// Text below enhancements, traced with its label.
std::string SScanXmlProtocol_Pixop::Enhancement(int index, std::initializer_list<const char*> path,
                                                const char* def, const char* label)
{
    std::string v = ReadTextBelow(GetEnhancementsNode(index), path, def);
    S2PC_TRACE(" %s : %s \n", label, v.c_str());
    return v;
}

// Reads blank page detection of a profile.
int SScanXmlProtocol_Pixop::getBlankPageDetection(int index)
{
    return ToCount(
        Adjustment(index, {"blankpagedetection", "enabled"}, "0", "getBlankPageDetection->enabled"));
}

// Reads b p d_ type of a profile.
int SScanXmlProtocol_Pixop::getBPD_Type(int index)
{
    return ToCount(Adjustment(index, {"blankpagedetection", "type"}, "0", "getBPD_Type->type"));
}

// Reads water mark of a profile.
int SScanXmlProtocol_Pixop::getWaterMark(int index)
{
    return ToCount(Adjustment(index, {"watermark", "enabled"}, "0", "getWaterMark"));
}

// Reads w m_ type of a profile.
int SScanXmlProtocol_Pixop::getWM_Type(int index)
{
    std::string v = Adjustment(index, {"watermark", "type"}, "text", "getWM_Type");
    return (v == "text" || v == "0") ? 0 : 1;
}

// Reads w m_ text of a profile.
std::wstring SScanXmlProtocol_Pixop::getWM_Text(int index)
{
    return plat::fromUtf8(
        Adjustment(index, {"watermark", "info", "texts", "selected"}, "Draft", "getWM_Text"));
}

// Reads w m_ image path of a profile.
std::wstring SScanXmlProtocol_Pixop::getWM_ImagePath(int index)
{
    return plat::fromUtf8(
        Adjustment(index, {"watermark", "info", "imagefile"}, "c:\\test.png", "getWM_ImagePath"));
}

// Reads w m_ font type of a profile.
std::wstring SScanXmlProtocol_Pixop::getWM_FontType(int index)
{
    return plat::fromUtf8(Adjustment(index, {"watermark", "info", "font"}, "system", "getWM_FontType"));
}

// Reads w m_ font color of a profile.
std::uint32_t SScanXmlProtocol_Pixop::getWM_FontColor(int index)
{
    std::uint32_t color =
        ToUnsigned32(Adjustment(index, {"watermark", "info", "color"}, "0", "getWM_FontColor"));
    S2PC_TRACE(" getWM_FontColor dw: %d \n", static_cast<int>(color));
    return color;
}

// Reads w m_ font style of a profile.
int SScanXmlProtocol_Pixop::getWM_FontStyle(int index)
{
    return ToCount(Adjustment(index, {"watermark", "info", "style"}, "0", "getWM_FontStyle"));
}

// Reads w m_ font size of a profile.
int SScanXmlProtocol_Pixop::getWM_FontSize(int index)
{
    return ToCount(Adjustment(index, {"watermark", "info", "size"}, "72", "getWM_FontSize"));
}

// Reads w m_ alpha channel of a profile.
float SScanXmlProtocol_Pixop::getWM_AlphaChannel(int index)
{
    std::string v = Adjustment(index, {"watermark", "info", "shade"}, "1", "getWM_AlphaChannel");
    float shade = std::strtof(v.c_str(), nullptr);
    return shade < 0 || shade != shade ? 0.0f : shade;
}

// Reads w m_ angle style of a profile.
int SScanXmlProtocol_Pixop::getWM_AngleStyle(int index)
{
    return ToCount(Adjustment(index, {"watermark", "info", "angle", "type"}, "0", "getWM_AngleStyle"));
}

// Reads w m_ angle range of a profile.
int SScanXmlProtocol_Pixop::getWM_AngleRange(int index)
{
    return ToCount(Adjustment(index, {"watermark", "info", "angle", "amount"}, "0", "getWM_AngleRange"));
}

// Reads w m_ first page only of a profile.
int SScanXmlProtocol_Pixop::getWM_FirstPageOnly(int index)
{
    return ToCount(Adjustment(index, {"watermark", "info", "firstpageonly"}, "0", "getWM_FirstPageOnly"));
}

// Reads auto rotation of a profile.
int SScanXmlProtocol_Pixop::getAutoRotation(int index)
{
    return ToCount(Adjustment(index, {"autorotation", "enabled"}, "0", "getAutoRotation"));
}

// Reads a r_ orientation of a profile.
int SScanXmlProtocol_Pixop::getAR_Orientation(int index)
{
    std::string v = UpperAscii(Adjustment(index, {"autorotation", "type"}, "0", "getAR_Orientation"));
    if (v == "AUTO")
        return 0;
    if (v == "PORTRAIT")
        return 1;
    if (v == "LANDSCAPE")
        return 2;
    return ToCount(v);
}

// Reads a r_ r2 l of a profile.
int SScanXmlProtocol_Pixop::getAR_R2L(int index)
{
    return ToCount(Adjustment(index, {"autorotation", "ltor"}, "0", "getAR_R2L"));
}

// Reads deskew of a profile.
int SScanXmlProtocol_Pixop::getDeskew(int index)
{
    return ToCount(Adjustment(index, {"autostraighten"}, "0", "getDeskew"));
}

// Reads auto crop of a profile.
int SScanXmlProtocol_Pixop::getAutoCrop(int index)
{
    return ToCount(Adjustment(index, {"autocrop"}, "0", "getAutoCrop"));
}

// Reads fringe_ removal of a profile.
int SScanXmlProtocol_Pixop::getFringe_Removal(int index)
{
    return ToCount(Enhancement(index, {"fringescreen"}, "0", "getFringe_Removal"));
}

// Reads descreen of a profile.
int SScanXmlProtocol_Pixop::getDescreen(int index)
{
    return ToCount(Enhancement(index, {"descreen"}, "0", "getDescreen"));
}

// Reads back_ removal of a profile.
int SScanXmlProtocol_Pixop::getBack_Removal(int index)
{
    return ToCount(Enhancement(index, {"backgroundremoval", "enabled"}, "0", "getBack_Removal"));
}

// Reads b r_ level of a profile.
int SScanXmlProtocol_Pixop::getBR_Level(int index)
{
    return ToInt(Enhancement(index, {"backgroundremoval", "amount"}, "0", "getBR_Level"));
}

// Reads auto exposure of a profile.
int SScanXmlProtocol_Pixop::getAutoExposure(int index)
{
    return ToCount(Enhancement(index, {"autoexposure"}, "0", "getAutoExposure"));
}

// Reads auto color of a profile.
int SScanXmlProtocol_Pixop::getAutoColor(int index)
{
    return ToCount(Enhancement(index, {"autocolorbalance"}, "0", "getAutoColor"));
}

// Reads quality level of a profile.
int SScanXmlProtocol_Pixop::getQualityLevel(int index)
{
    std::string v = ReadText(index, {"basic", "format", "quality"}, "50");
    S2PC_TRACE(" getQualityLevel : %s \n", v.c_str());
    int level = ToInt(v);
    return level < 50 ? 50 : level;
}

// Reads quality string of a profile.
std::string SScanXmlProtocol_Pixop::getQualityString(int index, const std::string& formatId)
{
    S2PC_TRACE(" getQualityString(%d, %s)\n", index, formatId.c_str());
    if (TiXmlElement* format = FindPath(GetProfileNode(index), {"basic", "format"})) {
        S2PC_TRACE(" getQualityString, parsing types ");
        for (TiXmlElement* t = FirstChildElement(format, "type"); t; t = t->NextSiblingElement("type"))
            if (HasAttribute(t, "id") && AttributeText(t, "id") == formatId)
                return ReadTextBelow(t, {"quality"}, "50");
    }
    S2PC_TRACE(" getQualityString not found ");
    return {};
}

// The quality word of a file format: 90 "Best", 70 "Better", else "Normal".
std::wstring SScanXmlProtocol_Pixop::QualityWord(int index, const char* formatId, const char* kind)
{
    std::string v = getQualityString(index, formatId);
    S2PC_TRACE(" get%squalityString : %s\n", kind, v.c_str());
    if (v.empty())
        v = ReadText(index, {"basic", "format", "quality"}, "50");
    S2PC_TRACE(" get%squality : %s \n", kind, v.c_str());
    int q = ToInt(v);
    return q == 90 ? L"Best" : q == 70 ? L"Better" : L"Normal";
}

// Reads j p e gquality of a profile.
std::wstring SScanXmlProtocol_Pixop::getJPEGquality(int index)
{
    return QualityWord(index, "FORMAT_JPEG", "JPEG");
}

// Reads p d fquality of a profile.
std::wstring SScanXmlProtocol_Pixop::getPDFquality(int index)
{
    return QualityWord(index, "FORMAT_PDF", "PDF");
}

// The Value of pcscansettings/UIType ("LCD" or "NoneLCD"), empty when missing.
std::string SScanXmlProtocol_Pixop::GetUIType()
{
    TiXmlElement* ui = FindPath(&m_doc, {"pcscansettings", "UIType"});
    if (!ui)
        return {};
    std::string v = AttributeText(ui, "Value");
    S2PC_TRACE(" UIType : %s\n", v.c_str());
    return v;
}

} // namespace SXMLProtocolHelper
