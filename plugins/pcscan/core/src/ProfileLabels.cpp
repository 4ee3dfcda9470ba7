#include "pcscan/ProfileLabels.h"

#include "common/MsXmlWrapper.h"
#include "pcscan/ScanProfileMgr.h"

#include <string>

namespace {

// One caption: the node (empty repeats the row above), the attribute and the English text.
struct Label {
    std::wstring path;
    std::wstring attribute;
    std::wstring text;
};

// Texts made once.
const Label kLabels[] = {
    {L"/profile/basic", L"LABEL", L"Scan Settings"},
    {L"/profile/basic/imagetype", L"LABEL", L"Image Type:"},
    {L"/profile/basic/resolution", L"LABEL", L"Resolution:"},
    {L"/profile/basic/OriginalType", L"LABEL", L"Original Type"},
    {L"/profile/basic/DarknessN", L"LABEL", L"Darkness"},
    {L"/profile/basic/OrientationP", L"LABEL", L"Orientation"},
    {L"/profile/basic/Quality", L"LABEL", L"Quality"},
    {L"/profile/basic/scansize", L"LABEL", L"Scan Size:"},
    {L"/profile/basic/duplex", L"LABEL", L"ADF Duplex:"},
    {L"/profile/basic/saveto", L"LABEL", L"Save To:"},
    {L"", L"FILESETTINGS", L"File Settings"},
    {L"/profile/basic/format", L"LABEL", L"Format"},
    {L"", L"QUALITY", L"Quality"},
    {L"/profile/basic/ocr", L"LABEL", L"OCR Language"},
    {L"/profile/basic/actionaftersaving", L"LABEL", L"Actions after Saving"},
    {L"", L"NOTIFY", L"Notify me when complete"},
    {L"", L"OPENWITH", L"Open with default application"},
    {L"", L"EMAIL", L"E-mail"},
    {L"", L"NONE", L"None"},
    {L"/profile/imagesetup/enhancements", L"LABEL", L"Image Enhancement"},
    {L"/profile/imagesetup/enhancements/descreen", L"LABEL", L"Descreen"},
    {L"/profile/imagesetup/enhancements/fringescreen", L"LABEL", L"Fringe Removal"},
    {L"/profile/imagesetup/enhancements/autoexposure", L"LABEL", L"Auto Exposure"},
    {L"/profile/imagesetup/enhancements/autocolorbalance", L"LABEL", L"Auto Color Balance"},
    {L"/profile/imagesetup/enhancements/backgroundremoval", L"LABEL", L"Background Removal"},
    {L"", L"auto", L"Auto"},
    {L"", L"manual", L"Manual"},
    {L"/profile/imagesetup/imageadjustment", L"LABEL", L"Image Adjustment"},
    {L"/profile/imagesetup/imageadjustment/autocrop", L"LABEL", L"Auto Crop"},
    {L"/profile/imagesetup/imageadjustment/autostraighten", L"LABEL", L"Auto Straighten"},
    {L"/profile/imagesetup/imageadjustment/autorotation", L"LABEL", L"Auto Rotation"},
    {L"", L"AUTO", L"Auto"},
    {L"", L"PORTRAIT", L"Portrait"},
    {L"", L"LANDSCAPE", L"Landscape"},
    {L"/profile/imagesetup/imageadjustment/blankpagedetection", L"LABEL", L"Blank Page Detection"},
    {L"", L"DELETE", L"Delete page"},
    {L"", L"SEPERATE", L"Seperated Files"},
    {L"/profile/imagesetup/imageadjustment/watermark", L"LABEL", L"Watermark"},
};

} // namespace

// Each row on its node, in the table's order.
void AddProfileLabels(MsXmlWrapper& doc)
{
    xmlNode* node = nullptr;
    for (const Label& label : kLabels) {
        if (!label.path.empty())
            node = doc.SelectFirst(label.path);
        SetLocalizedAttribute(node, doc, label.attribute, label.text);
    }
}

// The translation as the attribute's value.
void SetLocalizedAttribute(xmlNode* node, MsXmlWrapper& doc, const std::wstring& attribute,
                           const std::wstring& text)
{
    std::wstring localized = ScanProfileMgr::Instance()->LocalizeText(text);
    if (node == nullptr || !doc.GetDocument())
        return;
    MsXmlWrapper::SetAttribute(node, attribute, localized);
}
