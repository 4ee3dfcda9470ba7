// A target found by discovery, with its name, description and status.
#pragma once

#include "snmp/Integer.h"
#include "snmp/OctetString.h"
#include "snmp/Target.h"

namespace snmp {

class SNMPManager;

class Printer : public Target {
public:
    Printer() = default;
    Printer(const Printer& other) = default;
    explicit Printer(const NetworkAddress& address) : Target(address) {}
    Printer& operator=(const Printer& other) = default;

    const OctetString& getName() const { return name_; }
    const OctetString& getDescription() const { return description_; }
    const Integer& getStatus() const { return status_; }
    int isValid() const { return 0; }

private:
    friend class SNMPManager;
    OctetString name_;
    OctetString description_;
    Integer status_{-1};
};

} // namespace snmp
