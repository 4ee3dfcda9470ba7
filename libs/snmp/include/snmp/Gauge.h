// A Gauge value: an unsigned 32-bit number.
#pragma once

#include "snmp/Unsigned32.h"

namespace snmp {

class Gauge : public Unsigned32 {
public:
    Gauge() = default;
    Gauge(const Gauge& other) = default;
    explicit Gauge(unsigned value) : Unsigned32(value) {}
    Gauge& operator=(const Gauge& other) = default;
    EnumDataType getDataType() const override { return SNMP_DT_GAUGE; }
};

} // namespace snmp
