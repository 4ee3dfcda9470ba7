#include "statusmon/CSMXMLParser.h"

#include "EngineText.h"
#include "UserLog.h"
#include "XmlNodes.h"
#include "plat/text.h"
#include "statusmon/CTonerColor.h"
#include "statusmon/smxmlparser.h"

using enginetext::cut;

namespace {

// "TRUE" in any case gives 1, anything else 0.
std::int32_t flagOf(const std::wstring& value)
{
    return plat::toUpperAscii(std::wstring_view(value)) == L"TRUE" ? 1 : 0;
}

// Applies one of the flag attributes shared by status and general-message entries.
bool applyFlag(const std::wstring& name, const std::wstring& value, SMInfo& info)
{
    if (name == L"SHOWTONERLEVEL")
        info.bShowTonerLevel = flagOf(value);
    else if (name == L"LOWTONERSTATUS")
        info.bLowTonerStatus = flagOf(value);
    else if (name == L"IGNOREPRINTINGSTATUS")
        info.bIgnorePrintingStatus = flagOf(value);
    else
        return false;
    return true;
}

} // namespace

CSMXMLParser::CSMXMLParser() = default;

CSMXMLParser::~CSMXMLParser() = default;

// The sections of the status document, then the help map.
int CSMXMLParser::Initialize(const std::wstring& statusPath, const std::wstring& helpPath)
{
    SMLOG(L"Enter Initialize (%ls) (%ls) (%ls)\n", L"", statusPath.c_str(), helpPath.c_str());
    if (statusPath.empty() || helpPath.empty()) {
        SMLOG(L"Input xml file error\n");
        return 0;
    }
    SMLOG(L"Initialize m_pIOXMLDom...");
    plat::xml::ParseResult status = CreateXmlDocument(statusPath);
    if (!status) {
        ReportXmlParseError(status, L"Failed to load DOM from io_xml source file");
        return 0;
    }
    m_pIOXMLDom = std::move(status.doc);
    m_bStatusDocumentLoaded = 1;
    ReadCapabilities();

    const std::vector<xmlNode*> tonerOrders = plat::xml::selectAll(m_pIOXMLDom.get(), "//TonerOrder");
    if (!tonerOrders.empty()) {
        m_strTonerOrder = xmlnodes::text(tonerOrders.front());
        SMLOG(L"%ls\n", m_strTonerOrder.c_str());
        const int read = m_bMultiTonerID ? setTonerIdInfo() : setTonerAttrInfo(tonerOrders.front());
        if (!read) {
            SMLOG(L"Exit Initialize in fail\n");
            return 0;
        }
    }
    if (sectionNodes("PaperSizeTable", m_pIOPaperSizeNodes, m_nPaperSizeCount) && m_nPaperSizeCount > 0)
        SMLOG(L"Succeed to get paper size from sm.xml file.\n");
    else
        SMLOG(L"Failed to get paper size from sm.xml file.\n");
    if (sectionNodes("TrayName", m_pIOTrayNameNodes, m_nTrayNameCount) && m_nTrayNameCount > 0)
        SMLOG(L"Succeed to get tray name from sm.xml file.\n");
    else
        SMLOG(L"Failed to get tray name from sm.xml file.\n");
    if (sectionNodes("GeneralMSG", m_pIOGeneralMsgNodes, m_nGeneralMsgCount) && m_nGeneralMsgCount > 0)
        SMLOG(L"Succeed to get general msg tag from sm.xml file.\n");
    else
        SMLOG(L"Failed to get general msg tag from sm.xml file.\n");
    m_bHasGeneralMsg = m_nGeneralMsgCount >= 1 ? 1 : 0;

    if (!sectionNodes("Status", m_pIOStatusNodes, m_nStatusCount) || m_nStatusCount == 0) {
        SMLOG(L"get status nodes from io xml file Fails\n");
        SMLOG(L"Exit Initialize in fail\n");
        return 0;
    }
    g_TonerColor.Update();

    SMLOG(L"Initialize m_pHelpXMLDom...");
    plat::xml::ParseResult help = CreateXmlDocument(helpPath);
    if (!help) {
        ReportXmlParseError(help, L"Failed to load DOM from help_xml source file");
        SMLOG(L"Exit Initialize in fail\n");
        return 0;
    }
    m_pHelpXMLDom = std::move(help.doc);
    return 1;
}

// The first attribute of each Capabilities element sets or clears its flag.
void CSMXMLParser::ReadCapabilities()
{
    for (xmlNode* element : plat::xml::selectAll(m_pIOXMLDom.get(), "//Capabilities")) {
        const xmlAttr* first = element->properties;
        if (!first) {
            SMLOG(L"Getting attributes in Capabilities tag fails\n");
            continue;
        }
        const std::string name = plat::xml::str(first->name);
        const int flag = flagOf(xmlnodes::value(first));
        if (name == "ExtendedJobTableCode")
            m_bExtendedJobTableCode = flag;
        else if (name == "TrayPaperSensor")
            m_bTrayPaperSensor = flag;
        else if (name == "MultiTonerID")
            m_bMultiTonerID = flag;
    }
}

// TonerK, TonerC, TonerM and TonerY on the element name the toners.
int CSMXMLParser::setTonerAttrInfo(xmlNode* tonerOrder)
{
    int count = 0;
    for (const xmlAttr* a = tonerOrder->properties; a; a = a->next)
        ++count;
    SMLOG(L"nLen = %d", count);
    if (count == 0) {
        SMLOG(L"Getting string value fails\n");
        SMLOG(L"Exit setTonerAttrInfo in fail\n");
        return 0;
    }
    g_TonerColor.SetBlack(0);
    g_TonerColor.SetCyan(0);
    g_TonerColor.SetMagenta(0);
    g_TonerColor.SetYellow(0);
    for (const xmlAttr* a = tonerOrder->properties; a; a = a->next) {
        const std::string name = plat::xml::str(a->name);
        if (name == "TonerK")
            g_TonerColor.SetBlack(1);
        else if (name == "TonerC")
            g_TonerColor.SetCyan(1);
        else if (name == "TonerM")
            g_TonerColor.SetMagenta(1);
        else if (name == "TonerY")
            g_TonerColor.SetYellow(1);
    }
    return 1;
}

// The children of the first TonerID element named Black, Cyan, Magenta or Yellow.
int CSMXMLParser::setTonerIdInfo()
{
    xmlNode* tonerId = plat::xml::selectSingle(m_pIOXMLDom.get(), "//TonerID");
    if (!tonerId)
        return 0;
    m_pIOTonerIDNodes = xmlnodes::children(tonerId);
    if (m_pIOTonerIDNodes.empty()) {
        SMLOG(L"get toner id nodes from io xml file Fails\n");
        return 0;
    }
    g_TonerColor.SetBlack(0);
    g_TonerColor.SetCyan(0);
    g_TonerColor.SetMagenta(0);
    g_TonerColor.SetYellow(0);
    for (xmlNode* child : m_pIOTonerIDNodes) {
        const std::string name = plat::xml::nameOf(child);
        if (name == "Black") {
            SMLOG(L"######################    k");
            g_TonerColor.SetBlack(1);
        } else if (name == "Cyan") {
            SMLOG(L"######################    c");
            g_TonerColor.SetCyan(1);
        } else if (name == "Magenta") {
            SMLOG(L"######################    m");
            g_TonerColor.SetMagenta(1);
        } else if (name == "Yellow") {
            SMLOG(L"######################    y");
            g_TonerColor.SetYellow(1);
        }
    }
    return 1;
}

// The child nodes of the first element of the name, anywhere in the document.
bool CSMXMLParser::sectionNodes(const char* name, std::vector<xmlNode*>& nodes, int& count)
{
    xmlNode* section = plat::xml::selectSingle(m_pIOXMLDom.get(), std::string("//") + name);
    if (!section)
        return false;
    nodes = xmlnodes::children(section);
    count = static_cast<int>(nodes.size());
    return true;
}

// At most 511 characters, else nothing.
std::wstring CSMXMLParser::GetTonerOrder() const
{
    return m_strTonerOrder.size() <= 511 ? m_strTonerOrder : std::wstring();
}

// The mask of entries without one of their own.
void CSMXMLParser::SetDefaultMask(const std::uint8_t (&mask)[8])
{
    std::copy(std::begin(mask), std::end(mask), std::begin(m_byDefaultMask));
}

// Code, mask, attributes and help pages of status entry `index`.
int CSMXMLParser::getSMInfo(int index, SMInfo& info)
{
    if (index < 0 || index >= m_nStatusCount || index >= static_cast<int>(m_pIOStatusNodes.size()))
        return 0;
    info = SMInfo{};
    info.bShowTonerLevel = 1;
    std::copy(std::begin(m_byDefaultMask), std::end(m_byDefaultMask), std::begin(info.byMask));
    xmlNode* node = m_pIOStatusNodes[index];
    const std::vector<xmlNode*> content =
        plat::xml::isElement(node) ? xmlnodes::children(node) : std::vector<xmlNode*>();
    if (content.empty()) {
        SMLOG(L"Getting mask and status code fails \n");
        return 0;
    }
    const std::wstring codeText = xmlnodes::text(content.size() == 1 ? content[0] : content[1]);
    if (!ParseHexBytes(codeText, info.byCode)) {
        SMLOG(L"Converting status code fails (%ls)\n", codeText.c_str());
        return 0;
    }
    if (content.size() >= 2) {
        const std::wstring maskText = xmlnodes::text(content[0]);
        if (!maskText.empty() && !ParseHexBytes(maskText, info.byMask)) {
            SMLOG(L"Converting status mask fails (%ls)\n", maskText.c_str());
            return 0;
        }
    }
    if (!node->properties) {
        SMLOG(L"Getting string value fails\n");
        return 0;
    }
    info.szElementName = cut(plat::fromUtf8(plat::xml::nameOf(node)), SMInfo::kTextLength);
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        const std::wstring name = xmlnodes::upperName(a);
        const std::wstring value = cut(xmlnodes::value(a), SMInfo::kTextLength);
        if (name == L"STRING")
            info.szString = value;
        else if (name == L"GENERALMSG")
            info.szGeneralMsg = value;
        else if (name == L"STANDARDCODE") {
            if (!value.empty())
                info.szStandardCode = value;
        } else
            applyFlag(name, value, info);
    }
    return readHelpPages(info);
}

// Key and text of general-message entry `index`.
int CSMXMLParser::getGeneralInfo(int index, SMInfo& info) const
{
    if (index < 0 || index >= m_nGeneralMsgCount || index >= static_cast<int>(m_pIOGeneralMsgNodes.size()))
        return 0;
    info = SMInfo{};
    xmlNode* node = m_pIOGeneralMsgNodes[index];
    if (!plat::xml::isElement(node) || !node->properties) {
        SMLOG(L"Getting string value fails\n");
        return 0;
    }
    info.szGeneralMsg = cut(plat::fromUtf8(plat::xml::nameOf(node)), SMInfo::kTextLength);
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        const std::wstring name = xmlnodes::upperName(a);
        const std::wstring value = cut(xmlnodes::value(a), SMInfo::kTextLength);
        if (name == L"STRING")
            info.szGeneralString = value;
        else
            applyFlag(name, value, info);
        SMLOG(L"TAG->%ls / MSG->%ls\n", info.szGeneralMsg.c_str(), info.szGeneralString.c_str());
    }
    return 1;
}

// Name and attributes of paper-size entry `index`.
int CSMXMLParser::getPaperSizeInfo(int index, PaperSizeInfo& info) const
{
    if (index < 0 || index >= m_nPaperSizeCount || index >= static_cast<int>(m_pIOPaperSizeNodes.size()))
        return 0;
    info = PaperSizeInfo{};
    xmlNode* node = m_pIOPaperSizeNodes[index];
    if (!plat::xml::isElement(node) || !node->properties)
        return 0;
    constexpr std::size_t n = PaperSizeInfo::kTextLength;
    info.szElementName = cut(plat::fromUtf8(plat::xml::nameOf(node)), n);
    SMLOG(L"paper element name = %ls\n", info.szElementName.c_str());
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        const std::wstring name = xmlnodes::upperName(a);
        const std::wstring value = cut(xmlnodes::value(a), n);
        if (name == L"NAME")
            info.szName = value;
        else if (name == L"SNMPCODE")
            info.szSnmpCode = value;
        else if (name == L"USBCODE")
            info.szUsbCode = value;
        else if (name == L"COMPARE")
            info.szCompare = value;
        else if (name == L"FEEDDIR")
            info.szFeedDir = value;
        else if (name == L"XFEEDDIR")
            info.szXFeedDir = value;
    }
    return 1;
}

// Name and display name of tray entry `index`.
int CSMXMLParser::getTrayNameInfo(int index, TrayNameInfo& info) const
{
    if (index < 0 || index >= m_nTrayNameCount || index >= static_cast<int>(m_pIOTrayNameNodes.size()))
        return 0;
    info = TrayNameInfo{};
    xmlNode* node = m_pIOTrayNameNodes[index];
    if (!plat::xml::isElement(node) || !node->properties)
        return 0;
    info.szElementName = cut(plat::fromUtf8(plat::xml::nameOf(node)), PaperSizeInfo::kTextLength);
    SMLOG(L"tray element name = %ls\n", info.szElementName.c_str());
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        const std::wstring name = xmlnodes::upperName(a);
        if (name == L"NAME")
            info.szName = cut(xmlnodes::value(a), PaperSizeInfo::kTextLength);
        SMLOG(L"Tray Name->%ls\n", info.szName.c_str());
    }
    return 1;
}
