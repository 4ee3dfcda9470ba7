// A Counter value: an unsigned 32-bit number.
#pragma once

#include "snmp/Unsigned32.h"

namespace snmp {

class Counter : public Unsigned32 {
public:
    Counter() = default;
    Counter(const Counter& other) = default;
    explicit Counter(unsigned value) : Unsigned32(value) {}
    Counter& operator=(const Counter& other) = default;
    EnumDataType getDataType() const override { return SNMP_DT_COUNTER; }
};

} // namespace snmp
