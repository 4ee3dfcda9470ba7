#include "statusmon/CTrayPaper.h"

#include <memory>

#include "UserLog.h"
#include "plat/text.h"
#include "snmp/Integer.h"
#include "snmp/OID.h"
#include "snmp/OctetString.h"
#include "snmp/ReqRespPDU.h"
#include "snmp/SNMPManager.h"
#include "snmp/Target.h"
#include "snmp/VarBind.h"

namespace {

constexpr const char* kInputEntry = "1.3.6.1.2.1.43.8.2.1.";
// The Printer MIB's values that are no count: other, unknown, and (levels only) "at least one".
constexpr int kOther = -1;
constexpr int kUnknown = -2;
constexpr int kSomeRemaining = -3;
// Answers one walk takes at most.
constexpr int kMaxAnswers = 1000;

// A text kept when it has 1 to 256 characters.
std::wstring kept(const std::wstring& text)
{
    return !text.empty() && text.size() <= 256 ? text : std::wstring();
}

// A row's text field: at most 63 characters.
std::wstring rowText(const std::string& bytes)
{
    std::wstring text = plat::fromCodePage(bytes);
    if (text.size() > PaperTrayInfo::kTextLength)
        text.resize(PaperTrayInfo::kTextLength);
    return text;
}

} // namespace

CTrayPaper::CTrayPaper(const std::wstring& agentAddress, const std::wstring& community, int traySupported,
                       std::uint8_t portKind)
    : m_szAgentAddress(kept(agentAddress)), m_szCommunity(kept(community)), m_bTraySupported(traySupported),
      m_byPortKind(portKind)
{
}

// Readies the tray table: the count for USB, the input table for a network printer.
int CTrayPaper::InitializePaperTray(int count)
{
    if (!m_bTraySupported) {
        SMLOG(L"IntializePaperTray was failed.\n");
        return 0;
    }
    if (m_byPortKind == 1) {
        m_nTrayCount = count;
        if (count == 0) {
            SMLOG(L"There is no paper tray info.\n");
            return 0;
        }
        SMLOG(L"tray count -> %d", count);
        return 1;
    }
    if (m_byPortKind != 0)
        return 1;
    m_rowIndexes.clear();
    m_trays.fill(PaperTrayInfo{});
    CountPaperTrays();
    if (m_nTrayCount == 0) {
        SMLOG(L"There is no paper tray info.\n");
        return 0;
    }
    if (!GetPaperMaxCapacity() || !GetPaperCurrentLevel() || !GetPaperSize() || !GetPaperInput()) {
        SMLOG(L"IntializePaperTray was failed through Network port.\n");
        return 0;
    }
    GetPaperFeedDimension();
    GetPaperXFeedDimension();
    SMLOG(L"IntializePaperTray was succeed.\n");
    return 1;
}

// Counts the rows of the input table into the tray count.
int CTrayPaper::CountPaperTrays()
{
    return walkColumn(3, Field::Count, L"CountPaperTrays");
}

// The inputs' maximum capacities.
int CTrayPaper::GetPaperMaxCapacity()
{
    return walkColumn(9, Field::Capacity, L"GetPaperMaxCapacity");
}

// The inputs' current levels.
int CTrayPaper::GetPaperCurrentLevel()
{
    return walkColumn(10, Field::Level, L"GetPaperCurrentLevel");
}

// The inputs' media names.
int CTrayPaper::GetPaperSize()
{
    return walkColumn(12, Field::PaperSize, L"GetPaperSize");
}

// The inputs' names.
int CTrayPaper::GetPaperInput()
{
    return walkColumn(13, Field::TrayName, L"GetPaperInput");
}

// The media dimensions in the feed direction.
int CTrayPaper::GetPaperFeedDimension()
{
    return walkColumn(4, Field::Feed, L"GetPaperSize");
}

// The media dimensions across the feed direction.
int CTrayPaper::GetPaperXFeedDimension()
{
    return walkColumn(5, Field::CrossFeed, L"GetPaperSize");
}

// The row of the index, the next free one for an index not seen yet (its numbers unread until
// their answers come); null once six are taken.
PaperTrayInfo* CTrayPaper::rowOf(const std::string& index)
{
    for (std::size_t i = 0; i < m_rowIndexes.size(); ++i)
        if (m_rowIndexes[i] == index)
            return &m_trays[i];
    if (m_rowIndexes.size() >= static_cast<std::size_t>(kRows))
        return nullptr;
    m_rowIndexes.push_back(index);
    PaperTrayInfo& row = m_trays[m_rowIndexes.size() - 1];
    row = PaperTrayInfo{};
    row.capacity = row.level = PaperTrayInfo::kNotRead;
    return &row;
}

// The index of the row known after the one of `index` (the first row's for an empty index); empty
// when there is none or `index` is not known.
std::string CTrayPaper::rowAfter(const std::string& index) const
{
    if (index.empty())
        return m_rowIndexes.empty() ? std::string() : m_rowIndexes.front();
    for (std::size_t i = 0; i + 1 < m_rowIndexes.size(); ++i)
        if (m_rowIndexes[i] == index)
            return m_rowIndexes[i + 1];
    return {};
}

// Get-next from the column's identifier on, each request going on from the last answer, until the
// answers leave the column; a request that fails skips the row it would have read (a row the
// count walk found) and goes on from it, and ends the walk past the last known row. Each answer goes to the row of its input's index,
// the rows taken in the order the indexes first answer (the count walk's, unless it was silent);
// rows past the sixth are not kept.
int CTrayPaper::walkColumn(int column, Field field, const wchar_t* name)
{
    SMLOG(L"Enter %ls().\n", name);
    const std::string prefix = kInputEntry + std::to_string(column);
    snmp::SNMPManager manager;
    snmp::Target target;
    target.setAgentAddress(plat::toCodePage(m_szAgentAddress.substr(0, 255)).c_str());
    target.setReadCommunity(plat::toCodePage(m_szCommunity.substr(0, 259)).c_str());
    snmp::VarBind bind{snmp::OID(prefix.c_str())};
    snmp::ReqRespPDU pdu;
    pdu.setVarBindList(&bind, 1);
    std::string asked = prefix;
    for (int answers = 0; answers < kMaxAnswers; ++answers) {
        if (manager.getNext(pdu, target) != 0 || pdu.getVarBindCount() < 1) {
            // The row after the one asked did not answer: its value stays unread and the walk goes
            // on from it to the rows the count walk found after it.
            const std::string silent = rowAfter(asked.size() > prefix.size() ? asked.substr(prefix.size() + 1) : "");
            if (silent.empty())
                return 1;
            SMLOG(L"No answer after %s in %ls(); going on past it.\n", asked.c_str(), name);
            asked = prefix + "." + silent;
            snmp::VarBind from{snmp::OID(asked.c_str())};
            pdu.setVarBindList(&from, 1);
            continue;
        }
        snmp::VarBind& answer = pdu.getVarBind(0);
        const std::string oid = answer.getOID().getValue();
        // An agent that answers the identifier asked again would never leave the column.
        if (oid.find(prefix + ".") != 0 || oid == asked)
            return 1;
        asked = oid;
        const snmp::SNMPDataType* value = answer.getValue();
        const std::string text = value ? value->toString() : "";
        const bool isInteger = value && value->getDataType() == snmp::SNMP_DT_INTEGER;
        const int number = isInteger ? static_cast<const snmp::Integer*>(value)->getValue() : 0;
        PaperTrayInfo* r = rowOf(oid.substr(prefix.size() + 1));
        switch (field) {
        case Field::Count:
            SMLOG(L"[GetNext] (index OID : %s) (index val : %s)\n", oid.c_str(), text.c_str());
            ++m_nTrayCount;
            break;
        case Field::Capacity:
            // Other and unknown are the device's own answers, not failures; another answer
            // leaves this tray's capacity unread.
            if (!isInteger || (number < 0 && number != kOther && number != kUnknown))
                SMLOG(L"Failed to get in GetPaperMaxCapacity().\n");
            else if (r)
                r->capacity = number;
            break;
        case Field::Level:
            if (!isInteger ||
                (number < 0 && number != kOther && number != kUnknown && number != kSomeRemaining))
                SMLOG(L"Failed to get in GetPaperCurrentLevel().\n");
            else if (r)
                r->level = number;
            break;
        default: {
            if (text.empty()) {
                SMLOG(L"Failed to get in %ls().\n", name);
                break;
            }
            if (!r)
                break;
            std::wstring& target = field == Field::PaperSize  ? r->paperSize
                                   : field == Field::TrayName ? r->trayName
                                   : field == Field::Feed     ? r->feedDimension
                                                              : r->crossFeedDimension;
            target = rowText(text);
            break;
        }
        }
        // The next request goes on from the identifier just answered.
        snmp::VarBind next{answer.getOID()};
        pdu.setVarBindList(&next, 1);
    }
    return 1;
}
