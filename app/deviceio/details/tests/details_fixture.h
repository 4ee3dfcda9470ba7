// A network device for the detail screens on its own loopback address: the page set's OID table in
// the data folder, its status-monitor document over HTTP and its objects from devsim's responder.
#pragma once

#include "UIManager.h"
#include "common/FileUtil.h"
#include "devicelist/HostIPv4Addresses.h"
#include "devicelist/PrinterInfo.h"
#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "plat/text.h"
#include "qvrtest/loopback.h"

#include <filesystem>
#include <memory>
#include <string>

namespace detailstest {

const std::string kPages = QVR_PAGE_FIXTURES;
const std::string kDevsim = QVR_DEVSIM_FIXTURES;

// The page set's OID table where the interpreter reads it.
inline void installOidTable()
{
    std::filesystem::path dir =
        std::filesystem::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "UIScripts";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::filesystem::path(kPages) / "OID.xml", dir / "OID.xml",
                               std::filesystem::copy_options::overwrite_existing);
}

// The objects every test device serves; `extra` adds or replaces some.
inline std::string objects(const std::string& extra = "")
{
    return "<status>02 00 00 05 64 32 0A 00</status>"
           "<value oid=\"1.3.6.1.2.1.2.2.1.3.1\" type=\"integer\" value=\"24\"/>"
           "<value oid=\"1.3.6.1.2.1.2.2.1.3.2\" type=\"integer\" value=\"71\"/>"
           "<value oid=\"1.3.6.1.2.1.2.2.1.3.3\" type=\"integer\" value=\"6\"/>"
           "<value oid=\"1.3.6.1.2.1.2.2.1.6.1\" type=\"hex\" value=\"00\"/>"
           "<value oid=\"1.3.6.1.2.1.2.2.1.6.2\" type=\"hex\" value=\"0A 0B 0C 0D 0E 0F\"/>"
           "<value oid=\"1.3.6.1.2.1.2.2.1.6.3\" type=\"hex\" value=\"02 00 00 12 AB CD\"/>"
           "<value oid=\"1.3.6.1.2.1.25.1.2.0\" type=\"string\" value=\"7 219 3 7 9 5 0 0\"/>"
           "<value oid=\"1.3.6.1.2.1.1.6.0\" type=\"string\" value=\"Floor 2\"/>"
           "<value oid=\"1.3.6.1.2.1.43.5.1.1.16.1\" type=\"string\" value=\"Front Office\"/>"
           "<value oid=\"1.3.6.1.2.1.25.3.2.1.3.1\" type=\"string\" value=\"QVR M5521cdn\"/>"
           "<value oid=\"1.3.6.1.2.1.43.5.1.1.17.1\" type=\"string\" value=\"SN-0042\"/>" +
           extra;
}

struct NetworkDevice {
    explicit NetworkDevice(const std::string& extra = "")
    {
        installOidTable();
        SetHostIPv4AddressesTestHook([](std::vector<std::wstring>& out) {
            out = {L"127.0.0.1"};
            return S_OK;
        });
        devsim::Options o = devsim::Options::at(addr.ip());
        o.rawPort = 0;
        o.snmpResponder = true;
        std::string xml =
            "<device model=\"QVR M5521cdn\"><http><path name=\"/Glintpad/sm.xml\" file=\"sm.xml\" "
            "type=\"text/xml\"/></http><snmp>" +
            objects(extra) + "</snmp></device>";
        dev = std::make_unique<devsim::Device>(devsim::parseDescription(xml, kDevsim), o);
        dev->start();
    }
    ~NetworkDevice() { SetHostIPv4AddressesTestHook(nullptr); }
    DeviceData record() const
    {
        DeviceData d;
        d.modelname = L"QVR M5521cdn";
        d.fullmodelname = L"QVR M5521cdn";
        d.ipaddress = plat::fromUtf8(addr.ip());
        d.status = 2;
        d.uniqueid = 7;
        return d;
    }
    void set(const std::string& oid, const std::string& type, const std::string& value)
    {
        devsim::SnmpValue v;
        v.oid = oid;
        v.type = type;
        v.value = value;
        dev->snmpResponder()->set(v);
    }
    int requests() const { return dev->snmpResponder()->requestCount(); }

    qvrtest::LoopbackAddress addr;
    std::unique_ptr<devsim::Device> dev;
};

} // namespace detailstest
