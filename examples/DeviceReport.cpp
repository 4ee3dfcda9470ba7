// The example's report: configuration document over HTTP, status bytes over SNMP decoded with the
// status-monitor document of the device data cache, trays and toner identifiers from that document.
#include "DeviceReport.h"

#include "UIManager.h"
#include "common/DeviceData.h"
#include "deviceio/DeviceStatusBytes.h"
#include "deviceio/HTTPClient.h"
#include "deviceio/SNMPWrapper.h"
#include "deviceio/StatusMonitorDocSource.h"
#include "deviceio/StatusMonitorInfoReader.h"

#include "plat/text.h"
#include "plat/xml.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace QVR::Example {
namespace {

using VeltorFramework::SNMPSDK2::SSNMPOid;
using VeltorFramework::SNMPSDK2::SSNMPValue;

// GET of a device path through the suite's HTTP client; false when nothing came back.
bool httpGet(const std::wstring& host, const wchar_t* path, std::vector<std::uint8_t>& bytes)
{
    DeviceIO::HTTPClient client;
    bool ok = client.Initialize(host) && client.Connect() && client.Get(path, bytes) > 0;
    client.Disconnect();
    return ok && !bytes.empty();
}

// The value of the first attribute or node an XPath expression selects, or "".
std::string first(xmlDoc* doc, const char* xpath)
{
    return plat::xml::textOf(plat::xml::selectSingle(doc, xpath));
}

// Prints the model name and a few values of "/QVR/QVR.XML"; the model name in `model`.
bool printConfiguration(const std::wstring& host, std::wstring& model, std::ostream& out, std::ostream& err)
{
    std::vector<std::uint8_t> bytes;
    if (!httpGet(host, L"/QVR/QVR.XML", bytes)) {
        err << "qvr-example: the device did not send its configuration document /QVR/QVR.XML\n";
        return false;
    }
    plat::xml::ParseResult parsed =
        plat::xml::parseMemory(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!parsed) {
        err << "qvr-example: the configuration document is not well-formed XML: " << parsed.firstError()
            << "\n";
        return false;
    }
    xmlDoc* doc = parsed.doc.get();
    model = plat::fromUtf8(first(doc, "//QVRInfo/About/@MDL"));
    out << "Configuration document (HTTP /QVR/QVR.XML):\n"
        << "  Model:         " << plat::toUtf8(model) << "\n"
        << "  Firmware:      " << first(doc, "//QVRInfo/About/@OSVERSION") << "\n"
        << "  Serial number: " << first(doc, "//QVRInfo/About/@SERIAL") << "\n"
        << "  Sleep timer:   " << first(doc, "//QVRInfo/MachineSetup/SleepTimer/@CURRENT") << " "
        << first(doc, "//QVRInfo/MachineSetup/SleepTimer/@UNIT") << "\n"
        << "  Host name:     " << first(doc, "//QVRInfo/Network/*/HostName/@CURRENT") << "\n";
    return true;
}

// Reads the 8 status bytes of the device's status object; false when the device does not answer.
bool readStatusBytes(const std::wstring& host, DeviceStatusBytes& status)
{
    SNMPWrapper snmp;
    snmp.SetDevice(host);
    SSNMPOid oid;
    SSNMPValue value;
    if (!SSNMPOid::FromString(SNMPWrapper::kStatusOid, oid) || snmp.GetOID(oid, value) != 1)
        return false;
    VeltorFramework::SNMPSDK2::SByteRange range = value.toByteRange();
    if (range.length < status.size())
        return false;
    std::copy(range.data, range.data + status.size(), status.begin());
    return true;
}

// The bytes as "02 00 ...".
std::string hexText(const DeviceStatusBytes& bytes)
{
    std::string s;
    char piece[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(piece, sizeof piece, "%02X ", b);
        s += piece;
    }
    s.pop_back();
    return s;
}

} // namespace

// Selects the device, then prints each part of the report.
int PrintDeviceReport(const std::string& address, std::ostream& out, std::ostream& err)
{
    if (address.empty()) {
        err << "qvr-example: no device address\n";
        return kReportFailed;
    }
    const std::wstring host = plat::fromUtf8(address);
    DeviceData device;
    device.uniqueid = 1;
    device.ipaddress = host;
    UIManager::Instance()->SetSelectedDevice(device);
    out << "Selected device: " << address << "\n";

    std::wstring model;
    if (!printConfiguration(host, model, out, err))
        return kReportFailed;
    device.modelname = model;
    UIManager::Instance()->SetSelectedDevice(device);

    DeviceStatusBytes status{};
    if (!readStatusBytes(host, status)) {
        err << "qvr-example: the device did not answer its status object over SNMP\n";
        return kReportFailed;
    }
    DeviceIO::StatusMonitorInfoReader reader;
    reader.SetCacheDeviceFromRecord(device);
    reader.SetValidateCache(true);
    std::wstring level, text, key;
    std::int32_t keyKind = 0;
    if (reader.DecodeStatus(status.data(), static_cast<std::uint32_t>(status.size()), level, text, key,
                            keyKind) != 0)
        err << "qvr-example: the status-monitor document does not load\n";
    out << "Status (SNMP " << plat::toUtf8(SNMPWrapper::kStatusOid) << "):\n"
        << "  Bytes:         " << hexText(status) << "\n"
        << "  Level:         " << plat::toUtf8(level) << "\n"
        << "  Text:          " << plat::toUtf8(text) << "\n";

    // Trays and toner come from the status-monitor document the reader fetched into the cache.
    std::vector<std::wstring> trays;
    out << "Trays:";
    if (reader.GetTrayNames(trays) && !trays.empty()) {
        for (size_t i = 0; i < trays.size(); ++i)
            out << (i ? ", " : " ") << plat::toUtf8(trays[i]);
    } else {
        out << " not available";
    }
    out << "\n";
    DeviceIO::StatusMonitorDocSource supplies;
    supplies.SetFilePath(reader.GetCachedStatusXml());
    DeviceIO::TonerIdMap toners;
    out << "Toner:";
    if (supplies.ReadTonerIdentifiers(toners) && !toners.empty()) {
        for (const auto& [colour, ids] : toners)
            out << "\n  " << plat::toUtf8(colour) << ": " << plat::toUtf8(ids);
    } else {
        out << " not available";
    }
    out << "\n";
    return kReportOk;
}

} // namespace QVR::Example
