// An IPv4 address kept as its dotted text.
#pragma once

#include "snmp/NetworkAddress.h"

#include <string>

namespace snmp {

class IPAddress : public NetworkAddress {
public:
    IPAddress() = default;
    IPAddress(const IPAddress& other) = default;
    explicit IPAddress(const char* text);
    IPAddress& operator=(const IPAddress& other);

    EnumDataType getDataType() const override { return SNMP_DT_IPADDRESS; }
    EnumAddressType getAddressType() const override { return SNMP_AT_IPADDRESS; }
    const char* toString() const override { return text_.c_str(); }
    const char* getValue() const override { return text_.c_str(); }
    int setValue(const char* text) override;
    int isValid() const override;
    // The four parts as two lower-case hex digits each (10.0.0.1 gives 0a000001).
    const char* toHexString() const;
    // True when the text is four dotted decimal parts of 1 to 3 digits, each at most 255.
    static bool isValidText(const char* text);

private:
    std::string text_;
    mutable char hex_[9] = {};
};

} // namespace snmp
