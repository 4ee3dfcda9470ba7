// A simulated network device on a loopback address of the test's own, answering SNMP (net-snmp's
// snmpd, or devsim's responder) and HTTP, for the network device classes.
#pragma once

#include "DeviceIO/DEV_INFO.h"

#include "devsim/device.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace devio_test {

class NetworkDevice : public ::testing::Test {
protected:
    // Starts a device with the SNMP objects and the HTTP paths of the description (the inner parts
    // of its <snmp> and <http> elements); snmpd answers unless the responder is asked for.
    void start(const std::string& snmp, const std::string& http = {}, bool responder = false)
    {
        folder = qvrtest::currentHome().tmp() / "device";
        std::filesystem::create_directories(folder);
        const std::string xml = "<device model=\"QVR T100\"><http>" + http + "</http><snmp community=\"" +
                                community + "\">" + snmp + "</snmp></device>";
        devsim::Options o = devsim::Options::at(address.ip());
        o.snmpResponder = responder;
        device = std::make_unique<devsim::Device>(devsim::parseDescription(xml, folder), o);
        device->start();
    }
    // The record of the device, every text set so a copy can be told from a default one.
    DEV_INFO record() const
    {
        DEV_INFO d;
        const wchar_t* texts[] = {L"a0",        L"a1",   L"printer", L"driver", L"QVR T100",
                                  L"preferred", L"port", L"a7",      L"a8"};
        std::wstring* slots[] = {&d.auxText0,   &d.auxText1,  &d.printerName,
                                 &d.driverName, &d.modelName, &d.preferredModelName,
                                 &d.portName,   &d.auxText7,  &d.auxText8};
        for (std::size_t i = 0; i < std::size(slots); ++i)
            *slots[i] = texts[i];
        d.ipAddress = plat::fromUtf8(address.ip());
        d.readCommunity = plat::fromUtf8(community);
        d.auxText11 = L"a11";
        d.connectionType = 0;
        d.auxValue = 42;
        return d;
    }

    std::string community = "qvr-read";
    qvrtest::LoopbackAddress address;
    std::filesystem::path folder;
    std::unique_ptr<devsim::Device> device;
};

// Whether two records hold the same fourteen members.
inline bool sameRecord(const DEV_INFO& a, const DEV_INFO& b)
{
    return a.auxText0 == b.auxText0 && a.auxText1 == b.auxText1 && a.printerName == b.printerName &&
           a.driverName == b.driverName && a.modelName == b.modelName &&
           a.preferredModelName == b.preferredModelName && a.portName == b.portName &&
           a.auxText7 == b.auxText7 && a.auxText8 == b.auxText8 && a.ipAddress == b.ipAddress &&
           a.readCommunity == b.readCommunity && a.auxText11 == b.auxText11 &&
           a.connectionType == b.connectionType && a.auxValue == b.auxValue;
}

} // namespace devio_test
