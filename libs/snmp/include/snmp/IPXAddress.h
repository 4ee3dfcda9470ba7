// An IPX address: 8 hex digits of network number and 12 of node number.
#pragma once

#include "snmp/NetworkAddress.h"

#include <string>

namespace snmp {

class IPXAddress : public NetworkAddress {
public:
    IPXAddress() = default;
    IPXAddress(const IPXAddress& other) = default;
    explicit IPXAddress(const char* text);
    IPXAddress(const char* network, const char* node);
    IPXAddress& operator=(const IPXAddress& other);

    EnumDataType getDataType() const override { return SNMP_DT_NONE; }
    EnumAddressType getAddressType() const override { return SNMP_AT_IPXADDRESS; }
    const char* toString() const override { return text_.c_str(); }
    const char* getValue() const override { return text_.c_str(); }
    int setValue(const char* text) override;
    int isValid() const override;
    int setValue(const char* network, const char* node);

private:
    std::string text_;
};

} // namespace snmp
