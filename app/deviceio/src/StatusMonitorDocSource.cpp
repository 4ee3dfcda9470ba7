// Toner identifiers and the OEM order link of a status-monitor document.
#include "deviceio/StatusMonitorDocSource.h"
#include "common/StringUtil.h"

#include "plat/text.h"
#include "plat/xml.h"

#include <cwctype>
#include <filesystem>

namespace QVR::DeviceIO {
namespace {

// The brand whose document carries the order link.
const wchar_t kOrderBrand[] = L"Ossin";

// Whether a link, blanks at both ends aside, is an http or https address.
bool webLink(const std::wstring& url)
{
    std::size_t from = url.find_first_not_of(L" \t\r\n");
    if (from == std::wstring::npos)
        return false;
    std::wstring_view v(url);
    v.remove_prefix(from);
    auto startsNoCase = [&](std::wstring_view scheme) {
        return v.size() > scheme.size() && StringUtil::EqualNoCase(v.substr(0, scheme.size()), scheme);
    };
    return startsNoCase(L"http://") || startsNoCase(L"https://");
}

// The element's attribute, empty when absent.
std::wstring attributeOf(const xmlNode* n, const char* name)
{
    return plat::fromUtf8(plat::xml::attributeOr(n, name));
}

// The document of the source: the file when one is set, else the text (read as Unicode whatever
// its declaration says). No document when the source is empty or does not load.
plat::xml::ParseResult loadSource(const StatusMonitorDocSource& source)
{
    if (!source.m_filePath.empty())
        return plat::xml::parseDocumentFile(std::filesystem::path(plat::toUtf8(source.m_filePath)));
    if (source.m_xmlText.empty())
        return {};
    plat::xml::ParseOptions opt;
    opt.dropBlanks = true;
    opt.ignoreDeclaredEncoding = true;
    return plat::xml::parseMemory(plat::toUtf8(source.m_xmlText), opt);
}

// The first child node that is not a comment; null when none.
xmlNode* firstChildNode(const xmlNode* parent)
{
    xmlNode* c = parent ? parent->children : nullptr;
    while (c && c->type == XML_COMMENT_NODE)
        c = c->next;
    return c;
}

} // namespace

// Sets the document file.
int StatusMonitorDocSource::SetFilePath(const CString& path)
{
    m_filePath = path;
    return 1;
}

// Reads the toner identifiers in the multi-identifier or the single form into the map.
int StatusMonitorDocSource::ReadTonerIdentifiers(TonerIdMap& identifiers)
{
    plat::xml::ParseResult doc = loadSource(*this);
    if (!doc)
        return 0;
    xmlDoc* d = doc.doc.get();

    bool multi = false;
    if (xmlNode* root = plat::xml::selectSingle(d, "//StatusMonitorInfo")) {
        for (xmlNode* c : plat::xml::childElements(root)) {
            if (plat::xml::isElementNamed(c, "Capabilities") &&
                plat::xml::attributeOr(c, "MultiTonerID") == "TRUE") {
                multi = true;
                break;
            }
        }
    }

    std::wstring black, magenta, yellow, cyan;
    if (multi) {
        if (xmlNode* ids = plat::xml::selectSingle(d, "//StatusMonitorInfo/URL/TonerID")) {
            for (xmlNode* c : plat::xml::childElements(ids)) {
                std::string name = plat::xml::nameOf(c);
                std::wstring* colour = name == "Black"     ? &black
                                       : name == "Cyan"    ? &cyan
                                       : name == "Magenta" ? &magenta
                                       : name == "Yellow"  ? &yellow
                                                           : nullptr;
                if (!colour)
                    continue;
                std::wstring text = plat::fromUtf8(plat::xml::textOf(c));
                if (!colour->empty())
                    *colour += L"|";
                *colour += text;
            }
        }
    } else if (xmlNode* order = plat::xml::selectSingle(d, "//StatusMonitorInfo/URL/TonerOrder")) {
        black = attributeOf(order, "TonerK");
        magenta = attributeOf(order, "TonerM");
        yellow = attributeOf(order, "TonerY");
        cyan = attributeOf(order, "TonerC");
    }

    const std::pair<const wchar_t*, const std::wstring*> colours[] = {
        {L"Black", &black}, {L"Magenta", &magenta}, {L"Yellow", &yellow}, {L"Cyan", &cyan}};
    for (const auto& [key, text] : colours)
        if (!text->empty())
            identifiers[key] = *text;
    return 1;
}

// The order link: the text of URL's first child when that child names the OEM brand.
int StatusMonitorDocSource::GetOemOrderUrl(CString& url)
{
    plat::xml::ParseResult doc = loadSource(*this);
    if (!doc)
        return 0;
    xmlNode* first = firstChildNode(plat::xml::selectSingle(doc.doc.get(), "/StatusMonitorInfo/URL"));
    std::string brand;
    if (!plat::xml::attribute(first, "OEM", brand) ||
        !StringUtil::EqualNoCase(plat::fromUtf8(brand), kOrderBrand))
        return 0;
    // The shell opens this link in the web browser: nothing but web addresses.
    std::wstring link = plat::fromUtf8(plat::xml::textOf(first));
    if (!webLink(link))
        return 0;
    url = link;
    return 1;
}

} // namespace QVR::DeviceIO
