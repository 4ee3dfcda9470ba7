// An SNMP value as a value: numbers in one 64-bit word, strings and identifiers as owned copies or
// as views into a received PDU's bytes.
#pragma once

#include "core/SString.h"
#include "device/SDevice.h"
#include "snmp/SSNMPOid.h"

#include <cstdint>

struct variable_list;

namespace VeltorFramework::SNMPSDK2 {

class SSNMPValue {
public:
    enum Type : std::uint32_t {
        TypeUnknown = 0,
        TypeNull = 1,
        TypeNoSuchObject = 2,
        TypeNoSuchInstance = 3,
        TypeEndOfMIBView = 4,
        TypeInt32 = 5,
        TypeUInt32 = 6,
        TypeCounter32 = 7,
        TypeCounter64 = 8,
        TypeOctetString = 9,
        TypeBitString = 10,
        TypeOid = 11,
        TypeIPv4Address = 12,
        TypeTimeTicks = 13,
    };

    SSNMPValue() = default;
    SSNMPValue(const SSNMPValue& other);
    SSNMPValue& operator=(const SSNMPValue& other);
    SSNMPValue(SSNMPValue&& other) noexcept { steal(other); }
    SSNMPValue& operator=(SSNMPValue&& other) noexcept
    {
        if (this != &other) {
            reset();
            steal(other);
        }
        return *this;
    }
    ~SSNMPValue() { reset(); }

    static SSNMPValue Unknown() { return SSNMPValue(TypeUnknown); }
    static SSNMPValue Null() { return SSNMPValue(TypeNull); }
    static SSNMPValue NoSuchObject() { return SSNMPValue(TypeNoSuchObject); }
    static SSNMPValue NoSuchInstance() { return SSNMPValue(TypeNoSuchInstance); }
    static SSNMPValue EndOfMibView() { return SSNMPValue(TypeEndOfMIBView); }
    static SSNMPValue FromInt32(int v);
    static SSNMPValue FromUInt32(unsigned v) { return number(TypeUInt32, v); }
    static SSNMPValue FromCounter32(unsigned v) { return number(TypeCounter32, v); }
    static SSNMPValue FromCounter64(std::uint64_t v);
    static SSNMPValue FromTimeTicks(unsigned v) { return number(TypeTimeTicks, v); }
    // The address as received, in network byte order.
    static SSNMPValue FromIPv4Address(unsigned v) { return number(TypeIPv4Address, v); }
    static SSNMPValue FromOid(const SSNMPOid& oid);
    // An owned copy of the bytes as a string, bit string or identifier.
    static SSNMPValue FromBytes(const void* data, unsigned length, Type type);
    // The value of a received binding (string bytes viewed, identifiers copied).
    static SSNMPValue FromWire(const variable_list* variable);

    // Views of bytes that belong to someone else.
    void setOctetStringView(const void* data, std::uint64_t length);
    void setBitStringView(const void* data, std::uint64_t length);
    // Frees owned bytes; the value becomes Null.
    void reset();

    Type getType() const { return type_; }
    bool isException() const { return type_ == TypeNoSuchObject || type_ == TypeNoSuchInstance || type_ == TypeEndOfMIBView; }
    bool isValid() const { return type_ > TypeEndOfMIBView; }
    bool isOwned() const { return owned_; }
    long toInt32() const;
    std::int64_t toInt64() const;
    Common::SConstByteRange toByteRange() const;
    SSNMPOid toOid() const;
    // The bytes of a string or bit string as strict UTF-8; empty for anything else or bad UTF-8.
    SWString toString() const;
    // What goes into a PDU: Counter64 high word first, identifiers as their arcs.
    Common::SConstByteRange wireData(std::uint32_t (&scratch)[2]) const;
    // The ASN.1 tag the type is sent as.
    std::uint8_t wireTag() const;

private:
    explicit SSNMPValue(Type t) : type_(t) {}
    static SSNMPValue number(Type t, std::uint32_t v);
    bool holdsBytes() const { return type_ == TypeOctetString || type_ == TypeBitString || type_ == TypeOid; }
    void copyFrom(const SSNMPValue& other);
    void steal(SSNMPValue& other) noexcept
    {
        type_ = other.type_;
        payload_.word = other.payload_.word;
        length_ = other.length_;
        owned_ = other.owned_;
        other.type_ = TypeNull;
        other.payload_.word = 0;
        other.length_ = 0;
        other.owned_ = true;
    }

    Type type_ = TypeNull;
    union {
        std::uint64_t word;
        const void* bytes;
    } payload_{0};
    std::uint64_t length_ = 0;
    bool owned_ = true;
};

// The type's name; "Undefined" for other numbers.
const wchar_t* snmpValueTypeName(SSNMPValue::Type type);

} // namespace VeltorFramework::SNMPSDK2
