// The common base of every SNMP value and address class.
#pragma once

#include "snmp/SnmpErrors.h"

#include <cstddef>

namespace snmp {

// The BER tag of each value class; -1 for the classes that have none.
enum EnumDataType : int {
    SNMP_DT_INTEGER = 2,
    SNMP_DT_OCTETSTRING = 4,
    SNMP_DT_NULL = 5,
    SNMP_DT_OID = 6,
    SNMP_DT_IPADDRESS = 64,
    SNMP_DT_COUNTER = 65,
    SNMP_DT_GAUGE = 66,
    SNMP_DT_TIMETICKS = 67,
    SNMP_DT_NONE = -1,
};

class SNMPDataType {
public:
    SNMPDataType() = default;
    SNMPDataType(const SNMPDataType&) = default;
    virtual ~SNMPDataType() = default;
    virtual EnumDataType getDataType() const = 0;
    virtual const char* toString() const = 0;
    // 0 when the value is valid, else a negative library code.
    virtual int isValid() const = 0;
    // Copies nothing: each class copies its own value.
    SNMPDataType& operator=(const SNMPDataType&) { return *this; }

    // Value objects of up to blockSize bytes come from blocks that each thread keeps for reuse, so
    // decoding a reply does not go to the heap for every binding.
    static constexpr std::size_t blockSize = 120;
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
};

} // namespace snmp
