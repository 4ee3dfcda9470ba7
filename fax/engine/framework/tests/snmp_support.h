// What the SNMP tests share: the framework's log lines captured, response PDUs built by hand, and
// the simulated device's agents on loopback addresses of their own.
#pragma once

#include "core/SLogger.h"
#include "snmp/SSNMPPDU.h"

#include "devsim/description.h"
#include "devsim/snmp_agent.h"
#include "plat/trace.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fwtest {

// The framework's lines of the given module tags, sent to the debugger output and captured.
class FrameworkLog {
public:
    explicit FrameworkLog(const std::vector<std::string>& tags)
    {
        std::ofstream ini(qvrtest::currentHome().root() / "FaxCore.ini");
        ini << "[Modules]\n";
        for (const std::string& t : tags)
            ini << t << "=1\n";
        ini.close();
        VeltorFramework::Logger::setModulePathForTesting(qvrtest::currentHome().root() / "FaxCore.so");
    }
    ~FrameworkLog() { VeltorFramework::Logger::setModulePathForTesting({}); }
    bool contains(const std::string& text) const { return trace.contains(text); }
    // How many captured lines contain the text.
    int count(const std::string& text) const
    {
        int n = 0;
        for (const std::string& l : trace.lines())
            n += l.find(text) != std::string::npos;
        return n;
    }
    plat::TraceCapture trace;
};

using Binding = std::pair<VeltorFramework::SNMPSDK2::SSNMPOid, VeltorFramework::SNMPSDK2::SSNMPValue>;

// A RESPONSE PDU with the request id, error fields and bindings given.
inline VeltorFramework::SNMPSDK2::SSNMPPDU response(int requestId, const std::vector<Binding>& bindings,
                                                   long errorStatus = 0, long errorIndex = 0)
{
    using namespace VeltorFramework::SNMPSDK2;
    SSNMPPDU p(SSNMPPDU::RESPONSE);
    p.raw()->reqid = requestId;
    p.raw()->errstat = errorStatus;
    p.raw()->errindex = errorIndex;
    for (const Binding& b : bindings)
        p.getVarBindList().push_back(b.first, b.second);
    return p;
}

// An OID from its text (the test's own parse, not the library's).
inline VeltorFramework::SNMPSDK2::SSNMPOid id(const std::string& text)
{
    std::vector<unsigned> arcs;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t dot = text.find('.', at);
        arcs.push_back(static_cast<unsigned>(std::stoul(text.substr(at, dot - at))));
        at = dot == std::string::npos ? text.size() : dot + 1;
    }
    return VeltorFramework::SNMPSDK2::SSNMPOid(arcs.data(), static_cast<unsigned>(arcs.size()));
}

inline VeltorFramework::SNMPSDK2::SSNMPValue text(const std::string& s)
{
    return VeltorFramework::SNMPSDK2::SSNMPValue::FromBytes(s.data(), static_cast<unsigned>(s.size()),
                                                           VeltorFramework::SNMPSDK2::SSNMPValue::TypeOctetString);
}

// The description of a device whose snmpd serves the values given.
inline devsim::Snmp snmpOf(const std::vector<devsim::SnmpValue>& values, const std::string& community = "public")
{
    devsim::Snmp s;
    s.present = true;
    s.communities = {community};
    s.values = values;
    return s;
}

// snmpd on a loopback address of its own.
struct Snmpd {
    explicit Snmpd(const devsim::Snmp& snmp) : agent(snmp, address.ip()) { agent.start(); }
    qvrtest::LoopbackAddress address;
    devsim::SnmpAgent agent;
};

// devsim's own responder on a loopback address of its own, port 161.
struct Responder {
    explicit Responder(const devsim::Snmp& snmp) : agent(snmp, address.ip()) { agent.start(); }
    qvrtest::LoopbackAddress address;
    devsim::SnmpResponder agent;
};

inline std::wstring wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

} // namespace fwtest
