// A printer attached by USB: its interface opened by the spooler's port, one bulk transfer each way
// within a 500 ms wait (a time-out followed by a 2000 ms pause), vendor commands, the IEEE 1284
// device ID, the extended identity and the firmware version; and (USBAlDeviceIO2) its status
// bytes, status-monitor document, job table and picture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DeviceIO/DEV_INFO.h"
#include "DeviceIO/DeviceIORecords.h"
#include "DeviceIO/DeviceIO_Helper.h"
#include "plat/types.h"
#include "plat/usb.h"

namespace Alert::DevIO {

class USBAlDeviceIO {
public:
    // How long a read or write waits, and the pause after a time-out.
    static constexpr DWORD kWaitMs = 500;
    static constexpr DWORD kTimeoutPauseMs = 2000;

    // No device, the 500 ms wait, no name.
    USBAlDeviceIO();
    // Closes the device when it is open.
    ~USBAlDeviceIO();
    // The wait and the name; the copy has no device of its own open.
    USBAlDeviceIO(const USBAlDeviceIO& other);
    USBAlDeviceIO& operator=(const USBAlDeviceIO& other);

    // Opens the USB printer interface of the record's port (the record's printer name is kept): 0,
    // 0x8000065B when no attached printer has the port, 0x80000006 when it does not open.
    long OpenDevice(DEV_INFO& info);
    // The same for the spooler printer's port.
    long OpenDevice(std::wstring printerName);
    // 0, or 0x80000006 when no device is open.
    long CloseDevice();
    // One vendor command: the 3 request bytes of `in`, the reply into `out` and its length into
    // returned. 0; 0x80000006 without a device; 0x8000001D when the device refuses it.
    long GetCommand(const BYTE* in, DWORD inLength, BYTE* out, DWORD outLength, DWORD& returned);
    // One bulk transfer of the whole buffer: 0; 0x80000006 without a device; E_FAIL when it fails,
    // moves fewer bytes or does not end within the wait (then after the pause).
    long Write(const BYTE* data, DWORD length);
    // One bulk read of up to length bytes (length gets the count read): 0; 0x80000006 without a
    // device; E_FAIL as for Write.
    long Read(BYTE* data, DWORD& length);
    // The device ID with its 2-byte length prefix ("*" standing for a zero high byte): 0, or
    // 0x80000006 without a device; empty when the device gives none.
    long GetDeviceID(std::wstring& id);
    // The extended identity (vendor command E0 01 00), asked only when the device ID holds "EXT":
    // 0 (extId unchanged otherwise), or 0x80000006 without a device.
    long GetDeviceExtID(std::wstring& extId);
    // The firmware version of the 'V' command's reply (after its "_", before a blank; unchanged
    // without one): 0, or 0x8000065B without a device or when the command fails.
    long GetDeviceFWVersion(std::wstring& version);

protected:
    // One vendor request; false without a device or when it fails.
    bool Vendor(BYTE code, BYTE high, BYTE low, BYTE* reply, DWORD length, DWORD& got);
    // The device ID's bytes, prefix and all; false without one.
    bool DeviceIdBytes(std::string& bytes);

    std::unique_ptr<plat::UsbDevice> device_;
    DWORD waitMs_ = kWaitMs;
    std::wstring printerName_;
    DeviceIO_Helper helper_;

private:
    // Opens the interface of the port.
    long OpenPort(const std::wstring& port);
};

class USBAlDeviceIO2 : public USBAlDeviceIO {
public:
    // The largest picture taken.
    static constexpr DWORD kMaxPictureBytes = 100000;

    // The 8 status bytes (vendor command 02 00 00) into status: 0, or 0x8000065B.
    long GetDevStatus(BYTE* status, DWORD length);
    // The status-monitor document (vendor command 0D in 255-byte chunks) into a new buffer of its
    // length and a zero byte (the caller releases it with delete[]), and with saveToFile into the
    // file too: 0; 0x8000065B without a device, when the size request fails or the announced length
    // is more than 16-bit chunk numbers reach (no buffer); 0x80000961 when the file cannot be made;
    // 0x8000001D when a chunk request fails (buffer and file hold what came).
    long GetSMXML(BYTE*& buffer, DWORD& length, int saveToFile, std::wstring filePath);
    // Appends the job table's entries that are not empty (vendor command 05 00 00, 15 entries of a
    // little-endian job number and a state byte); count gets how many: 0, or 0x8000065B.
    long GetJobTable(std::vector<_tabJOB>& jobs, DWORD& count);
    // TRUE when the table can be read and none of its entries is in state 1, 5 or 8.
    int isPrinterJobTableEmpty();
    // The device's picture (the ESC 0x91 command 3 and its 16-byte header), written into the file
    // when every byte came: 0; 1 on any failure, a picture over 100000 bytes too.
    long GetPrinterImage2(std::wstring& path);
    // The picture of that name in the user's "IMG_DB_A" folder, else the device's when its extended
    // identity is a supported one with "CMP"; name becomes the path. 0, 1, 0x8000010B without the
    // folder, 0x8000045D when the device has no picture to give.
    long GetPrinterImage(std::wstring& name);
};

} // namespace Alert::DevIO
