// A USB printer found by its spooler printer's name and reached through the device-manager port:
// UsbdevInfo describes it and makes the port, USBDevMon finds, opens, reads, writes and closes it,
// USBDevMonEx fetches its picture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "deviceio/QVRUSBDevInfo.h"
#include "plat/types.h"

namespace VeltorFramework::Common {
class ISDevicePort;
}

namespace OrderSupply {

// The device-manager description of a found device: the device I/O description with the found
// device's text and a flag (1: not to be used).
class UsbdevInfo : public QVR::DeviceIO::QVRUSBDevInfo {
public:
    // No device: the text one blank.
    UsbdevInfo();
    explicit UsbdevInfo(const VeltorFramework::Common::DM::SDMDeviceInfo& base);
    // A discovered device: its ids, model and text.
    UsbdevInfo(std::uint16_t vendorId, std::uint16_t productId, const std::wstring& model, std::wstring text);

    const std::wstring& Text() const { return text_; }
    std::int32_t Flag() const { return flag_; }
    void SetFlag(std::int32_t flag) { flag_ = flag; }

private:
    std::wstring text_ = L" ";
    std::int32_t flag_ = 0;
};

class USBDevMon {
public:
    // The monitor's failures.
    static constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80000011u);
    static constexpr HRESULT kOpenFailed = static_cast<HRESULT>(0x80000964u);
    // How long one read or write may take.
    static constexpr std::uint32_t kTransferTimeoutMs = 5000;

    USBDevMon();
    // Releases a port still open.
    virtual ~USBDevMon();
    USBDevMon(const USBDevMon&) = delete;
    USBDevMon& operator=(const USBDevMon&) = delete;

    // The attached device behind the printer's "USB%03d" port: S_OK, else E_FAIL.
    virtual HRESULT FindDevice(const std::wstring& printerName);
    // Takes the description unless its flag is 1: S_OK, else E_FAIL (and not found).
    virtual HRESULT SetDevice(const UsbdevInfo& info);
    // Opens the found device's port: S_OK, 0x80000011 when none was found, 0x80000964 when it does
    // not open.
    virtual HRESULT Open();
    // Closes and releases the port: 1; 0x80000011 when none was found.
    virtual HRESULT Close();
    // One read or write of the open device: 0, else 1.
    virtual HRESULT Read(void* buffer, std::uint32_t length, std::uint32_t& count);
    virtual HRESULT Write(const void* buffer, std::uint32_t length, std::uint32_t& count);

    bool Found() const { return found_; }
    bool Opened() const { return open_; }

protected:
    UsbdevInfo info_;
    VeltorFramework::Common::ISDevicePort* port_ = nullptr;
    bool found_ = false;
    bool open_ = false;
};

class USBDevMonEx : public USBDevMon {
public:
    // The picture request and the largest picture taken.
    static constexpr std::uint8_t kPictureRequest[16] = {0x1B, 0x91, 0, 0, 0, 0, 0, 3,
                                                         0,    0,    0, 1, 0, 0, 0, 0};
    static constexpr std::uint32_t kMaxPictureBytes = 100000;

    // The device's picture into the target: 0 when what was written is a picture, E_FAIL when it is
    // not (nothing kept), 1 when the transfer failed or did not bring every byte (nothing written).
    HRESULT GetPrinterImage(const std::wstring& target);
};

// A picture transfer over any device: the request written, the 16-byte header read, then the bytes
// its length (bytes 12 to 15, big-endian, at most 100000) announces, read until all came. True with
// the bytes, false (nothing) otherwise.
using UsbWrite = std::function<bool(const std::uint8_t* data, std::uint32_t length)>;
using UsbRead = std::function<bool(std::uint8_t* buffer, std::uint32_t length, std::uint32_t& count)>;
bool ReadPrinterPicture(const UsbWrite& write, const UsbRead& read, std::string& picture);

} // namespace OrderSupply
