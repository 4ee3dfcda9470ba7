// The common base of the address classes.
#pragma once

#include "snmp/SNMPDataType.h"

namespace snmp {

enum EnumAddressType : int {
    SNMP_AT_IPADDRESS = -1001,
    SNMP_AT_IPXADDRESS = -1002,
    SNMP_AT_PHYSADDRESS = -1003,
    SNMP_AT_IPV6ADDRESS = -1004,
};

class NetworkAddress : public SNMPDataType {
public:
    virtual EnumAddressType getAddressType() const = 0;
    virtual const char* getValue() const = 0;
    virtual int setValue(const char* text) = 0;
};

} // namespace snmp
