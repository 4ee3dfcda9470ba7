// A variable binding: an identifier and an owned value.
#pragma once

#include "snmp/OID.h"
#include "snmp/SNMPDataType.h"

#include <memory>

namespace snmp {

class Codec;

class VarBind {
public:
    VarBind() = default;
    explicit VarBind(const OID& oid);
    VarBind(const VarBind& other);
    VarBind(VarBind&&) noexcept = default;
    VarBind& operator=(const VarBind& other);
    VarBind& operator=(VarBind&&) noexcept = default;

    int setOID(const OID& oid);
    const OID& getOID() const { return oid_; }
    OID& getOID() { return oid_; }
    // Stores a copy of the value (of the classes with a BER tag); -16 for no value.
    int setValue(const SNMPDataType* value);
    int setValue(const SNMPDataType& value) { return setValue(&value); }
    // The value; null when the binding has none.
    SNMPDataType* getValue() const { return value_.get(); }
    int isValid() const;

private:
    friend class Codec;
    OID oid_;
    std::unique_ptr<SNMPDataType> value_;
};

// Frees a binding made with new for a query: with bit 1 of the flag the binding is deleted; otherwise
// only its identifier and value are dropped and the caller keeps its memory. A null binding is left.
void DeleteVarBind(VarBind* binding, int flag);

// A new value object holding a copy of the source, chosen by its data type; null for a type without a
// BER tag (an IPX or physical address).
std::unique_ptr<SNMPDataType> copyValue(const SNMPDataType& source);
// A new empty value object for a BER tag; null for any other tag.
std::unique_ptr<SNMPDataType> newValueForTag(int tag);

} // namespace snmp
