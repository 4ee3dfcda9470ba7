// The troubleshooting answer's reader.
#include "statusmon/CWebTSXMLParser.h"

#include "UserLog.h"
#include "plat/text.h"

namespace {

// A text of the answer, cut to 255 characters.
std::wstring kept(const std::string& utf8)
{
    return plat::fromUtf8(utf8).substr(0, CWebTSXMLParser::kTextLength - 1);
}

// The number of attributes of an element.
int attributeCount(const xmlNode* n)
{
    int count = 0;
    for (const xmlAttr* a = n->properties; a; a = a->next)
        ++count;
    return count;
}

} // namespace

// Parses the answer; "ERROR" or no child under the response fails.
int CWebTSXMLParser::InitializeWebTSInfo(const std::wstring& file)
{
    plat::xml::ParseResult parsed = plat::xml::parseFile(plat::toUtf8(file));
    if (!parsed) {
        SMLOG(L"InitializeWebTSInfo: the answer cannot be loaded");
        return 0;
    }
    xmlNode* response = plat::xml::selectSingle(parsed.doc.get(), "//TroubleshootingResponse");
    if (!response) {
        SMLOG(L"InitializeWebTSInfo: no TroubleshootingResponse");
        return 0;
    }
    if (plat::xml::textOf(response) == "ERROR") {
        SMLOG(L"InitializeWebTSInfo: the server answered ERROR");
        return 0;
    }
    if (!response->children) {
        SMLOG(L"InitializeWebTSInfo: no entries");
        return 0;
    }
    m_pTSXMLDom = std::move(parsed.doc);
    return 1;
}

// Each child element with attributes is an entry; with exactly three its first child's text is the address.
void CWebTSXMLParser::ReadEntries()
{
    m_nCount = 0;
    if (!m_pTSXMLDom)
        return;
    xmlNode* response = plat::xml::selectSingle(m_pTSXMLDom.get(), "//TroubleshootingResponse");
    if (!response)
        return;
    for (xmlNode* child = response->children; child && m_nCount < kEntries; child = child->next) {
        if (!plat::xml::isElement(child) || child->properties == nullptr)
            continue;
        Entry entry;
        if (attributeCount(child) == 3 && child->children)
            entry.url = kept(plat::xml::textOf(child->children));
        std::string value;
        if (plat::xml::attribute(child, "Element", value))
            entry.element = kept(value);
        if (plat::xml::attribute(child, "GeneralElement", value))
            entry.generalElement = kept(value);
        m_entries[static_cast<std::size_t>(m_nCount++)] = entry;
    }
}

// The answer loaded and its table filled.
int CWebTSXMLParser::LoadTSInfo(const std::wstring& file)
{
    m_nCount = 0;
    if (!InitializeWebTSInfo(file))
        return 0;
    ReadEntries();
    m_bInitialized = 1;
    return 1;
}

// The table again from the loaded document.
int CWebTSXMLParser::RebuildTable(const std::wstring& file)
{
    if (file.empty())
        return 0;
    ReadEntries();
    return 1;
}

// The general element first, then the status element; empty texts never match.
std::wstring CWebTSXMLParser::FindURL(const std::wstring& statusElement,
                                      const std::wstring& generalElement) const
{
    for (int i = 0; i < m_nCount && !generalElement.empty(); ++i)
        if (m_entries[static_cast<std::size_t>(i)].generalElement == generalElement)
            return m_entries[static_cast<std::size_t>(i)].url;
    for (int i = 0; i < m_nCount && !statusElement.empty(); ++i)
        if (m_entries[static_cast<std::size_t>(i)].element == statusElement)
            return m_entries[static_cast<std::size_t>(i)].url;
    return {};
}
