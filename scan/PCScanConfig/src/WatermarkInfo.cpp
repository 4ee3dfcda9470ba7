#include "WatermarkInfo.h"

#include "ScanProfileMgr.h"

#include "common/XmlText.h"

#include <plat/cnumbers.h>
#include <plat/text.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>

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
    plat::CNumbers c;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return plat::fromUtf8(text);
}

} // namespace

// The elements in the scan program's order and values.
XmlTextElement GetScanInfo(::WatermarkInfo& info, const ScanProfileMgr& mgr)
{
    auto leaf = [](const wchar_t* name, std::wstring text) { return XmlTextElement{name, {}, std::move(text), {}}; };
    XmlTextElement list{L"texts", {}, {}, {leaf(L"selected", info.selected)}};
    for (const std::wstring& t : info.texts)
        list.children.push_back(leaf(L"text", t));
    const auto v = static_cast<std::uint32_t>(leadingNumber(info.color));
    const std::uint32_t rgb = ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
    const std::wstring styleId = mgr.GetOptionId(L"styles", info.style);
    if (info.shade.empty())
        info.shade = L"0";
    const std::wstring fraction = twoDecimals(static_cast<float>(leadingNumber(info.shade)) / 100.0f);
    XmlTextElement angle{
        L"angle",
        {},
        {},
        {leaf(L"type", mgr.GetOptionId(L"angles", info.angleType)), leaf(L"amount", info.angleAmount)}};
    return XmlTextElement{L"info",
                          {},
                          {},
                          {std::move(list), leaf(L"font", info.font), leaf(L"size", info.size),
                           leaf(L"color", std::to_wstring(rgb)), leaf(L"style", styleId),
                           leaf(L"shade", fraction), std::move(angle), leaf(L"imagefile", info.imageFile),
                           leaf(L"firstpageonly", info.firstPageOnly ? L"1" : L"0")}};
}

// The same as markup.
std::wstring GetScanInfoXml(::WatermarkInfo& info, const ScanProfileMgr& mgr)
{
    return GetScanInfo(info, mgr).Markup();
}

} // namespace PCScanConfig
