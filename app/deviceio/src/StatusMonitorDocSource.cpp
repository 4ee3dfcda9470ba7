// Toner identifiers and the OEM order link of a status-monitor document.
#include "deviceio/StatusMonitorDocSource.h"
#include "common/StringUtil.h"

#include "XMLParser/CXMLSimulator.h"
#include "common/MsXmlWrapper.h"

#include "plat/text.h"
#include "plat/xml.h"

#include <cwctype>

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

// The element's name as wide text.
std::wstring nameOf(const xmlNode* n)
{
    return plat::fromUtf8(plat::xml::str(n->name));
}

// The element's attribute, empty when absent.
std::wstring attributeOf(xmlNode* n, const wchar_t* name)
{
    std::wstring value;
    if (MsXmlWrapper::GetAttribute(n, name, value) != 0)
        value.clear();
    return value;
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
    const bool fromFile = !m_filePath.empty();
    MsXmlWrapper doc(fromFile ? m_filePath : m_xmlText, fromFile);
    if (!doc.IsLoaded() || !doc.GetDocument())
        return 0;
    xmlDoc* d = doc.GetDocument().get();

    bool multi = false;
    if (xmlNode* root = plat::xml::selectSingle(d, "//StatusMonitorInfo")) {
        for (xmlNode* c = root->children; c; c = c->next) {
            if (c->type == XML_ELEMENT_NODE && nameOf(c) == L"Capabilities" &&
                attributeOf(c, L"MultiTonerID") == L"TRUE") {
                multi = true;
                break;
            }
        }
    }

    std::wstring black, magenta, yellow, cyan;
    if (multi) {
        if (xmlNode* ids = plat::xml::selectSingle(d, "//StatusMonitorInfo/URL/TonerID")) {
            for (xmlNode* c = ids->children; c; c = c->next) {
                if (c->type != XML_ELEMENT_NODE)
                    continue;
                std::wstring name = nameOf(c);
                std::wstring* colour = name == L"Black"     ? &black
                                       : name == L"Cyan"    ? &cyan
                                       : name == L"Magenta" ? &magenta
                                       : name == L"Yellow"  ? &yellow
                                                            : nullptr;
                if (!colour)
                    continue;
                std::wstring text;
                MsXmlWrapper::GetText(c, text);
                if (!colour->empty())
                    *colour += L"|";
                *colour += text;
            }
        }
    } else if (xmlNode* order = plat::xml::selectSingle(d, "//StatusMonitorInfo/URL/TonerOrder")) {
        black = attributeOf(order, L"TonerK");
        magenta = attributeOf(order, L"TonerM");
        yellow = attributeOf(order, L"TonerY");
        cyan = attributeOf(order, L"TonerC");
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
    const bool fromFile = !m_filePath.empty();
    const CString& source = fromFile ? m_filePath : m_xmlText;
    if (source.empty())
        return 0;
    try {
        // Read only: the cached document is never written back.
        XMLParser::CXMLSimulator sim(source, L"StatusMonitorInfo", fromFile ? 1 : 0, 1, 0);
        XMLParser::CXMLNode& node = sim.GetObj(CString(L"URL"));
        if (!node.isExist() || !node.m_pNode)
            return 0;
        node[0];
        if (!node.isExist() || !node.m_pAttrib)
            return 0;
        XMLParser::CXMLAttrib& oem = (*node.m_pAttrib)[L"OEM"];
        if (!oem.m_bExist || !StringUtil::EqualNoCase(oem.m_strValue, kOrderBrand))
            return 0;
        // The shell opens this link in the web browser: nothing but web addresses.
        if (!webLink(node.m_strText))
            return 0;
        url = node.m_strText;
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace QVR::DeviceIO
