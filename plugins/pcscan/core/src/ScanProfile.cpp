#include "pcscan/ScanProfile.h"

#include "pcscan/ParsedText.h"

#include "common/MsXmlWrapper.h"
#include "pcscan/OutputFormatElements.h"
#include "pcscan/ProfileLabels.h"
#include "pcscan/ScanProfileMgr.h"

#include <plat/text.h>
#include <plat/xml.h>

namespace {

constexpr LONG kNotFound = static_cast<LONG>(ERROR_NOT_FOUND);

const wchar_t* const kBasic = L"/profile/basic";

// A flag as stored: "1" or "0".
const wchar_t* flag(bool value)
{
    return value ? L"1" : L"0";
}

// A stored flag: true only for the exact text "1" (a missing node is false).
bool flagOf(const MsXmlWrapper& doc, const wchar_t* path)
{
    std::wstring text;
    doc.SelectText(path, text);
    return text == L"1";
}

// The four options that the profile holds only when the device lists them.
struct EnumOption {
    const wchar_t* element;
    int code;
    std::wstring ScanProfile::*member;
    const CapsTextMap ScanDeviceCaps::*names;
};
const EnumOption kEnumOptions[] = {
    {L"OriginalType", CAPS_ORIGINAL_TYPE, &ScanProfile::originalType, &ScanDeviceCaps::originalTypeNames_},
    {L"DarknessN", CAPS_DARKNESS, &ScanProfile::darkness, &ScanDeviceCaps::darknessNames_},
    {L"OrientationP", CAPS_ORIENTATION, &ScanProfile::orientation, &ScanDeviceCaps::orientationNames_},
    {L"Quality", CAPS_QUALITY, &ScanProfile::quality, &ScanDeviceCaps::qualityNames_},
};

// The flags and texts of the image set-up, by path.
struct FlagField {
    const wchar_t* path;
    bool ScanProfile::*member;
};
const FlagField kEnhancementFlags[] = {
    {L"/profile/imagesetup/enhancements/descreen", &ScanProfile::descreen},
    {L"/profile/imagesetup/enhancements/fringescreen", &ScanProfile::fringeScreen},
    {L"/profile/imagesetup/enhancements/autoexposure", &ScanProfile::autoExposure},
    {L"/profile/imagesetup/enhancements/autocolorbalance", &ScanProfile::autoColorBalance},
    {L"/profile/imagesetup/enhancements/backgroundremoval/enabled", &ScanProfile::backgroundRemoval},
};
const FlagField kAdjustmentFlags[] = {
    {L"/profile/imagesetup/imageadjustment/autocrop", &ScanProfile::autoCrop},
    {L"/profile/imagesetup/imageadjustment/autostraighten", &ScanProfile::autoStraighten},
    {L"/profile/imagesetup/imageadjustment/autorotation/enabled", &ScanProfile::autoRotation},
};

struct TextField {
    const wchar_t* path;
    std::wstring ScanProfile::*member;
};
const TextField kEnhancementTexts[] = {
    {L"/profile/imagesetup/enhancements/backgroundremoval/type", &ScanProfile::backgroundRemovalType},
    {L"/profile/imagesetup/enhancements/backgroundremoval/amount", &ScanProfile::backgroundRemovalAmount},
};
const TextField kAdjustmentTexts[] = {
    {L"/profile/imagesetup/imageadjustment/autorotation/type", &ScanProfile::autoRotationType},
    {L"/profile/imagesetup/imageadjustment/autorotation/ltor", &ScanProfile::autoRotationLtoR},
};
const wchar_t* const kBlankEnabled = L"/profile/imagesetup/imageadjustment/blankpagedetection/enabled";
const wchar_t* const kBlankType = L"/profile/imagesetup/imageadjustment/blankpagedetection/type";
const wchar_t* const kBarcode = L"/profile/imagesetup/imageadjustment/barcodeseparation";
const wchar_t* const kWatermark = L"/profile/imagesetup/imageadjustment/watermark";

} // namespace

// The source's capabilities, or the settings plug-in's device shown.
const ScanDeviceCaps& ScanProfile::Caps() const
{
    return source_ != nullptr ? source_->Caps() : ScanProfileMgr::Instance()->caps_;
}

// A text that parses is read.
void ScanProfile::ReadXml(const std::wstring& xml)
{
    MsXmlWrapper doc(xml, false);
    if (doc.IsLoaded())
        ReadDocument(doc);
}

// The members from the document, in the order of the profile's paths.
void ScanProfile::ReadDocument(MsXmlWrapper& doc)
{
    const ScanDeviceCaps& device = Caps();
    doc.SelectAttribute(L"/profile", L"name", name);
    doc.SelectAttribute(L"/profile", L"displayname", displayName);
    doc.SelectText(L"/profile/basic/imagetype", imageType);
    doc.SelectText(L"/profile/basic/resolution", resolution);
    doc.SelectText(L"/profile/basic/scansize/type", scanSize);
    if (device.customSizeSupported_ && (!rules_.customSizeOnlyWhenSelected || scanSize == L"SIZE_CUSTOM")) {
        doc.SelectAttribute(L"/profile/basic/scansize/CustomWidth", L"CURRENT", customWidth);
        doc.SelectAttribute(L"/profile/basic/scansize/CustomHeight", L"CURRENT", customHeight);
        doc.SelectAttribute(L"/profile/basic/scansize/CustomHeight", L"UNIT", customUnit);
    }
    for (const EnumOption& o : kEnumOptions) {
        if ((device.*o.names).empty())
            continue;
        if (doc.SelectText(std::wstring(kBasic) + L"/" + o.element, this->*o.member) == kNotFound &&
            rules_.enumDefaults)
            this->*o.member = device.GetEnumDefault(o.code);
    }
    if (rules_.duplexCleared)
        duplex.clear();
    doc.SelectText(L"/profile/basic/duplex", duplex);
    doc.SelectText(L"/profile/basic/saveto", saveTo);
    doc.SelectText(L"/profile/basic/format/prefix", filePrefix);
    doc.SelectText(L"/profile/basic/format/decoration", fileDecoration);
    doc.SelectText(L"/profile/basic/format/defaultquality", defaultQuality);
    doc.SelectText(L"/profile/basic/format/selectedtype", selectedFormat);
    if (defaultQuality.empty())
        doc.SelectText(L"/profile/basic/format/quality", defaultQuality);
    if (defaultQuality.empty())
        defaultQuality = L"50";
    if (selectedFormat.empty())
        doc.SelectText(L"/profile/basic/format/type[@supported='1']", selectedFormat);
    if (selectedFormat.empty())
        selectedFormat = L"FORMAT_JPEG";

    if (source_ != nullptr)
        source_->BuildOutputFormatTable(formats);
    else
        ScanProfileMgr::Instance()->BuildOutputFormatTable(formats);
    ReadFormatQualities(doc, formats);

    doc.SelectText(L"/profile/basic/ocr/ocrlanguage", ocrLanguage);
    deleteOnOcr = flagOf(doc, L"/profile/basic/ocr/deleteonocr");
    doc.SelectText(L"/profile/basic/actionaftersaving/type", actionType);
    doc.SelectText(L"/profile/basic/actionaftersaving/application", actionApplication);
    for (const FlagField& f : kEnhancementFlags)
        this->*f.member = flagOf(doc, f.path);
    for (const TextField& t : kEnhancementTexts)
        doc.SelectText(t.path, this->*t.member);
    for (const FlagField& f : kAdjustmentFlags)
        this->*f.member = flagOf(doc, f.path);
    for (const TextField& t : kAdjustmentTexts)
        doc.SelectText(t.path, this->*t.member);
    blankPageDetection = flagOf(doc, kBlankEnabled);
    doc.SelectText(kBlankType, blankPageDetectionType);
    barcodeSeparation = flagOf(doc, kBarcode);
    watermarkEnabled = flagOf(doc, L"/profile/imagesetup/imageadjustment/watermark/enabled");
    doc.SelectText(L"/profile/imagesetup/imageadjustment/watermark/type", watermark.type);
    if (xmlNode* info = doc.SelectFirst(L"/profile/imagesetup/imageadjustment/watermark/info"))
        watermark.ReadInfoElement(info, rules_.watermarkAsStored);
}

// The stored form.
std::wstring ScanProfile::GetStoredXml()
{
    return Write(false);
}

// The page form.
std::wstring ScanProfile::GetPageXml()
{
    return Write(true);
}

// The template with every member set in, in the order of the profile's paths.
std::wstring ScanProfile::Write(bool pageForm)
{
    const xmlDoc* parsedTemplate = ParsedText(templateXml);
    if (parsedTemplate == nullptr)
        return {};
    MsXmlWrapper doc(parsedTemplate, true);
    const ScanDeviceCaps& device = Caps();
    doc.SelectUpdateAttribute(L"/profile", L"name", name);
    const std::wstring shown = displayName.empty() ? name : displayName;
    std::wstring existing;
    if (pageForm || doc.SelectAttribute(L"/profile", L"displayname", existing) == 0)
        doc.SelectUpdateAttribute(L"/profile", L"displayname", shown);
    else
        doc.SelectSetAttribute(L"/profile", L"displayname", name);

    // Colour mode: the page form takes the device's default for one the format does not allow.
    bool colorAllowed = device.IsColorAllowedForFormat(imageType, selectedFormat);
    std::wstring fallback;
    if (pageForm && !colorAllowed && device.GetListDefault(CAPS_DEFAULT_SCAN_COLOR, fallback)) {
        imageType = fallback;
        colorAllowed = device.IsColorAllowedForFormat(imageType, selectedFormat);
    }
    doc.SelectSetText(L"/profile/basic/imagetype", imageType);
    doc.SelectUpdateAttribute(L"/profile/basic/imagetype", L"supported", flag(colorAllowed));

    for (const EnumOption& o : kEnumOptions) {
        if ((device.*o.names).empty())
            continue;
        xmlNode* added = nullptr;
        doc.SelectAppendChild(kBasic, o.element, L"", added);
        if (pageForm && (this->*o.member).empty())
            this->*o.member = device.GetEnumDefault(o.code);
        doc.SelectSetText(std::wstring(kBasic) + L"/" + o.element, this->*o.member);
    }

    bool resolutionSupported = device.IsResolutionSupported(resolution);
    if (pageForm && !resolutionSupported && device.GetListDefault(CAPS_DEFAULT_RESOLUTION, fallback)) {
        resolution = fallback;
        resolutionSupported = true;
    }
    doc.SelectSetText(L"/profile/basic/resolution", resolution);
    doc.SelectUpdateAttribute(L"/profile/basic/resolution", L"supported", flag(resolutionSupported));

    bool sizeSupported = device.IsScanSizeSupported(scanSize);
    if (pageForm && !sizeSupported && device.GetListDefault(CAPS_DEFAULT_SCAN_SIZE, fallback)) {
        scanSize = fallback;
        sizeSupported = true;
    }
    doc.SelectSetText(L"/profile/basic/scansize/type", scanSize);
    WriteCustomSize(doc);
    doc.SelectUpdateAttribute(L"/profile/basic/scansize/type", L"supported", flag(sizeSupported));

    doc.SelectSetText(L"/profile/basic/duplex", duplex);
    doc.SelectUpdateAttribute(L"/profile/basic/duplex", L"supported", flag(device.dadfSupported_));
    doc.SelectSetText(L"/profile/basic/saveto", saveTo);
    doc.SelectSetText(L"/profile/basic/format/prefix", filePrefix);
    doc.SelectSetText(L"/profile/basic/format/decoration", fileDecoration);
    doc.SelectSetText(L"/profile/basic/format/defaultquality", defaultQuality);
    doc.SelectSetText(L"/profile/basic/format/selectedtype", selectedFormat);
    doc.SelectUpdateAttribute(L"/profile", L"supported", flag(WriteFormats(doc)));

    doc.SelectSetText(L"/profile/basic/ocr/ocrlanguage", ocrLanguage);
    doc.SelectSetText(L"/profile/basic/ocr/deleteonocr", flag(deleteOnOcr));
    doc.SelectSetText(L"/profile/basic/actionaftersaving/type", actionType);
    doc.SelectSetText(L"/profile/basic/actionaftersaving/application", actionApplication);
    for (const FlagField& f : kEnhancementFlags)
        doc.SelectSetText(f.path, flag(this->*f.member));
    for (const TextField& t : kEnhancementTexts)
        doc.SelectSetText(t.path, this->*t.member);
    for (const FlagField& f : kAdjustmentFlags)
        doc.SelectSetText(f.path, flag(this->*f.member));
    for (const TextField& t : kAdjustmentTexts)
        doc.SelectSetText(t.path, this->*t.member);
    doc.SelectUpdateAttribute(L"/profile/imagesetup/imageadjustment/autorotation/ltor", L"new", L"1");
    doc.SelectSetText(kBlankEnabled, flag(blankPageDetection));
    doc.SelectSetText(kBlankType, blankPageDetectionType);
    if (pageForm) {
        const wchar_t* blank = L"/profile/imagesetup/imageadjustment/blankpagedetection";
        const wchar_t* disable = device.flatbedSupported_ ? L"true" : L"false";
        if (doc.SelectUpdateAttribute(blank, L"disable", disable) == kNotFound)
            doc.SelectSetAttribute(blank, L"disable", disable);
    }
    doc.SelectSetText(kBarcode, flag(barcodeSeparation));

    const XmlTextElement content{L"watermark",
                                 {},
                                 {},
                                 {{L"enabled", {}, flag(watermarkEnabled), {}},
                                  {L"type", {}, watermark.type, {}},
                                  pageForm ? watermark.GetPageInfo() : watermark.GetInfo()}};
    if (xmlNode* node = doc.SelectFirst(kWatermark))
        if (!content.ReplaceContentOf(node))
            MsXmlWrapper::ReplaceNodeXml(node, content.ChildrenMarkup());

    if (pageForm)
        AddProfileLabels(doc);
    return plat::fromUtf8(plat::xml::serializeNode(plat::xml::rootElement(doc.GetDocument().get())));
}

// Both limit elements appended with the profile's current values, when the template has none.
void ScanProfile::WriteCustomSize(MsXmlWrapper& doc)
{
    const ScanDeviceCaps& device = Caps();
    if (!device.customSizeSupported_)
        return;
    xmlNode* scanSizeNode = doc.SelectFirst(L"/profile/basic/scansize");
    if (scanSizeNode == nullptr)
        return;
    for (const std::wstring& limitXml : device.GetCustomSizeLimits()) {
        const xmlDoc* parsedLimit = ParsedText(limitXml);
        if (parsedLimit == nullptr)
            continue;
        xmlNode* element = plat::xml::rootElement(parsedLimit);
        if (element == nullptr)
            continue;
        const std::string x = plat::xml::nameOf(element);
        std::wstring* member = x == "CustomWidth"    ? &customWidth
                               : x == "CustomHeight" ? &customHeight
                                                     : nullptr;
        if (member == nullptr)
            continue;
        if (doc.SelectUpdateAttribute(L"/profile/basic/scansize/" + plat::fromUtf8(x), L"CURRENT", *member) !=
            kNotFound)
            continue;
        // The kept parse is copied straight into the document, its value set there.
        xmlNode* copy = xmlDocCopyNode(element, doc.GetDocument().get(), 1);
        if (copy == nullptr || xmlAddChild(scanSizeNode, copy) == nullptr) {
            xmlFreeNode(copy);
            throw _com_error(E_OUTOFMEMORY, {}, L"pcscan");
        }
        if (member->empty())
            MsXmlWrapper::GetAttribute(copy, L"CURRENT", *member);
        else
            MsXmlWrapper::SetAttribute(copy, L"CURRENT", *member);
    }
}

// One "type" element per format id with its quality; the selected one marked.
bool ScanProfile::WriteFormats(MsXmlWrapper& doc)
{
    return WriteFormatElements(doc, formats, selectedFormat, defaultQuality);
}

// The entry under the key, "IMG_" + key or "OCR_" + key.
OutputFormatEntry* ScanProfile::FindFormat(const std::wstring& key)
{
    for (const std::wstring& k : {key, L"IMG_" + key, L"OCR_" + key}) {
        auto it = formats.find(k);
        if (it != formats.end())
            return &it->second;
    }
    return nullptr;
}

// Sets the found entry's quality.
bool ScanProfile::SetFormatQuality(const std::wstring& key, const std::wstring& q)
{
    OutputFormatEntry* e = FindFormat(key);
    if (e == nullptr)
        return false;
    e->quality = q;
    return true;
}

// Copies the found entry's quality out.
bool ScanProfile::GetFormatQuality(const std::wstring& key, std::wstring& q) const
{
    OutputFormatEntry* e = const_cast<ScanProfile*>(this)->FindFormat(key);
    if (e == nullptr)
        return false;
    q = e->quality;
    return true;
}
