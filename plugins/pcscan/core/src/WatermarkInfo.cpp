#include "pcscan/WatermarkInfo.h"

#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"
#include "pcscan/ScanProfile.h"
#include "pcscan/ScanProfileMgr.h"

#include <plat/text.h>
#include <plat/xml.h>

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
std::wstring angleAmountXml(const std::vector<std::pair<const wchar_t*, std::wstring>>& attributes)
{
    std::wstring out = L"<angleamount";
    for (const auto& [name, value] : attributes)
        out += std::wstring(L" ") + name + L"=\"" + XmlText::EscapeAttribute(value) + L"\"";
    return out + L"/>";
}

} // namespace

// Texts, font settings, angle, picture and first-page flag in the order of the stored form.
std::wstring WatermarkInfo::InfoXml(const std::wstring& styleText, const std::wstring& angleTypeText,
                                    const std::wstring& angleXml, const std::wstring& firstPageOnlyXml) const
{
    std::wstring out = L"<info><texts>" + XmlText::MakeTag(L"selected", selected);
    for (const std::wstring& t : texts)
        out += XmlText::MakeTag(L"text", t);
    out += L"</texts>";
    out += XmlText::MakeTag(L"font", font) + XmlText::MakeTag(L"size", size) +
           XmlText::MakeTag(L"color", color) + XmlText::MakeTag(L"style", styleText) +
           XmlText::MakeTag(L"shade", shade);
    out += L"<angle>" + XmlText::MakeTag(L"type", angleTypeText) + XmlText::MakeTag(L"amount", angleAmount) +
           angleXml + L"</angle>";
    out += XmlText::MakeTag(L"imagefile", imageFile) + firstPageOnlyXml;
    return out + L"</info>";
}

// The stored form: attributes of "angleamount" in name order.
std::wstring WatermarkInfo::GetInfoXml() const
{
    return InfoXml(style, angleType,
                   angleAmountXml({{L"CURRENT", angleAmount},
                                   {L"FACTORY", L"0"},
                                   {L"MAX", L"360"},
                                   {L"MIN", L"0"},
                                   {L"STEP", L"1"},
                                   {L"STRING", L"Custom"},
                                   {L"TYPE", L"INTEGER"}}),
                   XmlText::MakeTag(L"firstpageonly", firstPageOnly ? L"1" : L"0"));
}

// The page form.
std::wstring WatermarkInfo::GetPageInfoXml() const
{
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    return InfoXml(mgr->LocalizeText(style), mgr->LocalizeText(angleType),
                   angleAmountXml({{L"TYPE", L"INTEGER"},
                                   {L"STRING", L"Custom"},
                                   {L"CURRENT", angleAmount},
                                   {L"FACTORY", L"0"},
                                   {L"MAX", L"360"},
                                   {L"MIN", L"0"},
                                   {L"STEP", L"1"}}),
                   std::wstring(L"<firstpageonly disable=\"") +
                       (mgr->caps_.flatbedSupported_ ? L"true" : L"false") + L"\">" +
                       (firstPageOnly ? L"1" : L"0") + L"</firstpageonly>");
}

// The members from the element's children; codes of style and angle type become their names.
void WatermarkInfo::ReadInfoXml(const std::wstring& xml)
{
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded())
        return;
    doc.SelectText(L"/info/texts/selected", selected);
    texts.clear();
    for (xmlNode* n : plat::xml::selectAll(doc.GetDocument().get(), "/info/texts/text"))
        texts.push_back(plat::fromUtf8(plat::xml::textOf(n)));
    doc.SelectText(L"/info/font", font);
    doc.SelectText(L"/info/size", size);
    doc.SelectText(L"/info/color", color);
    std::wstring text;
    doc.SelectText(L"/info/style", text);
    style = nameOfCode(text, {L"Normal", L"Bold", L"Italic", L"Bold Italic"});
    doc.SelectText(L"/info/shade", shade);
    text.clear();
    doc.SelectText(L"/info/angle/type", text);
    angleType = nameOfCode(text, {L"Horizontal", L"Vertical", L"Defined"});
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
