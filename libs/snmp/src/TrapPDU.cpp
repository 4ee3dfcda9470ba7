#include "snmp/TrapPDU.h"

#include "snmp/IPAddress.h"
#include "snmp/IPXAddress.h"
#include "snmp/PhysAddress.h"

namespace snmp {

namespace {
// A new address object of the source's class (IPv4, IPX or physical); null for any other.
std::unique_ptr<NetworkAddress> copyAddress(const NetworkAddress& a)
{
    switch (a.getAddressType()) {
    case SNMP_AT_IPADDRESS:
        return std::make_unique<IPAddress>(static_cast<const IPAddress&>(a));
    case SNMP_AT_IPXADDRESS:
        return std::make_unique<IPXAddress>(static_cast<const IPXAddress&>(a));
    case SNMP_AT_PHYSADDRESS:
        return std::make_unique<PhysAddress>(static_cast<const PhysAddress&>(a));
    default:
        return nullptr;
    }
}
} // namespace

// A deep copy of the other trap.
TrapPDU::TrapPDU(const TrapPDU& other)
    : enterprise_(other.enterprise_), trapType_(other.trapType_), trapCode_(other.trapCode_),
      time_(other.time_), binds_(other.binds_)
{
    if (other.source_)
        source_ = copyAddress(*other.source_);
}

// Copies every field deeply.
TrapPDU& TrapPDU::operator=(const TrapPDU& other)
{
    if (this != &other) {
        enterprise_ = other.enterprise_;
        source_ = other.source_ ? copyAddress(*other.source_) : nullptr;
        trapType_ = other.trapType_;
        trapCode_ = other.trapCode_;
        time_ = other.time_;
        binds_ = other.binds_;
    }
    return *this;
}

// 0 for a generic type 0 to 6, a valid source address, enterprise and time stamp; else -1.
int TrapPDU::isValid() const
{
    if (trapType_ < 0 || trapType_ > 6 || !source_ || source_->isValid() != 0 || enterprise_.isValid() != 0 ||
        time_.isValid() != 0)
        return SNMP_GENERAL_ERROR;
    return 0;
}

// Stores a copy of a valid IPv4, IPX or physical source; an IPv6 source leaves none; -1 when invalid.
int TrapPDU::setSourceAddress(const NetworkAddress& address)
{
    if (address.isValid() != 0)
        return SNMP_GENERAL_ERROR;
    source_ = copyAddress(address);
    return 0;
}

// Appends a copy of a valid binding; -9 otherwise.
int TrapPDU::addVarBind(const VarBind& bind)
{
    if (bind.isValid() != 0)
        return SNMP_INVALID_VARBIND;
    binds_.push_back(bind);
    return 0;
}

// Assigns the binding at the position; -9 for a bad position or binding.
int TrapPDU::setVarBind(unsigned index, const VarBind& bind)
{
    if (index >= binds_.size() || bind.isValid() != 0)
        return SNMP_INVALID_VARBIND;
    binds_[index] = bind;
    return 0;
}

// Replaces the bindings; -9 and no change for no bindings or an invalid one.
int TrapPDU::setVarBindList(const VarBind* list, int count)
{
    if (!list || count <= 0)
        return SNMP_INVALID_VARBIND;
    for (int i = 0; i < count; ++i)
        if (list[i].isValid() != 0)
            return SNMP_INVALID_VARBIND;
    binds_.assign(list, list + count);
    return 0;
}

// -8 for an empty list, else the first failing binding's code (-9), else 0.
int TrapPDU::isValidVarBindList() const
{
    if (binds_.empty())
        return SNMP_INVALID_PDU;
    for (const VarBind& b : binds_)
        if (b.isValid() != 0)
            return SNMP_INVALID_VARBIND;
    return 0;
}

} // namespace snmp
