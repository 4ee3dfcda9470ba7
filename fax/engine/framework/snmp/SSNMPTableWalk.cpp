// The simple table walk.
#include "snmp/SSNMPTableWalk.h"

#include "core/SLogger.h"

namespace VeltorFramework::SNMPSDK2 {
namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_SNMP_SDK2");
}

} // namespace

void SSNMPSimpleTableWalk::init(const std::vector<SSNMPOid>& columns, std::vector<SSNMPOid>& nextOids,
                                unsigned maxRows, const SSNMPOid& startRowId, const SSNMPOid& endRowId)
{
    m_column_oids = columns;
    maxRows_ = maxRows;
    startRowId_ = startRowId;
    endRowId_ = endRowId;
    rowCount_ = 0;
    current_.clear();
    for (const SSNMPOid& c : columns)
        current_.push_back(SSNMPOid::concat(c, startRowId));
    nextOids = current_;
}

void SSNMPSimpleTableWalk::processResponse(SSNMPVarBindList::iterator first, SSNMPVarBindList::iterator last,
                                           SCallback& callback, std::vector<SSNMPOid>& nextOids)
{
    nextOids.clear();
    // The pairs of binding and column, with whether the binding counts and its row.
    struct Pair {
        SSNMPOid name;
        SSNMPValue value;
        bool counts = false;
        SSNMPOid rowId;
    };
    std::vector<Pair> pairs;
    bool leftOver = false;
    SSNMPOid rowId;
    bool haveRow = false;
    for (auto it = first; it != last; ++it) {
        if (pairs.size() == m_column_oids.size()) {
            leftOver = true;
            break;
        }
        const SSNMPOid& column = m_column_oids[pairs.size()];
        Pair p;
        p.name = it->first;
        p.value = it->second;
        // An answer that does not move past what was asked (an agent that loops) ends its column.
        p.counts = p.name.startsWith(column) && !p.value.isException() && current_[pairs.size()] < p.name;
        if (p.counts) {
            p.rowId = p.name.suffix(column.length());
            if (!haveRow || p.rowId < rowId) {
                rowId = p.rowId;
                haveRow = true;
            }
        }
        pairs.push_back(std::move(p));
    }
    if (leftOver || pairs.size() != m_column_oids.size())
        log().print(L"SSNMPSimpleTableWalk::processResponse: m_column_oids/response varbind list size mismatch");
    if (!haveRow || rowId.length() == 0) {
        log().print(L"SSNMPSimpleTableWalk::processResponse: no row id, done");
        callback.onDone();
        return;
    }
    SSNMPTableRow row;
    std::vector<SSNMPOid> keptColumns, keptCurrent;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        Pair& p = pairs[i];
        if (!p.counts)
            continue; // the column has ended
        if (p.rowId == rowId) {
            row[m_column_oids[i]] = p.value;
            keptColumns.push_back(m_column_oids[i]);
            keptCurrent.push_back(p.name);
        } else {
            // A hole at this row: the same question again.
            keptColumns.push_back(m_column_oids[i]);
            keptCurrent.push_back(current_[i]);
        }
    }
    m_column_oids.swap(keptColumns);
    current_.swap(keptCurrent);
    if (callback.onRow(rowId, row)) {
        callback.onDone();
        return;
    }
    if (maxRows_ != 0 && ++rowCount_ >= maxRows_) {
        callback.onDone();
        return;
    }
    if (endRowId_.length() != 0 && !(rowId < endRowId_)) {
        callback.onDone();
        return;
    }
    nextOids = current_;
}

} // namespace VeltorFramework::SNMPSDK2
