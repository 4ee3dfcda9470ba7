#include "ordersupply/USBDevMon.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "DeviceIO/DeviceIORecords.h"
#include "DeviceIO/DeviceIO_Helper.h"
#include "common/FileUtil.h"
#include "deviceio/ISDevicePort.h"
#include "plat/text.h"
#include "veltor/SUSBDiscovery.h"

namespace OrderSupply {

namespace {

// The framework description's device selection flag and flags of a discovered device.
constexpr std::uint32_t kAnySelection = 0xFFFFFFFFu;
constexpr std::uint8_t kDiscoveredFlags = 32;

} // namespace

// No device yet.
UsbdevInfo::UsbdevInfo() = default;

// The framework's description; the text one blank.
UsbdevInfo::UsbdevInfo(const VeltorFramework::Common::DM::SDMDeviceInfo& base) : QVRUSBDevInfo(base) {}

// The discovery's ids, model and text.
UsbdevInfo::UsbdevInfo(std::uint16_t vendorId, std::uint16_t productId, const std::wstring& model,
                       std::wstring text)
    : QVRUSBDevInfo(VeltorFramework::Common::DM::SDMDeviceInfo(vendorId, productId, L"", kAnySelection, model,
                                                               kDiscoveredFlags)),
      text_(std::move(text))
{
}

// Nothing found, nothing open.
USBDevMon::USBDevMon() = default;

// A port still open is given back.
USBDevMon::~USBDevMon()
{
    if (port_ != nullptr)
        port_->releasePort();
}

// The printer's port, its USB interface and the attached device behind that interface's path.
HRESULT USBDevMon::FindDevice(const std::wstring& printerName)
{
    Alert::DevIO::DeviceIO_Helper helper;
    std::wstring port;
    if (helper.GetPortNameByPrinterName(printerName, port) != 0)
        return E_FAIL;
    Alert::DevIO::SP_DEVICE_INTERFACE_DETAIL_DATA_W detail;
    if (helper.GetDeviceInterfaceInfo(port, detail) != 0)
        return E_FAIL;
    VeltorFramework::DiscoverySDK::SUSBDeviceInfo found;
    found.setRegistryPath(detail.devicePath);
    VeltorFramework::DiscoverySDK::SUSBDiscovery discovery;
    if (!discovery.findDevice(found))
        return E_FAIL;
    info_ =
        UsbdevInfo(found.getVendorId(), found.getProductId(), found.getModelName(), found.getSerialNumber());
    found_ = true;
    return S_OK;
}

// A description whose flag is 1 is refused.
HRESULT USBDevMon::SetDevice(const UsbdevInfo& info)
{
    if (info.Flag() == 1) {
        found_ = false;
        return E_FAIL;
    }
    info_ = info;
    found_ = true;
    return S_OK;
}

// The description's port, opened with the port acquired.
HRESULT USBDevMon::Open()
{
    if (!found_)
        return kNotFound;
    if (port_ == nullptr)
        port_ = info_.CreatePort();
    if (port_ != nullptr && port_->open() == VeltorFramework::Common::kPortOk) {
        open_ = true;
        return S_OK;
    }
    return kOpenFailed;
}

// The port closed (tried again 500 ms apart for a while) and given back.
HRESULT USBDevMon::Close()
{
    if (!found_)
        return kNotFound;
    if (port_ != nullptr) {
        port_->releasePort();
        port_ = nullptr;
    }
    open_ = false;
    return 1;
}

// One read of the open device.
HRESULT USBDevMon::Read(void* buffer, std::uint32_t length, std::uint32_t& count)
{
    count = 0;
    if (!found_ || !open_ || port_ == nullptr)
        return 1;
    return port_->read(buffer, length, count, kTransferTimeoutMs) == VeltorFramework::Common::kPortOk ? 0 : 1;
}

// One write to the open device.
HRESULT USBDevMon::Write(const void* buffer, std::uint32_t length, std::uint32_t& count)
{
    count = 0;
    if (!found_ || !open_ || port_ == nullptr)
        return 1;
    return port_->write(buffer, length, count, kTransferTimeoutMs) == VeltorFramework::Common::kPortOk ? 0
                                                                                                       : 1;
}

// Request, header, then the announced bytes until all of them came.
bool ReadPrinterPicture(const UsbWrite& write, const UsbRead& read, std::string& picture)
{
    if (!write(USBDevMonEx::kPictureRequest, sizeof USBDevMonEx::kPictureRequest))
        return false;
    std::uint8_t header[16] = {};
    std::uint32_t got = 0;
    if (!read(header, sizeof header, got) || got != sizeof header)
        return false;
    const std::uint32_t length = static_cast<std::uint32_t>(header[12]) << 24 |
                                 static_cast<std::uint32_t>(header[13]) << 16 |
                                 static_cast<std::uint32_t>(header[14]) << 8 | header[15];
    if (length > USBDevMonEx::kMaxPictureBytes)
        return false;
    std::string bytes(length, '\0');
    std::uint32_t have = 0;
    while (have < length) {
        std::uint32_t n = 0;
        if (!read(reinterpret_cast<std::uint8_t*>(bytes.data()) + have, length - have, n) || n == 0)
            return false;
        have += n;
    }
    picture = std::move(bytes);
    return true;
}

// The picture written only whole, kept only when it is one.
HRESULT USBDevMonEx::GetPrinterImage(const std::wstring& target)
{
    std::string picture;
    const bool whole = ReadPrinterPicture(
        [this](const std::uint8_t* data, std::uint32_t length) {
            std::uint32_t n = 0;
            return Write(data, length, n) == 0 && n == length;
        },
        [this](std::uint8_t* buffer, std::uint32_t length, std::uint32_t& count) {
            return Read(buffer, length, count) == 0;
        },
        picture);
    if (!whole)
        return 1;
    if (!FileUtil::ReplaceFile(target, picture))
        return 1;
    if (FileUtil::LoadPicture(target) == 0)
        return 0;
    std::error_code ec;
    std::filesystem::remove(plat::toUtf8(target), ec);
    return E_FAIL;
}

} // namespace OrderSupply
