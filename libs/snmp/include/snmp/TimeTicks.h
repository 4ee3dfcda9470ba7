// A TimeTicks value: hundredths of a second, unsigned 32-bit.
#pragma once

#include "snmp/Unsigned32.h"

namespace snmp {

class TimeTicks : public Unsigned32 {
public:
    TimeTicks() = default;
    TimeTicks(const TimeTicks& other) = default;
    explicit TimeTicks(unsigned value) : Unsigned32(value) {}
    TimeTicks& operator=(const TimeTicks& other) = default;
    EnumDataType getDataType() const override { return SNMP_DT_TIMETICKS; }
    // "N Days N Hours N Minutes N Seconds", each part only when not zero.
    const char* toFormattedString() const;

private:
    mutable char formatted_[61] = {};
};

} // namespace snmp
