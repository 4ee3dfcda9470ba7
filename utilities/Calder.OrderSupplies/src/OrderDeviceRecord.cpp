#include "ordersupply/OrderDeviceRecord.h"

namespace OrderSupply {

// Positions 0 to 4 and 6 are texts of their own; the others share the spare field.
std::wstring& OrderDeviceRecord::FieldByIndex(int index)
{
    switch (index) {
    case 0:
        return printerName;
    case 1:
        return vendorId;
    case 2:
        return productId;
    case 3:
        return modelName;
    case 4:
        return ipAddress;
    case 6:
        return status;
    default:
        return spare;
    }
}

// The record the device access, file manager and USB port take.
DEV_INFO OrderDeviceRecord::ToDevInfo() const
{
    DEV_INFO info;
    info.auxText0 = productId;
    info.printerName = printerName.empty() ? L"Veltor " + modelName + L" Series" : printerName;
    info.driverName = info.printerName;
    info.modelName = modelName;
    info.portName = portName;
    info.auxText7 = deviceId;
    info.auxText8 = extDeviceId;
    info.ipAddress = ipAddress;
    info.connectionType = isUsb;
    info.auxValue = -1;
    return info;
}

} // namespace OrderSupply
