#include "pcscan/WatermarkInfo.h"

#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"
#include "pcscan/ScanProfile.h"
#include "pcscan/ScanProfileMgr.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <string_view>
#include <utility>

namespace {

// A code 0.. of the list as its name; any other text as it stands.
std::wstring nameOfCode(const std::wstring& text, std::initializer_list<const wchar_t*> names)
{
    int i = 0;
    for (const wchar_t* name : names) {
        if (text == std::to_wstring(i++))
            return name;
    }
    return text;
}

// An empty "angleamount" element with its attributes in the given order.
XmlTextElement angleAmountElement(std::vector<std::pair<std::wstring, std::wstring>> attributes)
{
    return XmlTextElement{L"angleamount", std::move(attributes), {}, {}};
}

// An element holding a text.
XmlTextElement leaf(const wchar_t* name, const std::wstring& text)
{
    return XmlTextElement{name, {}, text, {}};
}

} // namespace

// Texts, font settings, angle, picture and first-page flag in the order of the stored form.
XmlTextElement WatermarkInfo::Info(const std::wstring& styleText, const std::wstring& angleTypeText,
                                   XmlTextElement amountElement, XmlTextElement firstPageElement) const
{
    XmlTextElement list{L"texts", {}, {}, {leaf(L"selected", selected)}};
    for (const std::wstring& t : texts)
        list.children.push_back(leaf(L"text", t));
    XmlTextElement angle{
        L"angle", {}, {}, {leaf(L"type", angleTypeText), leaf(L"amount", angleAmount), std::move(amountElement)}};
    return XmlTextElement{L"info",
                          {},
                          {},
                          {std::move(list), leaf(L"font", font), leaf(L"size", size), leaf(L"color", color),
                           leaf(L"style", styleText), leaf(L"shade", shade), std::move(angle),
                           leaf(L"imagefile", imageFile), std::move(firstPageElement)}};
}

// The stored form: attributes of "angleamount" in name order.
XmlTextElement WatermarkInfo::GetInfo() const
{
    return Info(style, angleType,
                angleAmountElement({{L"CURRENT", angleAmount},
                                    {L"FACTORY", L"0"},
                                    {L"MAX", L"360"},
                                    {L"MIN", L"0"},
                                    {L"STEP", L"1"},
                                    {L"STRING", L"Custom"},
                                    {L"TYPE", L"INTEGER"}}),
                leaf(L"firstpageonly", firstPageOnly ? L"1" : L"0"));
}

std::wstring WatermarkInfo::GetInfoXml() const
{
    return GetInfo().Markup();
}

// The page form.
XmlTextElement WatermarkInfo::GetPageInfo() const
{
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    return Info(mgr->LocalizeText(style), mgr->LocalizeText(angleType),
                angleAmountElement({{L"TYPE", L"INTEGER"},
                                    {L"STRING", L"Custom"},
                                    {L"CURRENT", angleAmount},
                                    {L"FACTORY", L"0"},
                                    {L"MAX", L"360"},
                                    {L"MIN", L"0"},
                                    {L"STEP", L"1"}}),
                XmlTextElement{L"firstpageonly",
                               {{L"disable", mgr->caps_.flatbedSupported_ ? L"true" : L"false"}},
                               firstPageOnly ? L"1" : L"0",
                               {}});
}

std::wstring WatermarkInfo::GetPageInfoXml() const
{
    return GetPageInfo().Markup();
}

// A text that parses is read.
void WatermarkInfo::ReadInfoXml(const std::wstring& xml, bool namesAsStored)
{
    MsXmlWrapper doc(xml, false);
    if (doc.IsLoaded())
        ReadInfo(doc, namesAsStored);
}

// A copy of a plain element loads as its markup would; any other goes through its markup.
void WatermarkInfo::ReadInfoElement(const xmlNode* info, bool namesAsStored)
{
    if (!MsXmlWrapper::IsPlainTree(info)) {
        ReadInfoXml(plat::fromUtf8(plat::xml::serializeNode(info)), namesAsStored);
        return;
    }
    ReadInfo(MsXmlWrapper(info), namesAsStored);
}

// The members from the element's children.
void WatermarkInfo::ReadInfo(const MsXmlWrapper& doc, bool namesAsStored)
{
    doc.SelectText(L"/info/texts/selected", selected);
    texts.clear();
    // Every "text" of every "texts" of the root, as "/info/texts/text" selects them.
    auto named = [](const xmlNode* n, std::string_view name) {
        return n->type == XML_ELEMENT_NODE && n->ns == nullptr &&
               name == reinterpret_cast<const char*>(n->name);
    };
    const xmlNode* root = plat::xml::rootElement(doc.GetDocument().get());
    if (root != nullptr && named(root, "info"))
        for (const xmlNode* list : plat::xml::childElements(root))
            if (named(list, "texts"))
                for (const xmlNode* n : plat::xml::childElements(list))
                    if (named(n, "text"))
                        texts.push_back(plat::fromUtf8(plat::xml::textOf(n)));
    doc.SelectText(L"/info/font", font);
    doc.SelectText(L"/info/size", size);
    doc.SelectText(L"/info/color", color);
    std::wstring text;
    if (namesAsStored) {
        doc.SelectText(L"/info/style", style);
    } else {
        doc.SelectText(L"/info/style", text);
        style = nameOfCode(text, {L"Normal", L"Bold", L"Italic", L"Bold Italic"});
    }
    doc.SelectText(L"/info/shade", shade);
    if (namesAsStored) {
        doc.SelectText(L"/info/angle/type", angleType);
    } else {
        text.clear();
        doc.SelectText(L"/info/angle/type", text);
        angleType = nameOfCode(text, {L"Horizontal", L"Vertical", L"Defined"});
    }
    doc.SelectText(L"/info/angle/amount", angleAmount);
    doc.SelectText(L"/info/imagefile", imageFile);
    text.clear();
    doc.SelectText(L"/info/firstpageonly", text);
    firstPageOnly = text == L"1";
}

// The kind and the settings of a "watermark" element.
void ApplyWatermarkXml(ScanProfile* profile, const std::wstring& xml)
{
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded() || profile == nullptr)
        return;
    doc.SelectText(L"/watermark/type", profile->watermark.type);
    if (xmlNode* info = doc.SelectFirst(L"/watermark/info"))
        profile->watermark.ReadInfoXml(plat::fromUtf8(plat::xml::serializeNode(info)));
}

// The "watermark" element of the profile's page form.
std::wstring GetWatermarkXml(ScanProfile* profile)
{
    if (profile == nullptr)
        return {};
    MsXmlWrapper doc(profile->GetPageXml(), false);
    xmlNode* watermark = doc.SelectFirst(L"/profile/imagesetup/imageadjustment/watermark");
    return watermark != nullptr ? plat::fromUtf8(plat::xml::serializeNode(watermark)) : std::wstring();
}
