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
XmlTextElement WatermarkInfo::GetScanInfo(const ScanProfileMgr& mgr)
{
    auto leaf = [](const wchar_t* name, std::wstring text) { return XmlTextElement{name, {}, std::move(text), {}}; };
    XmlTextElement list{L"texts", {}, {}, {leaf(L"selected", selected)}};
    for (const std::wstring& t : texts)
        list.children.push_back(leaf(L"text", t));
    const auto v = static_cast<std::uint32_t>(leadingNumber(color));
    const std::uint32_t rgb = ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
    const std::wstring styleId = mgr.GetOptionId(L"styles", style);
    if (shade.empty())
        shade = L"0";
    const std::wstring fraction = twoDecimals(static_cast<float>(leadingNumber(shade)) / 100.0f);
    XmlTextElement angle{
        L"angle", {}, {}, {leaf(L"type", mgr.GetOptionId(L"angles", angleType)), leaf(L"amount", angleAmount)}};
    return XmlTextElement{L"info",
                          {},
                          {},
                          {std::move(list), leaf(L"font", font), leaf(L"size", size),
                           leaf(L"color", std::to_wstring(rgb)), leaf(L"style", styleId), leaf(L"shade", fraction),
                           std::move(angle), leaf(L"imagefile", imageFile),
                           leaf(L"firstpageonly", firstPageOnly ? L"1" : L"0")}};
}

std::wstring WatermarkInfo::GetScanInfoXml(const ScanProfileMgr& mgr)
{
    return GetScanInfo(mgr).Markup();
}

} // namespace PCScanConfig
