// Simulated devices for the probe, status pass and start-up tests: network devices on loopback
// addresses of their own answering SNMP (and HTTP), USB devices on the loopback USB backend.
#pragma once

#include "devicelist/PrinterInfo.h"
#include "devsim/description.h"
#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sources {

// The objects the discovery and the probes ask.
inline constexpr const char* kStatusOidText = "1.3.6.1.4.1.236.11.5.1.1.9.15.0";
inline constexpr const char* kExtIdOid = "1.3.6.1.4.1.236.11.5.11.53.33.4.1.2.1.1";
inline constexpr const char* k1284Oid = "1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1";
inline constexpr const char* kSerialOid = "1.3.6.1.2.1.43.5.1.1.17.1";
inline constexpr const char* kMacOid = "1.3.6.1.2.1.2.2.1.6.1";

// What a simulated network device answers.
struct NetAnswers {
    std::string status = "01 00 00 00 00 00 00 00"; // empty: no status object
    bool identity = true;                           // the public MIB values
    std::string deviceId = "MFG:Calder;MDL:QL-100 Series;CMD:PCL;";
    std::string extId = "QVR;SCR";
    std::string serial = "SN0001";
    std::string mac = "00 11 22 33 44 55";
    std::string http;                         // extra <path> elements
    std::map<std::string, std::string> files; // files those paths serve, by name
};

// A network device on its own loopback address, SNMP from devsim's responder.
class NetDevice {
public:
    explicit NetDevice(const NetAnswers& a = {})
    {
        namespace fs = std::filesystem;
        served_ = qvrtest::currentHome().root() / ("served-" + address_.ip());
        fs::create_directories(served_);
        for (const auto& [name, bytes] : a.files)
            serve(name, bytes);
        std::string snmp = "<snmp>";
        if (!a.status.empty())
            snmp += "<status>" + a.status + "</status>";
        if (!a.extId.empty())
            snmp += value(kExtIdOid, "string", a.extId);
        if (a.identity) {
            snmp += value(k1284Oid, "string", a.deviceId) + value(kSerialOid, "string", a.serial) +
                    value(kMacOid, "hex", a.mac);
        }
        snmp += "</snmp>";
        std::string xml = "<device model=\"QL-100\"><http>" + a.http + "</http>" + snmp + "</device>";
        devsim::Options o = devsim::Options::at(address_.ip());
        o.rawPort = 0;
        o.snmpResponder = true;
        device_ = std::make_unique<devsim::Device>(devsim::parseDescription(xml, served_), o);
        device_->start();
    }
    ~NetDevice() { device_->stop(); }
    // A file the description's paths can serve.
    void serve(const std::string& name, const std::string& bytes)
    {
        std::ofstream(served_ / name, std::ios::binary) << bytes;
    }
    std::wstring ip() const { return plat::fromUtf8(address_.ip()); }
    devsim::Device& device() { return *device_; }
    devsim::SnmpResponder& snmp() { return *device_->snmpResponder(); }
    // A fresh entry for the device.
    PrinterInfo entry() const
    {
        PrinterInfo p;
        p.ipaddress = ip();
        return p;
    }

private:
    static std::string value(const char* oid, const char* type, const std::string& v)
    {
        return std::string("<value oid=\"") + oid + "\" type=\"" + type + "\" value=\"" + v + "\"/>";
    }
    qvrtest::LoopbackAddress address_;
    std::filesystem::path served_;
    std::unique_ptr<devsim::Device> device_;
};

// USB devices on the loopback backend; every one started is listed by the port list.
class UsbDevices {
public:
    ~UsbDevices()
    {
        ::unsetenv("QVR_USB_BACKEND");
        for (auto& d : devices_)
            d->stop();
    }
    // Adds a device from its <usb> element's attributes and children.
    devsim::Device& add(const std::string& usbElement)
    {
        devsim::Options o;
        o.httpPort = 0;
        o.rawPort = 0;
        o.ip = "127.0.0.1";
        o.usbSocket = qvrtest::currentHome().tmp() / ("usb" + std::to_string(devices_.size()) + ".sock");
        auto d = std::make_unique<devsim::Device>(
            devsim::parseDescription("<device model=\"QL-100\">" + usbElement + "</device>",
                                     qvrtest::currentHome().tmp()),
            o);
        d->start();
        paths_ += (paths_.empty() ? "" : ";") + o.usbSocket.string();
        ::setenv("QVR_USB_BACKEND", ("loopback:" + paths_).c_str(), 1);
        devices_.push_back(std::move(d));
        return *devices_.back();
    }

private:
    std::string paths_;
    std::vector<std::unique_ptr<devsim::Device>> devices_;
};

// A <usb> element: ids, serial, identifier and the status and extended identifier replies.
inline std::string usbElement(const std::string& serial, const std::string& deviceId,
                              const std::string& status, const std::string& extIdHex = "")
{
    std::string e =
        "<usb vendor=\"0x1A2B\" product=\"0x3C4D\" serial=\"" + serial + "\" deviceid=\"" + deviceId + "\">";
    if (!status.empty())
        e += "<vendor code=\"0x02\" reply=\"" + status + "\"/>";
    if (!extIdHex.empty())
        e += "<vendor code=\"0xE0\" value=\"0x0100\" reply=\"" + extIdHex + "\"/>";
    return e + "</usb>";
}

// Text as hexadecimal pairs.
inline std::string hexOf(const std::string& text)
{
    std::string out;
    static const char* digits = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (!out.empty())
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace sources
