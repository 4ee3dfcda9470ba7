// The supplies screen's record of one device, as the saved device list and the page's items carry
// it, and its form as the device classes take it.
#pragma once

#include <string>

#include "DeviceIO/DEV_INFO.h"

namespace OrderSupply {

// The thirteen attributes of a device, in the order of their positions.
inline constexpr const wchar_t* kDeviceAttributes[] = {
    L"printername", L"vendorid", L"productid",    L"modelname",      L"ipaddress",
    L"isusb",       L"status",   L"portname",     L"bisfromspooler", L"isqvrsupported",
    L"deviceid",    L"extdevid", L"fullmodelname"};
inline constexpr int kDeviceAttributeCount = 13;

struct OrderDeviceRecord {
    std::wstring printerName;
    std::wstring vendorId;
    std::wstring productId;
    std::wstring modelName;
    std::wstring ipAddress;
    std::wstring status;
    int isUsb = 0;
    std::wstring portName;
    int fromSpooler = 0;
    int supported = 0;
    std::wstring deviceId;
    std::wstring extDeviceId;
    std::wstring spare;
    std::wstring fullModelName;

    // The text field of a generic attribute position: printer name, vendor id, product id, model
    // name, IP address or status (positions 0 to 4 and 6); the spare field for any other.
    std::wstring& FieldByIndex(int index);
    // The device classes' record: the printer name ("Veltor " + model + " Series" when empty) twice,
    // the model, port, device ids, address and USB flag; -1 as the record's own number.
    DEV_INFO ToDevInfo() const;
};

} // namespace OrderSupply
