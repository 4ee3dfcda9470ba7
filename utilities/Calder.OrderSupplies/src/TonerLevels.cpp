#include "ordersupply/TonerLevels.h"

#include <OEMFramework/COEMManager.h>

#include <cwctype>

#include "DeviceIO/USBAlDeviceIO.h"
#include "ordersupply/NWAlDeviceIO2.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace OrderSupply {

namespace {

constexpr const wchar_t* kColours[] = {L"Black", L"Cyan", L"Magenta", L"Yellow"};

// The document of the path (the fallback when the path is empty); null when it does not load.
plat::xml::DocPtr loadDocument(const std::wstring& document, const std::wstring& fallback)
{
    const std::wstring& path = document.empty() ? fallback : document;
    if (path.empty())
        return {};
    return std::move(plat::xml::parseFile(plat::toUtf8(path)).doc);
}

// Whether the element's name is one of the four colours.
bool isColour(const std::wstring& name)
{
    for (const wchar_t* c : kColours)
        if (name == c)
            return true;
    return false;
}

// The text without blanks, tabs and line ends at either end.
std::wstring trimmed(const std::wstring& text)
{
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && std::iswspace(text[start]))
        ++start;
    while (end > start && std::iswspace(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

} // namespace

// The multi-id form when a Capabilities element says so, else the TonerOrder attributes.
void TonerIdsOf(xmlDoc* doc, ColourIds& ids)
{
    bool multi = false;
    if (xmlNode* info = plat::xml::selectSingle(doc, "//StatusMonitorInfo"))
        for (xmlNode* child : plat::xml::childElements(info))
            if (plat::xml::nameOf(child) == "Capabilities" &&
                plat::xml::attributeOr(child, "MultiTonerID") == "TRUE") {
                multi = true;
                break;
            }
    ColourIds found;
    if (multi) {
        if (xmlNode* list = plat::xml::selectSingle(doc, "//StatusMonitorInfo/URL/TonerID"))
            for (xmlNode* child : plat::xml::childElements(list)) {
                const std::wstring colour = plat::fromUtf8(plat::xml::nameOf(child));
                if (!isColour(colour))
                    continue;
                std::wstring& text = found[colour];
                if (!text.empty())
                    text += L"|";
                text += plat::fromUtf8(plat::xml::textOf(child));
            }
    } else if (xmlNode* order = plat::xml::selectSingle(doc, "//StatusMonitorInfo/URL/TonerOrder")) {
        const std::pair<const char*, const wchar_t*> attributes[] = {
            {"TonerK", L"Black"}, {"TonerM", L"Magenta"}, {"TonerY", L"Yellow"}, {"TonerC", L"Cyan"}};
        for (const auto& [attribute, colour] : attributes)
            found[colour] = plat::fromUtf8(plat::xml::attributeOr(order, attribute));
    }
    for (const auto& [colour, text] : found)
        if (!text.empty())
            ids[colour] = text;
}

// The identifiers of the loaded document.
int ReadTonerIds(const std::wstring& document, const std::wstring& fallback, ColourIds& ids)
{
    plat::xml::DocPtr doc = loadDocument(document, fallback);
    if (!doc)
        return 0;
    TonerIdsOf(doc.get(), ids);
    return 1;
}

// "http://" or "https://" in any letter case, with something after it.
bool IsWebLink(const std::wstring& link)
{
    const std::wstring lower = plat::toLowerAscii(link);
    for (const wchar_t* scheme : {L"http://", L"https://"}) {
        const std::wstring s = scheme;
        if (lower.size() > s.size() && lower.compare(0, s.size(), s) == 0)
            return true;
    }
    return false;
}

// The web address that "URL/TonerOrder" holds, blanks at its ends removed; empty for none.
std::wstring OrderUrlOf(xmlDoc* doc)
{
    xmlNode* order = plat::xml::selectSingle(doc, "/StatusMonitorInfo/URL/TonerOrder");
    if (order == nullptr)
        return {};
    std::wstring text = trimmed(plat::fromUtf8(plat::xml::textOf(order)));
    return IsWebLink(text) ? text : std::wstring();
}

// The document's link, else the OEM's; a link of another kind is none.
bool ReadOrderUrl(const std::wstring& document, const std::wstring& fallback, std::wstring& link)
{
    plat::xml::DocPtr doc = loadDocument(document, fallback);
    std::wstring text = doc ? OrderUrlOf(doc.get()) : std::wstring();
    if (!text.empty()) {
        link = text;
        return true;
    }
    std::wstring oem;
    COEMManager manager;
    manager.getPropertyValue(enAgentCategoryOEM, L"oem.strings.OrderURL", oem);
    oem = trimmed(oem);
    link = IsWebLink(oem) ? oem : std::wstring();
    return false;
}

// Byte 4 for the first colour of the map, 5 for the second, up to byte 7.
void FillLevels(const BYTE status[8], const ColourIds& ids, ColourLevels& levels)
{
    int index = 4;
    for (const auto& [colour, id] : ids) {
        if (index > 7)
            break;
        levels[colour] = std::to_wstring(static_cast<unsigned>(status[index]));
        ++index;
    }
}

// The status word first: a device that does not answer sets nothing.
long ReadNetworkTonerLevels(NWAlDeviceIO2& device, std::wstring& link, ColourIds& ids, ColourLevels& levels,
                            const std::wstring& document)
{
    BYTE status[8] = {};
    if (device.GetStatus(status) != 0)
        return kQueryFailed;
    ReadOrderUrl(document, L"", link);
    if (ReadTonerIds(document, L"", ids) == 0)
        return kQueryFailed;
    FillLevels(status, ids, levels);
    return 0;
}

// The link and identifiers from the document, the levels from the device; a device that does not
// give its status word shows no levels rather than empty toners.
long ReadUsbTonerLevels(Alert::DevIO::USBAlDeviceIO2& device, std::wstring& link, ColourIds& ids,
                        ColourLevels& levels, const std::wstring& document)
{
    ReadOrderUrl(document, L"", link);
    if (ReadTonerIds(document, L"", ids) == 0)
        return 0;
    BYTE status[8] = {};
    const BYTE request[3] = {0x02, 0x00, 0x00};
    DWORD got = 0;
    if (device.GetCommand(request, 3, status, 8, got) == 0 && got == 8)
        FillLevels(status, ids, levels);
    return 0;
}

} // namespace OrderSupply
