// snmpd agents of fax devices on loopback addresses of their own, for the device lookup's and the
// device engine's tests.
#pragma once

#include "devsim/description.h"
#include "devsim/snmp_agent.h"
#include "plat/text.h"
#include "qvrtest/loopback.h"

#include <string>

namespace faxtest {

// The bytes as devsim's "hex" values write them ("4D 46 ").
inline std::string Hex(const std::string& bytes)
{
    static const char d[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes)
        out += std::string{d[c >> 4], d[c & 15], ' '};
    return out;
}

// A fax device's objects: a Printer MIB object (its serial number), the maker's device ID object
// (the text behind its two-byte length), the host name and the location.
inline devsim::Snmp FaxAgentSnmp(const std::string& deviceId, const std::string& community = "public")
{
    const std::string prefixed{static_cast<char>((deviceId.size() + 2) >> 8),
                               static_cast<char>((deviceId.size() + 2) & 0xFF)};
    devsim::Snmp s;
    s.present = true;
    s.communities = {community};
    s.values = {{"1.3.6.1.2.1.43.5.1.1.17.1", "string", "SER-9"},
                {"1.3.6.1.4.1.236.11.5.1.1.1.26.0", "hex", Hex(prefixed + deviceId)},
                {"1.3.6.1.2.1.1.5.0", "string", "qvr-7"},
                {"1.3.6.1.2.1.1.6.0", "string", "room 4"}};
    return s;
}

// A simulated FAX3 fax device (the QVR F100) that answers SNMP with those objects.
inline devsim::Description FaxF100()
{
    devsim::Description d;
    d.model = "QVR F100";
    d.snmp = FaxAgentSnmp("MFG:Calder;CMD:PCL;MDL:QVR F100;MODE:PCL,FAX3;");
    d.fax.present = true;
    d.fax.fax3 = true;
    // Each fax it takes is reported sent, as a device tells its journal.
    d.fax.outcomesInTurn.push_back(devsim::FaxJobOutcome{});
    return d;
}

// snmpd answering as that fax device.
struct FaxAgent {
    explicit FaxAgent(const std::string& deviceId, const std::string& community = "public")
        : agent(FaxAgentSnmp(deviceId, community), address.ip())
    {
        agent.start();
    }
    std::wstring ip() const { return plat::fromUtf8(address.ip()); }
    qvrtest::LoopbackAddress address;
    devsim::SnmpAgent agent;
};

} // namespace faxtest
