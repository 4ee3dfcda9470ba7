// The shared form of the unsigned 32-bit values Counter, Gauge and TimeTicks.
#pragma once

#include "snmp/SNMPDataType.h"

#include <cstdint>

namespace snmp {

class Unsigned32 : public SNMPDataType {
public:
    const char* toString() const override;
    int isValid() const override { return 0; }
    unsigned getValue() const { return value_; }
    int setValue(unsigned value)
    {
        value_ = value;
        return 0;
    }

protected:
    Unsigned32() = default;
    explicit Unsigned32(unsigned value) : value_(value) {}
    Unsigned32(const Unsigned32& other) : SNMPDataType(other), value_(other.value_) {}
    Unsigned32& operator=(const Unsigned32& other)
    {
        value_ = other.value_;
        return *this;
    }

private:
    std::uint32_t value_ = 0;
    mutable char text_[11] = {};
};

} // namespace snmp
