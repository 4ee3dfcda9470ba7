// The option-list fragments of ScanDeviceCaps that the settings page fills its lists from.
#include "pcscan/ScanDeviceCaps.h"

#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"

#include <plat/text.h>
#include <plat/xml.h>

namespace {

// "<root>", one "<item id=..">text</item>" per id and text, "</root>"; empty without items.
std::wstring pairedList(const wchar_t* root, const wchar_t* item, const CapsTextList& ids,
                        const CapsTextList& texts, bool keepEmpty)
{
    if (ids.empty() && !keepEmpty)
        return {};
    std::wstring out = std::wstring(L"<") + root + L">";
    auto text = texts.begin();
    for (const std::wstring& id : ids) {
        std::wstring t = text != texts.end() ? *text++ : std::wstring();
        out += std::wstring(L"<") + item + L" id=\"" + XmlText::EscapeAttribute(id) + L"\">" +
               XmlText::Escape(t) + L"</" + item + L">";
    }
    return out + L"</" + root + L">";
}

} // namespace

// One "scansize" element per stored item: id first, the item's other attributes in name order, its
// display text as content.
std::wstring ScanDeviceCaps::GetScanSizesXml() const
{
    if (scanSizeItemsXml_.empty())
        return {};
    std::wstring out = L"<scansizes>";
    for (const std::wstring& itemXml : scanSizeItemsXml_) {
        MsXmlWrapper target(L"<scansize id=\"\"></scansize>", false);
        MsXmlWrapper source(itemXml, false);
        xmlNode* t = plat::xml::rootElement(target.GetDocument().get());
        xmlNode* s = plat::xml::rootElement(source.GetDocument().get());
        if (t == nullptr || s == nullptr)
            continue;
        std::wstring text;
        MsXmlWrapper::GetAttribute(s, L"STRING", text);
        MsXmlWrapper::SetText(t, text);
        XmlAttributeMap attributes;
        MsXmlWrapper::GetAttributes(s, attributes);
        std::wstring id = attributes[L"ID"];
        attributes.erase(L"ID");
        MsXmlWrapper::SetAttributes(t, attributes, true);
        target.SelectSetAttribute(L"/scansize", L"id", id);
        out += plat::fromUtf8(plat::xml::serializeNode(t));
    }
    return out + L"</scansizes>";
}

// The file formats; the root pair stands also without items.
std::wstring ScanDeviceCaps::GetImageFormatTypesXml() const
{
    return pairedList(L"imageformattypes", L"type", fileFormatIds_, fileFormatNames_, true);
}

// The colour modes; empty without items.
std::wstring ScanDeviceCaps::GetImageTypesXml() const
{
    return pairedList(L"imagetypes", L"imagetype", scanColorIds_, scanColorNames_, false);
}

// The resolutions; empty without items.
std::wstring ScanDeviceCaps::GetResolutionsXml() const
{
    return pairedList(L"resolutions", L"resolution", resolutionIds_, resolutionNames_, false);
}

// One enumerated option's root, items and closing root; empty without items or for another code.
std::wstring ScanDeviceCaps::GetEnumOptionsXml(int code) const
{
    const wchar_t* root = nullptr;
    const wchar_t* item = nullptr;
    switch (code) {
    case CAPS_ORIGINAL_TYPE:
        root = L"OriginalTypes", item = L"OriginalType";
        break;
    case CAPS_QUALITY:
        root = L"Qualities", item = L"Quality";
        break;
    case CAPS_DARKNESS:
        root = L"DarknessN", item = L"Darkness";
        break;
    case CAPS_ORIENTATION:
        root = L"OrientationsP", item = L"OrientationP";
        break;
    default:
        return {};
    }
    EnumParts p = EnumOf(code);
    std::wstring items = BuildHolderItems(*p.ids, *p.names);
    if (items.empty())
        return {};
    return std::wstring(L"<") + root + L">" + StringUtil::ReplaceAll(items, L"_HOLDER_", item) + L"</" +
           root + L">";
}

// Each format's display text under its id; a later item of the same id wins.
void ScanDeviceCaps::GetImageFormatNames(CapsTextMap& names) const
{
    auto text = fileFormatNames_.begin();
    for (const std::wstring& id : fileFormatIds_)
        names[id] = text != fileFormatNames_.end() ? *text++ : std::wstring();
}

// The placeholder items of the ids that have a text, in the ids' order.
std::wstring ScanDeviceCaps::BuildHolderItems(const std::vector<std::wstring>& ids, const CapsTextMap& texts)
{
    std::wstring out;
    for (const std::wstring& id : ids) {
        auto it = texts.find(id);
        if (it != texts.end())
            out += L"<_HOLDER_ id=\"" + XmlText::EscapeAttribute(id) + L"\">" + XmlText::Escape(it->second) +
                   L"</_HOLDER_>";
    }
    return out;
}
