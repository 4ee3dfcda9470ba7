// A network device's status, identity, documents and picture as the alert program reads them: the
// device I/O library's reader with the alert program's SNMP settings, its HTTP client that follows
// a device's redirects, an empty description asked once more and a picture checked before it counts.
#pragma once

#include <string>

#include "DeviceIO/NWAlDeviceIO2.h"
#include "alertcore/DEV_INFO.h"
#include "alertcore/HTTPClient.h"

namespace Alert {

class NWAlDeviceIO2 : public DevIO::NWAlDeviceIO2 {
public:
    // As NWAlDeviceIO::Initialize.
    long Initialize(const DEV_INFO& device);
    // The first device description, asked again once when empty; E_FAIL when the ask fails.
    long GetFullModelName(std::wstring& name);
    // The device picture into the file: 0, 0x8000065B without its name, 0x8000023A without a
    // connection, E_FAIL when what came is not a picture.
    long GetPrinterImage2(const std::wstring& outputFile);
    // The path of the device's web server into the file: 0, E_FAIL when nothing was fetched or the
    // device answered anything but 200.
    long GetXML(const std::wstring& path, const std::wstring& outputFile);

private:
    HTTPClient http_;
};

} // namespace Alert
