#include "ScanProfile.h"

#include "ScanProfileMgr.h"
#include "WatermarkInfo.h"

#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"
#include "pcscan/OutputFormatElements.h"
#include "pcscan/ParsedText.h"
#include "pcscan/ScanDeviceCaps.h"

#include <plat/text.h>
#include <plat/xml.h>

namespace PCScanConfig {

namespace {

// Whether the texts are equal ignoring case.
bool same(const std::wstring& a, const wchar_t* b)
{
    return StringUtil::CompareNoCase(a, b) == 0;
}

const wchar_t* bit(bool value)
{
    return value ? L"1" : L"0";
}

// The leading decimal digits of a text, 0 without any.
long leadingNumber(const std::wstring& text)
{
    long v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            break;
        if (v < 1000000)
            v = v * 10 + (c - L'0');
    }
    return v;
}

} // namespace

// The record keeps the template and reads against the manager.
ScanProfile::ScanProfile(const std::wstring& templateText, const ScanProfileMgr& mgr)
    : ::ScanProfile(templateText, mgr, kReadRules), mgr_(mgr)
{
}

// Every member copied.
std::unique_ptr<ScanProfile> ScanProfile::Clone() const
{
    return std::unique_ptr<ScanProfile>(new ScanProfile(*this));
}

// The option flags, the custom size flag and the file formats (see the core's ReadDocument).
std::vector<std::wstring> ScanProfile::CapabilityReadKey(const ScanDeviceCaps& caps)
{
    std::vector<std::wstring> key;
    for (int code : {CAPS_ORIGINAL_TYPE, CAPS_DARKNESS, CAPS_ORIENTATION, CAPS_QUALITY})
        key.push_back(caps.ListsEnumOption(code) ? L"1" : L"0");
    key.push_back(caps.customSizeSupported_ ? L"1" : L"0");
    key.insert(key.end(), caps.fileFormatIds_.begin(), caps.fileFormatIds_.end());
    return key;
}

// A copy of a plain element loads as its markup would; any other goes through its markup.
void ScanProfile::ReadElement(const xmlNode* profile)
{
    if (!MsXmlWrapper::IsPlainTree(profile)) {
        ReadXml(plat::fromUtf8(plat::xml::serializeNode(profile)));
        return;
    }
    MsXmlWrapper doc(profile);
    ReadDocument(doc);
}

// The template with the record's values in the scan program's terms.
std::wstring ScanProfile::GetScanXml()
{
    const xmlDoc* parsedTemplate = ParsedText(templateXml);
    if (parsedTemplate == nullptr)
        return {};
    MsXmlWrapper doc(parsedTemplate, true);
    const ScanDeviceCaps& caps = Caps();
    xmlNode* added = nullptr;
    doc.SelectUpdateAttribute(L"/profile", L"name", displayName);
    doc.SelectSetText(L"/profile/basic/imagetype", imageType);
    doc.SelectUpdateAttribute(L"/profile/basic/imagetype", L"supported",
                              bit(caps.IsColorAllowedForFormat(imageType, selectedFormat)));
    doc.SelectSetText(L"/profile/basic/resolution", resolution);
    const struct {
        int code;
        const wchar_t* element;
        const std::wstring& value;
    } options[] = {{CAPS_ORIGINAL_TYPE, L"originaltype", originalType},
                   {CAPS_DARKNESS, L"darkness", darkness},
                   {CAPS_ORIENTATION, L"orientation", orientation},
                   {CAPS_QUALITY, L"quality", quality}};
    for (const auto& o : options)
        if (caps.ListsEnumOption(o.code)) {
            doc.SelectAppendChild(L"/profile/basic", o.element, L"", added);
            doc.SelectSetText(std::wstring(L"/profile/basic/") + o.element, o.value);
        }
    if (caps.customSizeSupported_ && scanSize == L"SIZE_CUSTOM") {
        doc.SelectAppendChild(L"/profile/basic/scansize", L"custom", L"", added);
        MsXmlWrapper::SetAttribute(added, L"unit", customUnit);
        doc.SelectAppendChild(L"/profile/basic/scansize/custom", L"width", L"", added);
        MsXmlWrapper::SetAttribute(added, L"value", customWidth);
        doc.SelectAppendChild(L"/profile/basic/scansize/custom", L"height", L"", added);
        MsXmlWrapper::SetAttribute(added, L"value", customHeight);
    }
    doc.SelectUpdateAttribute(L"/profile/basic/resolution", L"supported",
                              bit(caps.IsResolutionSupported(resolution)));
    doc.SelectSetText(L"/profile/basic/scansize/type", scanSize);
    doc.SelectUpdateAttribute(L"/profile/basic/scansize/type", L"supported",
                              bit(caps.IsScanSizeSupported(scanSize)));
    doc.SelectSetText(L"/profile/basic/duplex", duplex);
    doc.SelectUpdateAttribute(L"/profile/basic/duplex", L"supported", bit(caps.dadfSupported_));

    const bool ocr = !caps.IsFileFormatSupported(selectedFormat);
    std::wstring ocrFormat;
    if (ocr && mgr_.HasOptionId(L"ocrformattypes", selectedFormat)) {
        ocrFormat = selectedFormat;
        selectedFormat = L"FORMAT_BMP";
    }
    doc.SelectSetText(L"/profile/basic/saveto", saveTo);
    doc.SelectSetText(L"/profile/basic/format/prefix", filePrefix);
    doc.SelectSetText(L"/profile/basic/format/decoration", fileDecoration);
    doc.SelectSetText(L"/profile/basic/format/defaultquality", defaultQuality);
    doc.SelectSetText(L"/profile/basic/format/selectedtype", selectedFormat);
    doc.SelectRemoveNode(L"/profile/basic/format/selectedtype");
    doc.SelectRemoveNode(L"/profile/basic/format/defaultquality");
    doc.SelectUpdateAttribute(L"/profile", L"supported",
                              bit(WriteFormatElements(doc, formats, selectedFormat, defaultQuality)));

    doc.SelectSetText(L"/profile/basic/ocr/enabled", bit(ocr));
    if (ocr)
        doc.SelectSetText(L"/profile/basic/ocr/ocrformat", ocrFormat);
    doc.SelectSetText(L"/profile/basic/ocr/ocrlanguage", ocrLanguage);
    doc.SelectSetText(L"/profile/basic/ocr/deleteonocr", bit(deleteOnOcr));

    const bool openWith = same(actionType, L"openwith");
    const bool defaultApp = same(actionApplication, L"defaultapp");
    const wchar_t* type = ocr || (openWith && !defaultApp) ? L"NONE" : L"MAC";
    doc.SelectSetText(L"/profile/basic/actionaftersaving/type", type);
    doc.SelectSetText(L"/profile/basic/actionaftersaving/toemail", bit(same(actionType, L"email")));
    doc.SelectSetText(L"/profile/basic/actionaftersaving/notify", bit(same(actionType, L"notify")));
    doc.SelectSetText(L"/profile/basic/actionaftersaving/application", !openWith ? std::wstring()
                                                                       : defaultApp
                                                                           ? std::wstring(L"[DEFAULT]")
                                                                           : actionApplication);

    const std::wstring enh = L"/profile/imagesetup/enhancements/";
    doc.SelectSetText(enh + L"descreen", bit(descreen));
    doc.SelectSetText(enh + L"fringescreen", bit(fringeScreen));
    doc.SelectSetText(enh + L"autoexposure", bit(autoExposure));
    doc.SelectSetText(enh + L"autocolorbalance", bit(autoColorBalance));
    doc.SelectSetText(enh + L"backgroundremoval/enabled", bit(backgroundRemoval));
    doc.SelectSetText(enh + L"backgroundremoval/type", backgroundRemovalType);
    const long amount = !backgroundRemoval || same(backgroundRemovalType, L"Auto")
                            ? 0
                            : 2 * leadingNumber(backgroundRemovalAmount) - 100;
    doc.SelectSetText(enh + L"backgroundremoval/amount", std::to_wstring(amount));

    const std::wstring adj = L"/profile/imagesetup/imageadjustment/";
    doc.SelectSetText(adj + L"autocrop", bit(autoCrop));
    doc.SelectSetText(adj + L"autostraighten", bit(autoStraighten));
    doc.SelectSetText(adj + L"autorotation/enabled", bit(autoRotation));
    doc.SelectSetText(adj + L"autorotation/type", autoRotationType);
    doc.SelectSetText(adj + L"autorotation/ltor", bit(same(autoRotationLtoR, L"ROTATION_LTR")));
    doc.SelectUpdateAttribute(adj + L"autorotation/ltor", L"new", L"1");
    doc.SelectSetText(adj + L"blankpagedetection/enabled", bit(blankPageDetection));
    doc.SelectSetText(adj + L"blankpagedetection/type",
                      same(blankPageDetectionType, L"Delete page") ? L"0" : L"1");
    doc.SelectSetText(adj + L"barcodeseparation", bit(barcodeSeparation));

    XmlTextElement content{L"watermark",
                           {},
                           {},
                           {{L"enabled", {}, bit(watermarkEnabled), {}},
                            {L"type", {}, same(watermark.type, L"text") ? L"0" : L"1", {}},
                            GetScanInfo(watermark, mgr_)}};
    if (xmlNode* node = doc.SelectFirst(adj + L"watermark"))
        if (!content.ReplaceContentOf(node))
            MsXmlWrapper::ReplaceNodeXml(node, content.ChildrenMarkup());
    return plat::fromUtf8(plat::xml::serializeNode(plat::xml::rootElement(doc.GetDocument().get())));
}

// The selected format's check format, then colour, resolution and size, then the format itself.
bool ScanProfile::IsUsableOnDevice() const
{
    const ScanDeviceCaps& caps = Caps();
    const std::wstring& f = selectedFormat;
    std::wstring check = f;
    if (!mgr_.HasOptionId(L"imageformattypes", f)) {
        check = L"FORMAT_BMP";
        if (!mgr_.HasOptionId(L"ocrformattypes", f))
            return false;
    }
    if (!caps.IsColorAllowedForFormat(imageType, check) || !caps.IsResolutionSupported(resolution) ||
        !caps.IsScanSizeSupported(scanSize))
        return false;
    return f.empty() ? mgr_.HasOptionId(L"ocrformattypes", f) : caps.IsFileFormatSupported(f);
}

} // namespace PCScanConfig
