// Turns successive GET-NEXT answers for the columns of one table into whole rows, in row order.
// It sends nothing: its owner packs the identifiers it asks for and hands back the answers.
#pragma once

#include "core/SSharedPtr.h"
#include "snmp/SSNMPPDU.h"

#include <map>
#include <vector>

namespace VeltorFramework::SNMPSDK2 {

using SSNMPTableRow = std::map<SSNMPOid, SSNMPValue>;

class SSNMPTableWalk : private SNoncopyable {
public:
    class SCallback : private SNoncopyable {
    public:
        virtual ~SCallback() = default;
        // One row; true stops the walk.
        virtual bool onRow(const SSNMPOid& rowId, const SSNMPTableRow& row) = 0;
        virtual void onDone() = 0;
    };

    virtual ~SSNMPTableWalk() = default;
    virtual void init(const std::vector<SSNMPOid>& columns, std::vector<SSNMPOid>& nextOids, unsigned maxRows,
                      const SSNMPOid& startRowId, const SSNMPOid& endRowId) = 0;
    virtual void processResponse(SSNMPVarBindList::iterator first, SSNMPVarBindList::iterator last,
                                 SCallback& callback, std::vector<SSNMPOid>& nextOids) = 0;
};

class SSNMPSimpleTableWalk : public SSNMPTableWalk {
public:
    void init(const std::vector<SSNMPOid>& columns, std::vector<SSNMPOid>& nextOids, unsigned maxRows,
              const SSNMPOid& startRowId, const SSNMPOid& endRowId) override;
    void processResponse(SSNMPVarBindList::iterator first, SSNMPVarBindList::iterator last, SCallback& callback,
                         std::vector<SSNMPOid>& nextOids) override;

private:
    std::vector<SSNMPOid> m_column_oids;
    std::vector<SSNMPOid> current_;
    unsigned maxRows_ = 0;
    SSNMPOid startRowId_;
    SSNMPOid endRowId_;
    unsigned rowCount_ = 0;
};

} // namespace VeltorFramework::SNMPSDK2
