// The USB buses with printing devices on them, each walked port by port: one pass over the
// platform's list of attached printer-class devices gives one controller per bus, and each of its
// devices a record with its identifiers, strings, IEEE 1284 device ID and port number.
#pragma once

#include "core/SSharedPtr.h"
#include "usb/SUSBDeviceInfoImpl.h"

#include "plat/usb_ports.h"

#include <vector>

namespace VeltorFramework::USBSDK {

using SUSBDeviceRecord = SSharedPtr<Inner::SUSBDeviceInfoImpl>;
using SUSBDeviceRecordList = std::vector<SUSBDeviceRecord>;

class SUSBHostController {
public:
    // Appends one controller per bus that has printing devices; 0 success, 1 failure.
    static int GetUSBHostControllers(std::vector<SUSBHostController>& list);
    // Appends a record for each printing device of this bus; 0 success, 1 failure.
    int getUSBDevices(SUSBDeviceRecordList& list) const;

    // The bus's path: "libusb:<bus>" or "loopback".
    const SWString& devicePath() const { return devicePath_; }

private:
    SWString devicePath_;
    std::vector<plat::UsbPrinterPort> ports_;
};

// The IEEE 1284 device ID of the device on a port; 0 with the text, 1 when the device cannot be
// opened (the text stays empty; a device that opens but gives no ID is a success with none).
int GetDeviceId(const plat::UsbPrinterPort& port, SWString& deviceId);
// The platform's port behind a record: its path, identifiers and strings.
plat::UsbPrinterPort portOfRecord(const Inner::SUSBDeviceInfoImpl& record);

} // namespace VeltorFramework::USBSDK
