// The bindings of an SNMP PDU: identifiers with their values, in order.
#pragma once

#include <cstddef>
#include <vector>

#include "deviceio/SSNMPOid.h"
#include "deviceio/SSNMPValue.h"

namespace VeltorFramework::SNMPSDK2 {

struct SSNMPVarBind {
    SSNMPVarBind() = default;
    SSNMPVarBind(const SSNMPOid& o, const SSNMPValue& v) : oid(o), value(v) {}
    SSNMPOid oid;
    SSNMPValue value;
};

class SSNMPVarBindList {
public:
    void append(const SSNMPVarBind& bind) { binds_.push_back(bind); }
    void append(const SSNMPOid& oid, const SSNMPValue& value) { binds_.emplace_back(oid, value); }
    std::size_t size() const { return binds_.size(); }
    bool empty() const { return binds_.empty(); }
    void clear() { binds_.clear(); }
    const SSNMPVarBind& operator[](std::size_t i) const { return binds_.at(i); }
    std::vector<SSNMPVarBind>::const_iterator begin() const { return binds_.begin(); }
    std::vector<SSNMPVarBind>::const_iterator end() const { return binds_.end(); }

private:
    std::vector<SSNMPVarBind> binds_;
};

} // namespace VeltorFramework::SNMPSDK2
