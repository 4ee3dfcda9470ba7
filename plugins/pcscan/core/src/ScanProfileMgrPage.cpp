// ScanProfileMgr's settings page data document and the option lists it is made of.
#include "pcscan/ScanProfileMgr.h"

#include "IConfig.h"
#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"
#include "localization/ILocalize.h"
#include "pcscan/PCScanOcrSupport.h"
#include "pcscan/SaveButtonFlag.h"

#include <plat/text.h>
#include <plat/xml.h>

namespace {

// An empty element with one attribute: "<name attribute="value"/>".
std::wstring flagElement(const wchar_t* name, const wchar_t* attribute, const std::wstring& value)
{
    return std::wstring(L"<") + name + L" " + attribute + L"=\"" + XmlText::EscapeAttribute(value) + L"\"/>";
}

// "TRUE" or "FALSE".
const wchar_t* upper(bool value)
{
    return value ? L"TRUE" : L"FALSE";
}

// The markup of a document's root element; empty without one.
std::wstring rootXml(const MsXmlWrapper& doc)
{
    xmlNode* root = plat::xml::rootElement(doc.GetDocument().get());
    return root != nullptr ? plat::fromUtf8(plat::xml::serializeNode(root)) : std::wstring();
}

} // namespace

// The translation of every child's text but of comments.
std::wstring ScanProfileMgr::LocalizeOptionList(const std::wstring& xml) const
{
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded())
        return {};
    xmlNode* root = plat::xml::rootElement(doc.GetDocument().get());
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (child->type == XML_COMMENT_NODE)
            continue;
        MsXmlWrapper::SetText(child, LocalizeText(plat::fromUtf8(plat::xml::textOf(child))));
    }
    return rootXml(doc);
}

// The colour modes, translated.
std::wstring ScanProfileMgr::GetPageImageTypes() const
{
    const std::wstring list = caps_.GetImageTypesXml();
    return list.empty() ? list : LocalizeOptionList(list);
}

// The resolutions with "dpi" translated in each text, then translated.
std::wstring ScanProfileMgr::GetPageResolutions() const
{
    const std::wstring list = caps_.GetResolutionsXml();
    if (list.empty())
        return list;
    MsXmlWrapper doc(list, false);
    if (!doc.IsLoaded())
        return {};
    const std::wstring dpi = LocalizeText(L"dpi");
    xmlNode* root = plat::xml::rootElement(doc.GetDocument().get());
    for (xmlNode* item : plat::xml::childElements(root))
        MsXmlWrapper::SetText(item,
                              StringUtil::ReplaceAll(plat::fromUtf8(plat::xml::textOf(item)), L"dpi", dpi));
    return LocalizeOptionList(rootXml(doc));
}

// One enumerated option, translated.
std::wstring ScanProfileMgr::GetPageEnumOptions(int code) const
{
    const std::wstring list = caps_.GetEnumOptionsXml(code);
    return list.empty() ? list : LocalizeOptionList(list);
}

// The scan sizes, translated, then their captions through the service's XML translation.
std::wstring ScanProfileMgr::GetPageScanSizes() const
{
    const std::wstring list = caps_.GetScanSizesXml();
    if (list.empty())
        return list;
    std::wstring out = LocalizeOptionList(list);
    if (localizer_ != nullptr && !out.empty())
        out = localizer_->LocalizeXml(out, L"STRING", L"scansizes", {}, 4);
    return out;
}

// The file formats, translated, with the OCR formats at the end of the list when OCR is available.
std::wstring ScanProfileMgr::GetPageImageFormatTypes() const
{
    std::wstring out = LocalizeOptionList(caps_.GetImageFormatTypesXml());
    PCScanOcrSupport* ocr = PCScanOcrSupport::Instance();
    if (!ocr->IsOcrAvailable())
        return out;
    std::wstring types = ocr->TypeListText();
    if (ocr->IsKeshenConfigured() && !ocr->IsWordOutputSupported())
        PCScanOcrSupport::RemoveDocTypes(types);
    if (types.empty())
        return out;
    const std::wstring close = L"</imageformattypes>";
    std::size_t at = out.rfind(close);
    if (at != std::wstring::npos)
        return out.insert(at, types);
    // An empty list, written as one element or not at all.
    at = out.rfind(L"/>");
    out = at == std::wstring::npos ? L"<imageformattypes>" : out.substr(0, at) + L">";
    return out + types + close;
}

// A list of the configuration's "pcscandata" section, translated.
std::wstring ScanProfileMgr::ConfiguredList(const wchar_t* key) const
{
    std::wstring value;
    if (uiConfigMgr_ == nullptr || uiConfigMgr_->GetConfigData(L"pcscandata", key, value) < 0 ||
        value.empty())
        return {};
    return LocalizeOptionList(value);
}

// The OCR languages of the configuration.
std::wstring ScanProfileMgr::GetPageOcrLanguages() const
{
    return ConfiguredList(L"ocrlanguages");
}

// The duplex settings of the configuration.
std::wstring ScanProfileMgr::GetPageAdfDuplexSettings() const
{
    return ConfiguredList(L"ADF_Duplex_Settings");
}

// The rotation kinds of the configuration.
std::wstring ScanProfileMgr::GetPageRotationTypes() const
{
    return ConfiguredList(L"RotaionTypes");
}

// The rows of the page document in order, then the page form of every profile but "Default".
std::wstring ScanProfileMgr::GetPageXml()
{
    std::wstring out = L"<pcscansettings>" + GetApplicationListXml(true) + caps_.GetDependenciesXml() +
                       GetPageImageTypes() + GetPageResolutions() + GetPageEnumOptions(CAPS_ORIGINAL_TYPE) +
                       GetPageEnumOptions(CAPS_QUALITY) + GetPageEnumOptions(CAPS_DARKNESS) +
                       GetPageEnumOptions(CAPS_ORIENTATION) + GetPageScanSizes() + GetPageImageFormatTypes() +
                       GetPageOcrLanguages() + GetPageAdfDuplexSettings() + GetPageRotationTypes();
    out += flagElement(L"selected", L"name", selectedProfileName_);
    out += flagElement(L"DeviceUIType", L"Value", caps_.lcdPanel_ ? L"LCD" : L"NON_LCD");
    out += flagElement(L"showbrowsefolderonly", L"Value", upper(!caps_.fileNameSettable_));
    out += flagElement(L"HideImageTab", L"Value", upper(caps_.processedImageTransfer_));
    out += flagElement(L"tab", L"name", selectedTabName_);
    out += flagElement(L"savebutton", L"status", SaveButtonFlag::IsSet() ? L"false" : L"true");
    out += L"<profiles>";
    std::vector<std::wstring> forms;
    for (auto& p : profiles_)
        if (p->name != L"Default")
            forms.push_back(p->GetPageXml());
    return StringUtil::Concatenate(std::move(out), forms, L"</profiles></pcscansettings>");
}
