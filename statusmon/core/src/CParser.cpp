#include "statusmon/CParser.h"

#include <cwchar>
#include <mutex>

#include "EngineText.h"
#include "UserLog.h"
#include "plat/text.h"
#include "statusmon/CSMXMLParser.h"
#include "statusmon/ModuleFiles.h"

namespace {

// The mask of entries whose document gives none: bytes 1 to 3 of the status.
constexpr std::uint8_t kDefaultMask[8] = {0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};

// The built-in help pages of "Offline".
constexpr const wchar_t* kOfflinePages[5] = {L"manual/offline.htm", L"advanced/offline.htm",
                                             L"manual/troubleshooting.htm", L"basic/troubleshooting.htm",
                                             L"troubleshooting.htm#offline"};

// Eight bytes read as one big-endian number, the first byte most significant.
std::uint64_t bigEndian(const std::uint8_t (&bytes)[8])
{
    std::uint64_t v = 0;
    for (std::uint8_t b : bytes)
        v = (v << 8) | b;
    return v;
}

// Serialises reads, so two reads never set the toner table at once.
std::mutex& readLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

// Keeps the path of the next read.
void CParser::SetXmlFilePath(const std::wstring& path)
{
    std::unique_lock<std::shared_mutex> l(m_lock);
    m_strXmlFilePath = path;
}

// Builds new tables from a fresh reader over the document and the help map, then swaps them in.
int CParser::ReadXMLFile(int /*universalDriver*/, int /*userGuideInstalled*/)
{
    std::lock_guard<std::mutex> serial(readLock());
    std::wstring path;
    int helpKeyFlag = 0;
    {
        std::shared_lock<std::shared_mutex> l(m_lock);
        path = m_strXmlFilePath;
        helpKeyFlag = m_bHelpKeyFlag;
    }
    const std::wstring helpMap = ModuleFolder() + L"/" + ModuleBaseName() + L".xml";
    CSMXMLParser reader;
    reader.Initialize(path, helpMap);
    if (!reader.StatusDocumentLoaded())
        return 0;

    Tables t;
    t.generalMessages = reader.HasGeneralMsg();
    t.trayPaperSensor = reader.HasTrayPaperSensor();
    t.tonerOrder = enginetext::cut(reader.GetTonerOrder(), 511);
    reader.SetDefaultMask(kDefaultMask);
    if (t.trayPaperSensor == 1) {
        for (int i = 0; i < reader.GetPaperSizeCount(); ++i) {
            PaperSizeInfo p;
            if (reader.getPaperSizeInfo(i, p))
                t.paper.push_back({p.szElementName, p.szName, p.szSnmpCode, p.szUsbCode, p.szCompare,
                                   p.szFeedDir, p.szXFeedDir});
        }
        for (int i = 0; i < reader.GetTrayNameCount(); ++i) {
            TrayNameInfo tray;
            if (reader.getTrayNameInfo(i, tray))
                t.trays.push_back({tray.szElementName, tray.szName});
        }
    }
    if (t.generalMessages == 1) {
        for (int i = 0; i < reader.GetGeneralMsgCount(); ++i) {
            SMInfo info;
            if (!reader.getGeneralInfo(i, info))
                continue;
            t.general.push_back({info.szGeneralMsg, info.szGeneralString});
            SMLOG(L"(%ls)(%ls)\n", info.szGeneralMsg.c_str(), info.szGeneralString.c_str());
        }
    }
    reader.SetHelpKeyIsElementName(helpKeyFlag);
    for (int i = 0; i < reader.GetStatusCount(); ++i) {
        SMInfo info;
        if (reader.getSMInfo(i, info)) {
            StatusEntry e;
            e.key = info.szElementName;
            for (int h = 0; h < SMInfo::kHelpPages; ++h)
                e.help[h] = info.pHelp[h];
            e.statusString = info.szString;
            e.generalTag = info.szGeneralMsg;
            SMLOG(L"(%ls)(%ls)(%ls)\n", e.key.c_str(), e.statusString.c_str(), e.generalTag.c_str());
            e.showTonerLevel = info.bShowTonerLevel;
            e.lowTonerStatus = info.bLowTonerStatus;
            e.standardCode = info.szStandardCode;
            e.ignorePrintingStatus = info.bIgnorePrintingStatus;
            e.value = bigEndian(info.byCode);
            e.mask = bigEndian(info.byMask);
            t.status.push_back(std::move(e));
        }
        SMLOG(L"\n");
    }
    t.errorPages = reader.m_helpErrorPages;
    t.warningPages = reader.m_helpWarningPages;
    t.infoPages = reader.m_helpInfoPages;

    std::unique_lock<std::shared_mutex> l(m_lock);
    m_tables = std::move(t);
    return 1;
}

// Drops the four tables.
void CParser::ClearStatusList()
{
    std::unique_lock<std::shared_mutex> l(m_lock);
    m_tables.status.clear();
    m_tables.general.clear();
    m_tables.paper.clear();
    m_tables.trays.clear();
    SMLOG(L"OUT CParser::ClearStatusList()");
}

// Low and high halves compared separately under the entry's mask; the first match wins.
std::optional<std::wstring> CParser::FindStatusCode(std::uint32_t low, std::uint32_t high) const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    for (const StatusEntry& e : m_tables.status) {
        const auto maskLow = static_cast<std::uint32_t>(e.mask);
        const auto maskHigh = static_cast<std::uint32_t>(e.mask >> 32);
        if ((static_cast<std::uint32_t>(e.value) & maskLow) == (low & maskLow) &&
            (static_cast<std::uint32_t>(e.value >> 32) & maskHigh) == (high & maskHigh))
            return e.key;
    }
    return std::nullopt;
}

// The first entry with exactly that key.
const StatusEntry* CParser::entryOf(const std::wstring& key) const
{
    for (const StatusEntry& e : m_tables.status)
        if (e.key == key)
            return &e;
    return nullptr;
}

// The entry's STRING.
std::optional<std::wstring> CParser::GetStatusString(const std::wstring& key) const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    const StatusEntry* e = entryOf(key);
    return e ? std::optional<std::wstring>(e->statusString) : std::nullopt;
}

// The entry's GENERALMSG.
std::optional<std::wstring> CParser::GetGeneralTagStr(const std::wstring& key) const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    const StatusEntry* e = entryOf(key);
    return e ? std::optional<std::wstring>(e->generalTag) : std::nullopt;
}

// The entry's STANDARDCODE.
std::optional<std::wstring> CParser::GetStandardCode(const std::wstring& key) const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    const StatusEntry* e = entryOf(key);
    return e ? std::optional<std::wstring>(e->standardCode) : std::nullopt;
}

// The entry's SHOWTONERLEVEL; 0 without an entry.
int CParser::GetShowTonerLevel(const std::wstring& key) const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    const StatusEntry* e = entryOf(key);
    return e ? e->showTonerLevel : 0;
}

// The entry's LOWTONERSTATUS; 0 without an entry.
int CParser::GetLowTonerStatus(const std::wstring& key) const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    const StatusEntry* e = entryOf(key);
    return e ? e->lowTonerStatus : 0;
}

// The entry's IGNOREPRINTINGSTATUS; 0 without an entry.
int CParser::GetIgnorePrintingStatus(const std::wstring& key) const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    const StatusEntry* e = entryOf(key);
    return e ? e->ignorePrintingStatus : 0;
}

// The entry's page, else Offline's built-in one.
std::optional<std::wstring> CParser::GetHelpPage(const std::wstring& key, int index) const
{
    if (index < 0 || index >= 5)
        return std::nullopt;
    std::shared_lock<std::shared_mutex> l(m_lock);
    if (const StatusEntry* e = entryOf(key))
        return e->help[index];
    if (key == L"Offline")
        return std::wstring(kOfflinePages[index]);
    return std::nullopt;
}

// A copy of the class's default list.
std::vector<std::wstring> CParser::GetDefaultHelpPages(int statusClass) const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    switch (statusClass) {
    case 1:
        return m_tables.infoPages;
    case 2:
        return m_tables.warningPages;
    case 4:
        return m_tables.errorPages;
    default:
        return {};
    }
}

// The text of the first general message with the key.
std::optional<std::wstring> CParser::GetGeneralMessage(const std::wstring& key) const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    for (const GeneralMessageEntry& g : m_tables.general)
        if (g.key == key)
            return g.text;
    return std::nullopt;
}

// A custom size finds the "left" entry of "custom_"; any other code its SNMPCODE entry, with both
// directions matched when both are given.
std::wstring CParser::GetPaperSize(std::wstring& code, int asIs, const std::wstring* feed,
                                   const std::wstring* crossFeed) const
{
    const std::wstring working = plat::toLowerAscii(plat::trim(std::wstring_view(code)));
    SMLOG(L"[%d]GetPaperSize()- Start", 812);
    if (asIs == 1) {
        SMLOG(L"[%d]GetPaperSize()- [%ls]", 817, code.c_str());
        return code;
    }
    const bool custom = working.find(L"custom") != std::wstring::npos;
    std::shared_lock<std::shared_mutex> l(m_lock);
    for (const PaperSizeEntry& p : m_tables.paper) {
        if (custom) {
            code = L"custom_";
            if (p.compare == L"left" && p.snmpCode == L"custom_") {
                SMLOG(L"[%d]GetPaperSize()- [%ls]", 834, p.name.c_str());
                return p.name;
            }
        } else if (p.snmpCode == code) {
            if (!feed || !crossFeed) {
                SMLOG(L"[%d]GetPaperSize()- [%ls]", 852, p.name.c_str());
                return p.name;
            }
            if (p.feedDir == *feed && p.xFeedDir == *crossFeed) {
                SMLOG(L"[%d]GetPaperSize()- [%ls]", 846, p.name.c_str());
                return p.name;
            }
        }
    }
    SMLOG(L"[%d]GetPaperSize()- Start", 860);
    return code;
}

// USBCODE read as a decimal number, as the C library reads one.
int CParser::GetPaperNameByNumber(int number, std::wstring& name) const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    for (const PaperSizeEntry& p : m_tables.paper) {
        if (static_cast<int>(std::wcstol(p.usbCode.c_str(), nullptr, 10)) == number) {
            name = p.name;
            return 1;
        }
    }
    return 0;
}

// NAME of the tray at the index.
std::wstring CParser::GetTrayOrderName(int index) const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    if (index < 0 || index >= static_cast<int>(m_tables.trays.size()))
        return {};
    return m_tables.trays[index].name;
}

// The number of trays in the tray order.
int CParser::GetTrayOrderCount() const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    return static_cast<int>(m_tables.trays.size());
}

// Whether the document declared its tray paper sensor.
int CParser::HasTrayPaperSensor() const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    return m_tables.trayPaperSensor;
}

// Whether the document carried general messages.
int CParser::HasGeneralMessages() const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    return m_tables.generalMessages;
}

// The document's toner-ordering address.
std::wstring CParser::GetTonerOrderAddress() const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    return m_tables.tonerOrder;
}

// Kept for the next read.
void CParser::SetHelpKeyFlag(int flag)
{
    std::unique_lock<std::shared_mutex> l(m_lock);
    m_bHelpKeyFlag = flag;
}

// The program's folder.
std::wstring CParser::GetModuleFolder() const
{
    return ModuleFolder();
}

// A copy of the status list.
std::vector<StatusEntry> CParser::StatusList() const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    return m_tables.status;
}

// A copy of the paper size table.
std::vector<PaperSizeEntry> CParser::PaperSizes() const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    return m_tables.paper;
}

// A copy of the general messages.
std::vector<GeneralMessageEntry> CParser::GeneralMessages() const
{
    std::shared_lock<std::shared_mutex> l(m_lock);
    return m_tables.general;
}
