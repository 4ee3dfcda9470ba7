// A simulated device with an SNMP side on a loopback address of the test's own.
#pragma once

#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "qvrtest/loopback.h"

#include <memory>
#include <string>

namespace snmptest {

// A device whose <snmp> element holds `objects`; snmpd serves it unless `responder` is set.
struct SnmpDevice {
    explicit SnmpDevice(const std::string& objects, bool responder = false,
                        const std::string& snmpAttributes = "")
    {
        devsim::Options o = devsim::Options::at(addr.ip());
        o.httpPort = 0;
        o.rawPort = 0;
        o.snmpResponder = responder;
        dev = std::make_unique<devsim::Device>(devsim::parseDescription("<device model=\"QVR T100\"><snmp " +
                                                                            snmpAttributes + ">" + objects +
                                                                            "</snmp></device>",
                                                                        "."),
                                               o);
        dev->start();
    }
    std::wstring ip() const { return std::wstring(addr.ip().begin(), addr.ip().end()); }
    // Requests the device has seen so far.
    int requests() const
    {
        return dev->snmpAgent() ? dev->snmpAgent()->requestCount() : dev->snmpResponder()->requestCount();
    }

    qvrtest::LoopbackAddress addr;
    std::unique_ptr<devsim::Device> dev;
};

} // namespace snmptest
