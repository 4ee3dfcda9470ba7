// An IPv6 address kept as its text; a zone suffix (%N) stays part of it.
#pragma once

#include "snmp/NetworkAddress.h"

#include <string>

namespace snmp {

class IPv6Address : public NetworkAddress {
public:
    IPv6Address() = default;
    IPv6Address(const IPv6Address& other) = default;
    explicit IPv6Address(const char* text);
    IPv6Address& operator=(const IPv6Address& other);

    EnumDataType getDataType() const override { return SNMP_DT_IPADDRESS; }
    EnumAddressType getAddressType() const override { return SNMP_AT_IPV6ADDRESS; }
    const char* toString() const override { return text_.c_str(); }
    const char* getValue() const override { return text_.c_str(); }
    int setValue(const char* text) override;
    int isValid() const override;
    // True when the text up to the first % is an IPv6 address in the RFC 4291 text form.
    static bool isValidText(const char* text);

private:
    std::string text_;
};

} // namespace snmp
