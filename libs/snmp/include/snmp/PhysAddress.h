// A physical (MAC) address: 12 hexadecimal digits.
#pragma once

#include "snmp/NetworkAddress.h"

#include <string>

namespace snmp {

class PhysAddress : public NetworkAddress {
public:
    PhysAddress() = default;
    PhysAddress(const PhysAddress& other) = default;
    explicit PhysAddress(const char* text);
    PhysAddress& operator=(const PhysAddress& other);

    EnumDataType getDataType() const override { return SNMP_DT_NONE; }
    EnumAddressType getAddressType() const override { return SNMP_AT_PHYSADDRESS; }
    const char* toString() const override { return text_.c_str(); }
    const char* getValue() const override { return text_.c_str(); }
    int setValue(const char* text) override;
    int isValid() const override;

private:
    std::string text_;
};

} // namespace snmp
