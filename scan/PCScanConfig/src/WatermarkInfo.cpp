#include "WatermarkInfo.h"

#include "ScanProfileMgr.h"

#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string_view>

namespace PCScanConfig {

namespace {

// An optional sign and the leading digits, 0 without any; clamped to 32 bits.
std::int64_t leadingNumber(const std::wstring& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
        negative = text[i++] == L'-';
    std::int64_t v = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        if (v < 0x100000000LL)
            v = v * 10 + (text[i] - L'0');
    return negative ? -v : v;
}

// "%.2f" in the C locale, whatever the process's is.
std::wstring twoDecimals(float value)
{
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    locale_t old = uselocale(c);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    uselocale(old);
    freelocale(c);
    return plat::fromUtf8(text);
}

} // namespace

// A text that parses is read.
void WatermarkInfo::ReadInfoXml(const std::wstring& xml)
{
    MsXmlWrapper doc(xml, false);
    if (doc.IsLoaded())
        ReadInfo(doc);
}

// A copy of a plain element loads as its markup would; any other goes through its markup.
void WatermarkInfo::ReadInfoElement(const xmlNode* info)
{
    if (!MsXmlWrapper::IsPlainTree(info)) {
        ReadInfoXml(plat::fromUtf8(plat::xml::serializeNode(info)));
        return;
    }
    ReadInfo(MsXmlWrapper(info));
}

// The stored texts, unmapped.
void WatermarkInfo::ReadInfo(const MsXmlWrapper& doc)
{
    doc.SelectText(L"/info/texts/selected", selected);
    texts.clear();
    // Every "text" of every "texts" of the root, as "/info/texts/text" selects them.
    auto named = [](const xmlNode* n, std::string_view name) {
        return n->type == XML_ELEMENT_NODE && n->ns == nullptr && name == reinterpret_cast<const char*>(n->name);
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
    doc.SelectText(L"/info/style", style);
    doc.SelectText(L"/info/shade", shade);
    doc.SelectText(L"/info/angle/type", angleType);
    doc.SelectText(L"/info/angle/amount", angleAmount);
    doc.SelectText(L"/info/imagefile", imageFile);
    std::wstring first;
    doc.SelectText(L"/info/firstpageonly", first);
    firstPageOnly = first == L"1";
}

// The elements in the scan program's order and values.
ScanElement WatermarkInfo::GetScanInfo(const ScanProfileMgr& mgr)
{
    ScanElement list{L"texts", {}, {{L"selected", selected, {}}}};
    for (const std::wstring& t : texts)
        list.children.push_back({L"text", t, {}});
    const auto v = static_cast<std::uint32_t>(leadingNumber(color));
    const std::uint32_t rgb = ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
    const std::wstring styleId = mgr.GetOptionId(L"styles", style);
    if (shade.empty())
        shade = L"0";
    const std::wstring fraction = twoDecimals(static_cast<float>(leadingNumber(shade)) / 100.0f);
    ScanElement angle{L"angle", {}, {{L"type", mgr.GetOptionId(L"angles", angleType), {}}, {L"amount", angleAmount, {}}}};
    return ScanElement{L"info",
                       {},
                       {std::move(list),
                        {L"font", font, {}},
                        {L"size", size, {}},
                        {L"color", std::to_wstring(rgb), {}},
                        {L"style", styleId, {}},
                        {L"shade", fraction, {}},
                        std::move(angle),
                        {L"imagefile", imageFile, {}},
                        {L"firstpageonly", firstPageOnly ? L"1" : L"0", {}}}};
}

std::wstring WatermarkInfo::GetScanInfoXml(const ScanProfileMgr& mgr)
{
    return MarkupOf(GetScanInfo(mgr));
}

std::wstring MarkupOf(const ScanElement& element)
{
    if (element.children.empty())
        return XmlText::MakeTag(element.name, element.text);
    std::wstring out = L"<" + element.name + L">";
    for (const ScanElement& c : element.children)
        out += MarkupOf(c);
    return out + L"</" + element.name + L">";
}

namespace {

// Whether the parser keeps every character of the texts as it is: XML characters, no carriage return.
bool keptByParser(const ScanElement& element)
{
    for (wchar_t c : element.text) {
        const auto u = static_cast<std::uint32_t>(c);
        if (!(u == 0x9 || u == 0xA || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) ||
              (u >= 0x10000 && u <= 0x10FFFF)))
            return false;
    }
    for (const ScanElement& c : element.children)
        if (!keptByParser(c))
            return false;
    return true;
}

// The element's children below the node, as parsing their markup gives them.
void appendChildren(xmlNode* node, const ScanElement& element)
{
    for (const ScanElement& c : element.children) {
        xmlNode* child = xmlNewDocNode(node->doc, nullptr, plat::xml::xs(plat::toUtf8(c.name).c_str()), nullptr);
        if (child == nullptr || xmlAddChild(node, child) == nullptr) {
            xmlFreeNode(child);
            throw _com_error(E_OUTOFMEMORY);
        }
        if (!c.children.empty()) {
            appendChildren(child, c);
        } else if (!c.text.empty()) {
            xmlNode* text = xmlNewDocText(node->doc, plat::xml::xs(plat::toUtf8(c.text).c_str()));
            if (text == nullptr || xmlAddChild(child, text) == nullptr) {
                xmlFreeNode(text);
                throw _com_error(E_OUTOFMEMORY);
            }
        }
    }
}

} // namespace

bool ReplaceContent(xmlNode* node, const ScanElement& element)
{
    if (node == nullptr || node->type != XML_ELEMENT_NODE || node->doc == nullptr || node->parent == nullptr ||
        node->properties != nullptr || node->ns != nullptr || node->nsDef != nullptr || !keptByParser(element))
        return false;
    for (xmlNode* c = node->children; c != nullptr;) {
        xmlNode* next = c->next;
        xmlUnlinkNode(c);
        xmlFreeNode(c);
        c = next;
    }
    appendChildren(node, element);
    return true;
}

} // namespace PCScanConfig
