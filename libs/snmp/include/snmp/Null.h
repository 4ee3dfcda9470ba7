// The NULL value: an empty text.
#pragma once

#include "snmp/SNMPDataType.h"

namespace snmp {

class Null : public SNMPDataType {
public:
    Null() = default;
    Null(const Null&) = default;
    Null& operator=(const Null&) = default;
    EnumDataType getDataType() const override { return SNMP_DT_NULL; }
    const char* toString() const override { return ""; }
    int isValid() const override { return 0; }
    const char* getValue() const { return ""; }
    int setValue() { return 0; }
};

} // namespace snmp
