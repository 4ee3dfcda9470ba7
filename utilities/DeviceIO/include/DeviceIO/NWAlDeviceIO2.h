// A network device in full: its eight status bytes, device ID, model description and model code,
// the jobs of its job table sent from this computer, its status-monitor document and its picture,
// over SNMP (the NWAlDeviceIO members) and HTTP (the device's web server).
#pragma once

#include <string>
#include <vector>

#include "DeviceIO/DeviceIO_Helper.h"
#include "DeviceIO/HTTPClient.h"
#include "DeviceIO/NWAlDeviceIO.h"

namespace Alert::DevIO {

class NWAlDeviceIO2 : public NWAlDeviceIO {
public:
    static constexpr const wchar_t* kDeviceIdOid = L"1.3.6.1.4.1.236.11.5.1.1.1.26.0";
    static constexpr const wchar_t* kJobTableOid = L"1.3.6.1.4.1.236.11.5.1.12.14.1.0";
    static constexpr const wchar_t* kDescriptionOid = L"1.3.6.1.2.1.25.3.2.1.3";
    static constexpr const wchar_t* kPictureOid = L"1.3.6.1.4.1.236.11.5.11.64.1.2.1.9";

    NWAlDeviceIO2();
    ~NWAlDeviceIO2();
    NWAlDeviceIO2(NWAlDeviceIO2& other);
    NWAlDeviceIO2& operator=(NWAlDeviceIO2& other);

    // The eight status bytes into status (at least 8 bytes): 0, or 0x8000065B.
    long GetStatus(BYTE* status);
    // The document at the path of the device's web server, written whole into the file: 0;
    // 0x8000023A without a connection; 0x8000065B when the device answered anything but 200, the
    // transfer failed or the file could not be written (the file is then not touched).
    long GetXML(std::wstring path, std::wstring& file);
    // Appends the jobs of the device's job table sent from any of this computer's IPv4 addresses
    // (an empty table holds none): 0; 0x80004005 when the device says it has no table (noSuchName:
    // the manager speaks version 1, which an agent answers so for an object it lacks); 0x8000065B
    // when the table was not read otherwise.
    long GetJobTable(std::vector<_tabJOB>& jobs);
    // TRUE when none of this computer's jobs in the table is in state 1, 5 or 8, and when the
    // device says it has no table; FALSE while one is, and while the table was not read (a device
    // that answers late or with another error).
    int isPrinterJobTableEmpty();
    // The device's IEEE 1284 device ID: 0, or 0x80004005.
    long GetDeviceID(std::wstring& id);
    // The first device's description: 0, or 0x80004005.
    long GetFullModelName(std::wstring& text);
    // The OEM model code of the first device's description: 0 (code unchanged when the device does
    // not answer).
    long GetModelName(std::wstring& code);
    // The device's picture (its name over SNMP, the picture from "/images/") written whole into the
    // file: 0; 0x8000065B without the name or when the picture did not come whole with 200;
    // 0x8000023A without a connection.
    long GetPrinterImage2(std::wstring& file);
    // The picture of that name in the user's "IMG_DB_A" folder, fetched from the device when it is
    // not there (or under 30 bytes); name becomes its path. 0, 0x8000010B without the folder,
    // 0x8000065B for a name that is not a plain file name, or the result of GetPrinterImage2.
    long GetPrinterImage(std::wstring& name);

private:
    // This computer's IPv4 addresses; FALSE when it has none.
    static int GetHostIPAddress(std::vector<std::string>& addresses);
    // Appends the jobs of the records sent from this computer. Returns 0.
    long InterpretJobTable(const std::string& raw, std::vector<_tabJOB>& jobs);
    // GET of the path written whole into the file on a 200 answer.
    long FetchToFile(const std::wstring& path, const std::wstring& file);

    HTTPClient http_;
    DeviceIO_Helper helper_;
};

} // namespace Alert::DevIO
