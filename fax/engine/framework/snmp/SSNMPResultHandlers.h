// Ready-made callbacks of the request multiplexor: the values that follow a list of identifiers,
// the hardware address from the interfaces table, and whether a device has the Printer MIB.
#pragma once

#include "snmp/SSNMPRequestMultiplexor.h"

#include <vector>

namespace VeltorFramework::SNMPSDK2 {

// The Printer MIB's root and the interfaces table's hardware-address column.
const SSNMPOid& printerMibOid();
const SSNMPOid& ifPhysAddressOid();

// Collects the value that follows each identifier. Each value stays with the identifier it
// answers: an answer that left its identifier's subtree leaves that identifier without a value,
// and the others keep theirs.
class SSNMPSimpleGetNextHandler : public SSNMPRequestMultiplexor::SCallback {
public:
    SSNMPSimpleGetNextHandler(const SSNMPOid* oids, unsigned count);
    explicit SSNMPSimpleGetNextHandler(const SSNMPOid& oid);

    // Asks the identifiers still without an answer in the multiplexor's next exchange.
    void request(SSNMPRequestMultiplexor& multiplexor);
    void onVarBinds(void* tag, SSNMPVarBindList::iterator first, SSNMPVarBindList::iterator last) override;
    void onError(void* tag, SSNMPPDU::ErrorStatus status, const SSNMPOid& failedOid) override;

    // The collected values, in the order of the identifiers given.
    std::vector<SSNMPValue> values() const;
    // The value of the i-th identifier given, or null when it has none.
    const SSNMPValue* valueOf(unsigned i) const;
    unsigned oidCount() const { return static_cast<unsigned>(slots_.size()); }

private:
    struct Slot {
        SSNMPOid oid;
        bool asked = true; // false once an error removed it
        bool answered = false;
        SSNMPValue value;
    };
    std::vector<Slot> slots_;
    std::vector<unsigned> inFlight_; // the slots of the last request, in its order
};

class SSNMPMACAddressHandler : public SSNMPRequestMultiplexor::STableCallback {
public:
    bool onRow(void* tag, const SSNMPOid& rowId, const SSNMPTableRow& row) override;
    void onFinished(void*, SSNMPPDU::ErrorStatus, const SSNMPOid&) override {}
    const SWString& macAddress() const { return mac_; }
    // Six bytes as "00 15 99 0A BC DE"; empty for any other value.
    static SWString format(const SSNMPValue& value);

private:
    SWString mac_;
};

class SSNMPPrinterCheckHandler : public SSNMPRequestMultiplexor::SCallback {
public:
    void onVarBinds(void* tag, SSNMPVarBindList::iterator first, SSNMPVarBindList::iterator last) override;
    void onError(void*, SSNMPPDU::ErrorStatus, const SSNMPOid&) override { printer_ = false; }
    bool isPrinter() const { return printer_; }

private:
    bool printer_ = true;
};

} // namespace VeltorFramework::SNMPSDK2
