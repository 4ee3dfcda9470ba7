// A signed 32-bit INTEGER value.
#pragma once

#include "snmp/SNMPDataType.h"

#include <cstdint>

namespace snmp {

class Integer : public SNMPDataType {
public:
    Integer() = default;
    Integer(const Integer& other) = default;
    explicit Integer(int value);
    Integer& operator=(const Integer& other);

    EnumDataType getDataType() const override { return SNMP_DT_INTEGER; }
    const char* toString() const override;
    int isValid() const override { return 0; }
    int getValue() const { return value_; }
    int setValue(int value);

private:
    std::int32_t value_ = 0;
    mutable char text_[12] = {};
};

} // namespace snmp
