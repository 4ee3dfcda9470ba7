// The ground of the SNMP layer: the one lock around Net-SNMP, its one-time set-up, and the results
// every SNMP operation answers.
#pragma once

#include "core/SCriticalSection.h"

namespace VeltorFramework::SNMPSDK2 {

class SSNMPRes {
public:
    enum E : unsigned {
        SUCCESS = 0,
        UNKNOWN = 1,
        MISUSE = 2,
        TIMEOUT = 3,
        ADDRESS_ERROR = 4,
        BAD_PDU = 5,
        IO_ERROR = 6,
        PROTOCOL_ERROR = 7,
        SECURITY_ERROR = 8,
    };
};

// The process-wide lock held around every Net-SNMP call; re-entrant on its thread.
SCriticalSection& snmpLibraryLock();
// Sets the library up once per process (no configuration, persistence or log output, bare value
// printing); callers hold the lock.
void initNetSNMP();
// Holds the lock for its scope and makes sure the library is set up.
class SSNMPLibraryLock {
public:
    SSNMPLibraryLock() : hold_(snmpLibraryLock()) { initNetSNMP(); }
    SSNMPLibraryLock(const SSNMPLibraryLock&) = delete;
    SSNMPLibraryLock& operator=(const SSNMPLibraryLock&) = delete;

private:
    SCriticalSectionLock hold_;
};

// A Net-SNMP error number as a result.
SSNMPRes::E toSNMPResult(int libraryError);
// The result's name for log lines; "UNDEFINED" for other values.
const wchar_t* snmpResultName(SSNMPRes::E result);
const wchar_t* snmpResultName(unsigned result);
// Net-SNMP's own text for an error number (the library's static text).
const char* snmpErrorText(int libraryError);

// How many times the library was set up in this process (tests).
int netSnmpInitialisationsForTesting();

} // namespace VeltorFramework::SNMPSDK2
