// A value of an SNMP binding with its type, in the framework's type numbering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "deviceio/SSNMPOid.h"

namespace VeltorFramework::SNMPSDK2 {

// Raw bytes of a value: a pointer into the value and a length.
struct SByteRange {
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
    bool empty() const { return length == 0; }
};

class SSNMPValue {
public:
    enum Type : int {
        kNone = 0,
        kNull = 1,
        kNoSuchObject = 2,
        kNoSuchInstance = 3,
        kEndOfMibView = 4,
        kInt32 = 5,
        kUInt32 = 6,
        kCounter32 = 7,
        kCounter64 = 8,
        kOctetString = 9,
        kBitString = 10,
        kOid = 11,
        kIPv4Address = 12,
        kTimeTicks = 13,
    };

    // An empty value: no type, not valid.
    SSNMPValue() = default;

    static SSNMPValue FromBitString(const std::uint8_t* bytes, std::size_t count);
    static SSNMPValue FromOctetString(const std::uint8_t* bytes, std::size_t count);
    static SSNMPValue FromInt32(std::int32_t value);
    // An unsigned value of type kUInt32, kCounter32 or kTimeTicks.
    static SSNMPValue FromUnsigned(Type type, std::uint32_t value);
    static SSNMPValue FromOid(const SSNMPOid& oid);
    // An IPv4 address from its 4 bytes in network order.
    static SSNMPValue FromIPv4(const std::uint8_t bytes[4]);
    static SSNMPValue Null();

    // True for a value that carries data (not empty, null or an exception value).
    bool isValid() const;
    int getType() const { return type_; }
    // The number of an integer, unsigned, counter or time-ticks value; 0 for others.
    std::int32_t toInt32() const;
    // The display text: the number, the dotted identifier or address, or the text of an octet or
    // bit string whose bytes are printable (trailing zero bytes dropped); empty otherwise.
    std::wstring toString() const;
    // The raw bytes: those of a string, the 4 bytes of an address in network order, the 4 bytes of an
    // integer, unsigned, counter or time-ticks value least significant first; none for others.
    SByteRange toByteRange() const;

private:
    int type_ = kNone;
    std::vector<std::uint8_t> bytes_;
    SSNMPOid oid_;
};

} // namespace VeltorFramework::SNMPSDK2
