#include "snmp/ReqRespPDU.h"

namespace snmp {

// A PDU holding copies of the bindings.
ReqRespPDU::ReqRespPDU(const VarBind* list, int count)
{
    setVarBindList(list, count);
}

// Replaces the bindings; -9 and no change for a null list, a count below 1 or an invalid binding.
int ReqRespPDU::setVarBindList(const VarBind* list, int count)
{
    if (!list || count <= 0)
        return SNMP_INVALID_VARBIND;
    for (int i = 0; i < count; ++i)
        if (list[i].isValid() != 0)
            return SNMP_INVALID_VARBIND;
    binds_.assign(list, list + count);
    return 0;
}

// Assigns the binding at the position; -9 for a position past the end or an invalid binding.
int ReqRespPDU::setVarBind(unsigned index, const VarBind& bind)
{
    if (index >= binds_.size() || bind.isValid() != 0)
        return SNMP_INVALID_VARBIND;
    binds_[index] = bind;
    return 0;
}

// Appends a copy of a valid binding; -9 otherwise.
int ReqRespPDU::addVarBind(const VarBind& bind)
{
    if (bind.isValid() != 0)
        return SNMP_INVALID_VARBIND;
    binds_.push_back(bind);
    return 0;
}

// Removes the binding at the position; -9 for a position past the end.
int ReqRespPDU::deleteVarBind(unsigned index)
{
    if (index >= binds_.size())
        return SNMP_INVALID_VARBIND;
    binds_.erase(binds_.begin() + index);
    return 0;
}

// -8 without bindings, else the first failing binding's code, else 0.
int ReqRespPDU::isValid() const
{
    if (binds_.empty())
        return SNMP_INVALID_PDU;
    for (const VarBind& b : binds_)
        if (int rc = b.isValid())
            return rc;
    return 0;
}

// Sets the PDU type; a type of 0 is refused with -10.
int ReqRespPDU::setPDUType(EnumPDUType type)
{
    if (type == 0)
        return SNMP_INVALID_PDU_TYPE;
    type_ = type;
    return 0;
}

} // namespace snmp
