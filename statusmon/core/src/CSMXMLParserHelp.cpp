// The help map side of the document reader: its layout, its default lists and each status entry's
// help pages.
#include "statusmon/CSMXMLParser.h"

#include "EngineText.h"
#include "UserLog.h"
#include "XmlNodes.h"

namespace {

// The texts of the element's child nodes appended to the list.
void appendPages(const xmlDoc* doc, const char* name, std::vector<std::wstring>& pages)
{
    const xmlNode* element = xmlnodes::firstElementNamed(doc, name);
    for (const xmlNode* child : xmlnodes::children(element))
        pages.push_back(xmlnodes::text(child));
}

} // namespace

// Layout A when a "Default" element exists, with its three default lists; else layout B.
void CSMXMLParser::recogniseHelpLayout()
{
    const xmlDoc* help = m_pHelpXMLDom.get();
    if (help && xmlnodes::firstElementNamed(help, "Default")) {
        SMLOG(L"It is common help file.");
        m_bCommonHelp = 1;
        appendPages(help, "Error", m_helpErrorPages);
        appendPages(help, "Warning", m_helpWarningPages);
        appendPages(help, "Info", m_helpInfoPages);
    } else {
        SMLOG(L"It is NOT common help file.");
        m_bCommonHelp = 0;
    }
    m_bHelpKindKnown = 1;
}

// The first five child texts of the first element named by the entry's key. A key that names no
// element (an empty one too) gives no pages, and the entry is still used.
int CSMXMLParser::readHelpPages(SMInfo& info)
{
    if (!m_bHelpKindKnown)
        recogniseHelpLayout();
    if (!m_pHelpXMLDom)
        return 1;
    const std::wstring& key =
        m_bCommonHelp && !m_bHelpKeyIsElementName ? info.szGeneralMsg : info.szElementName;
    if (key.empty())
        return 1;
    const xmlNode* element = xmlnodes::firstElementNamed(m_pHelpXMLDom.get(), plat::toUtf8(key));
    if (!element)
        return 1;
    const std::vector<xmlNode*> pages = xmlnodes::children(element);
    SMLOG(L"nLengthOfDefault => %d", static_cast<int>(pages.size()));
    for (std::size_t i = 0; i < pages.size() && i < SMInfo::kHelpPages; ++i)
        info.pHelp[i] = enginetext::cut(xmlnodes::text(pages[i]), SMInfo::kTextLength);
    return 1;
}
