// The USB device as a PJL connection, with the time-out profiles of the PJL operations.
#include "deviceio/UsbPjlLink.h"

#include "common/DeviceData.h"
#include "deviceio/QVRDevice.h"
#include "plat/trace.h"

namespace {

constexpr std::uint32_t kBlock = 4096;

} // namespace

// A description of the record's device, built without touching it.
UsbPjlLink::UsbPjlLink(const DeviceData& device)
    : info_(VeltorFramework::Common::DM::SDMDeviceInfo(device.vendorid, device.productid, device.portname, 0,
                                                       device.modelname, 0))
{
}

UsbPjlLink::~UsbPjlLink()
{
    if (open_)
        device_.close();
}

// Opens the device; the profile stays as the caller sets it.
bool UsbPjlLink::Open()
{
    if (!open_)
        open_ = device_.open(info_) == VeltorFramework::Common::SDevice::kOk;
    return open_;
}

bool UsbPjlLink::Close()
{
    if (!open_)
        return true;
    open_ = false;
    return device_.close();
}

// Writes the buffer; the bytes the device took before a time-out, 0 after a failed framework write.
std::uint32_t UsbPjlLink::Write(const void* buffer, std::uint32_t length)
{
    using VeltorFramework::Common::SDevice;
    std::uint32_t count = 0;
    const int result = open_ ? device_.write(buffer, length, count, true) : SDevice::kNotOpen;
    if (result == SDevice::kOk || (result == SDevice::kTimeout && count > 0))
        return count;
    plat::trace("RCP : DeviceWrite - FAILED-ORVELDeviceWrite");
    return 0;
}

// The bytes of one transfer.
std::uint32_t UsbPjlLink::ReadOnce(void* buffer, std::uint32_t length)
{
    std::uint32_t count = 0;
    if (!open_)
        return 0;
    device_.readOnce(buffer, length, count, true);
    return count;
}

// The bytes received when the whole length came or the read timed out.
std::uint32_t UsbPjlLink::ReadFull(void* buffer, std::uint32_t length)
{
    std::uint32_t count = 0;
    if (!open_)
        return 0;
    device_.read(buffer, length, count, true);
    return count;
}

std::uint32_t UsbPjlLink::BlockSize() const
{
    return kBlock;
}

// The standard profile of the USB device class.
void UsbPjlLink::SetUsbTimeouts()
{
    QVR::DeviceIO::QVRDevice::ApplyUsbTimeouts(device_, QVR::DeviceIO::QVRDevice::UsbProfile::Standard);
}

// Its profile of memory reads.
void UsbPjlLink::SetMemoryUsbTimeouts()
{
    QVR::DeviceIO::QVRDevice::ApplyUsbTimeouts(device_, QVR::DeviceIO::QVRDevice::UsbProfile::Memory);
}

// Its profile of status reads.
void UsbPjlLink::SetStatusUsbTimeouts()
{
    QVR::DeviceIO::QVRDevice::ApplyUsbTimeouts(device_, QVR::DeviceIO::QVRDevice::UsbProfile::Status);
}
