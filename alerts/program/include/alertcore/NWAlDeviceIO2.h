// A network device's status, identity, documents and picture over SNMP and HTTP.
#pragma once

#include <vector>

#include "alertcore/HTTPClient.h"
#include "alertcore/JobTable.h"
#include "alertcore/NWAlDeviceIO.h"

namespace Alert {

class NWAlDeviceIO2 : public NWAlDeviceIO {
public:
    // The 8 status bytes; 0x8000065B when the get fails.
    long GetStatus(unsigned char status[8]);
    // The device id text; E_FAIL when the get fails.
    long GetDeviceID(std::wstring& id);
    // The first device description, asked again once when empty; E_FAIL when the ask fails.
    long GetFullModelName(std::wstring& name);
    // The device picture into the file: 0, 0x8000065B without its name, 0x8000023A without a
    // connection, E_FAIL when what came is not a picture.
    long GetPrinterImage2(const std::wstring& outputFile);
    // The path of the device's web server into the file: 0, E_FAIL when nothing was fetched.
    long GetXML(const std::wstring& path, const std::wstring& outputFile);

    // The device's picture-name object and its description object.
    // This computer's jobs of the device's table; 0x8000065B when the get fails.
    long GetJobTable(std::vector<_tabJOB>& jobs);
    // 1 when no job of the table is in state 5, 1 or 8; 0 otherwise or when it cannot be read.
    int isPrinterJobTableEmpty();

    static constexpr const char* kPictureOid = "1.3.6.1.4.1.236.11.5.11.64.1.2.1.9";
    static constexpr const char* kDescriptionOid = "1.3.6.1.2.1.25.3.2.1.3";
    static constexpr const char* kDeviceIdOid = "1.3.6.1.4.1.236.11.5.1.1.1.26.0";

private:
    HTTPClient http_;
};

} // namespace Alert
