// What a caller knows about a printer turned into what the device classes need: the address of a
// TCP/IP port, a host name's IPv4 address, the manufacturer and model code of an IEEE 1284 device
// ID, the OEM description's full model name, the picture folder and the cached-file check.
#pragma once

#include <string>

namespace Alert::DevIO {

class DeviceIO_Helper {
public:
    DeviceIO_Helper();
    ~DeviceIO_Helper();
    DeviceIO_Helper(const DeviceIO_Helper& other);
    // Copies nothing.
    DeviceIO_Helper& operator=(const DeviceIO_Helper& other);

    // The IPv4 address of a spooler TCP/IP port: its host when that is an address, else the host
    // name's address (the result of ResolveHostName); its IP address when it has no host name; the
    // port name itself when it is an address. 0 otherwise.
    long GetIpAddrFromPortNm(std::wstring port, std::wstring& address);
    // The first IPv4 address of the name (a dotted address is its own): 0, or 0x80004005.
    long ResolveHostName(std::wstring name, std::wstring& address);
    // TRUE for dotted IPv4 text: 7 to 15 characters, not starting with "0", four groups of one to
    // three digits each below 256. FALSE for anything else and for a null pointer.
    int IsIPAddress(const wchar_t* text);
    // TRUE for "0" to "9".
    int IsNumber(wchar_t c);
    // The OEM description's full name of the model for the manufacturer. 0.
    long GetFullModelName(std::wstring model, std::wstring& full, std::wstring manufacturer);
    // The "MFG" value of the device ID, blanks trimmed: 0, or 0x80004005 when there is none.
    long GetManufacturer(std::wstring deviceId, std::wstring& manufacturer);
    // The OEM model code of the device ID's "MDL" value (empty when the description knows neither
    // the value nor the OEM's name before it): 0, or 0x80004005 when there is no value.
    long GetModelName(std::wstring deviceId, std::wstring& code);
    // TRUE when the text holds "QVR".
    int isQVRSupportedDev(std::wstring text);
    // The picture folder in the suite's data folder, made when missing: "UIScripts/IMG_DB" for the
    // pages, "IMG_DB_A" otherwise. 0, or 0x8000065B with folder " " when it cannot be made.
    long GetImageFilePath(std::wstring& folder, bool forUI);
    // TRUE when the file opens and holds at least 30 bytes.
    int isFileExist(std::wstring path);
};

} // namespace Alert::DevIO
