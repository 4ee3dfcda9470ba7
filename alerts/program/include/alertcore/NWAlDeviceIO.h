// A network device over SNMP: one target at the record's address with the suite's community.
#pragma once

#include <string>

#include "alertcore/DEV_INFO.h"
#include "snmp/SNMPManager.h"
#include "snmp/Target.h"

namespace Alert {

class NWAlDeviceIO {
public:
    // The status object, answered as hexadecimal digits.
    static constexpr const char* kStatusOid = "1.3.6.1.4.1.236.11.5.1.1.9.15.0";
    // The job table object, also read as hexadecimal digits (its records hold zero bytes).
    static constexpr const char* kJobTableOid = "1.3.6.1.4.1.236.11.5.1.12.14.1.0";

    virtual ~NWAlDeviceIO() = default;

    // The record, the agent address, a 1-second time-out with one retry, and the community stored
    // for the user ("public" when none); 0.
    long Initialize(const DEV_INFO& device);
    // SNMP get: 0 with the text of an OCTET STRING (hexadecimal for the status), E_FAIL for an
    // empty one; a BIT STRING leaves value as it was; 0x8000065B without a fitting answer.
    long GetOIDVal(const std::string& oid, std::wstring& value);
    // SNMP get-next: 0 with the text of an OCTET STRING or TimeTicks; 0x8000065B otherwise.
    long GetNext(const std::string& oid, std::wstring& value);

protected:
    long Ask(const std::string& oid, bool next, std::wstring& value);

    snmp::SNMPManager manager_;
    snmp::Target target_;
    DEV_INFO device_;
};

} // namespace Alert
