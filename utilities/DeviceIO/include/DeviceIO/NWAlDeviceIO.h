// A network device over SNMP version 1: the device record's address and read community bound to one
// SNMP target, and single-variable Get and GetNext requests answered as text.
#pragma once

#include <string>

#include "DeviceIO/DEV_INFO.h"
#include "DeviceIO/DeviceIORecords.h"
#include "snmp/SNMPManager.h"
#include "snmp/Target.h"

namespace Alert::DevIO {

class NWAlDeviceIO {
public:
    // The device's status object, answered as hexadecimal text.
    static constexpr const wchar_t* kStatusOid = L"1.3.6.1.4.1.236.11.5.1.1.9.15.0";

    NWAlDeviceIO();
    ~NWAlDeviceIO();
    NWAlDeviceIO(NWAlDeviceIO& other);
    NWAlDeviceIO& operator=(NWAlDeviceIO& other);

    // Keeps the record and points the target at its ipAddress with its readCommunity, a time-out of
    // one second and no retry. Returns 0.
    long Initialize(DEV_INFO info);
    // The stored record (a default one before Initialize). Returns 0.
    long GetDevInfo(DEV_INFO& info);
    // Get of one object: an octet string's text (the status object's as two upper-case hexadecimal
    // digits a byte) into out.value, 0; 0x80004005 for an empty one; 0x8000065B when the request
    // fails or the value is of another type. out is unchanged on failure.
    long GetOIDVal(std::wstring oid, OID_VAL& out);
    // GetNext from the object: the text of the octet string or the time ticks (hundredths of a
    // second, decimal) that answered, 0; 0x8000065B otherwise.
    long GetNext(std::wstring oid, OID_VAL& out);

protected:
    // Get of an octet string object, all its bytes (zero bytes too): 0, with none for an empty
    // one; 0x80004005 when the device says it has no such object; 0x8000065B when the request
    // fails otherwise (no answer in time among them) or the value is not an octet string.
    long GetOIDBytes(const std::wstring& oid, std::string& bytes);

    snmp::SNMPManager manager_;
    snmp::Target target_;
    DEV_INFO devInfo_;

private:
    // What a request answers with: the value's text, or its bytes.
    enum class Form { getText, nextText, getBytes };
    // One request with one binding; the answer by its type and the form. `absent`, when given, tells
    // whether the device answered that it has no such object.
    long Ask(const std::wstring& oid, Form form, std::string& answer, bool* absent = nullptr);
};

} // namespace Alert::DevIO
