// A received trap: enterprise, source address, generic type, specific code, time stamp and bindings.
#pragma once

#include "snmp/NetworkAddress.h"
#include "snmp/OID.h"
#include "snmp/TimeTicks.h"
#include "snmp/VarBind.h"

#include <memory>
#include <vector>

namespace snmp {

class Codec;

class TrapPDU {
public:
    TrapPDU() = default;
    TrapPDU(const TrapPDU& other);
    TrapPDU& operator=(const TrapPDU& other);

    const OID& getEnterprise() const { return enterprise_; }
    // The source address; null when there is none.
    NetworkAddress* getSourceAddress() const { return source_.get(); }
    int getTrapType() const { return trapType_; }
    int getTrapCode() const { return trapCode_; }
    const TimeTicks& getTrapTime() const { return time_; }
    const VarBind* getVarBindList() const { return binds_.empty() ? nullptr : binds_.data(); }
    int getVarBindCount() const { return static_cast<int>(binds_.size()); }
    // 0 for a generic type 0 to 6 with a valid source, enterprise and time stamp; else -1.
    int isValid() const;

private:
    friend class Codec;
    int setSourceAddress(const NetworkAddress& address);
    int addVarBind(const VarBind& bind);
    int setVarBind(unsigned index, const VarBind& bind);
    int setVarBindList(const VarBind* list, int count);
    int isValidVarBindList() const;

    OID enterprise_;
    std::unique_ptr<NetworkAddress> source_;
    int trapType_ = -1;
    int trapCode_ = -1;
    TimeTicks time_;
    std::vector<VarBind> binds_;
};

} // namespace snmp
