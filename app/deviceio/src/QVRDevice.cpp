#include "deviceio/QVRDevice.h"

#include "common/DeviceData.h"
#include "uimanager/IUIManagerServices.h"

#include "plat/clock.h"

namespace QVR::DeviceIO {

// Not usable and not open; the job-accounting table holds its eight keys.
QVRDevice::QVRDevice()
{
    for (std::uint32_t key = 0; key < 8; ++key)
        jobAccountingTable_[key] = {0, 0};
}

// Closes the device when it is still open.
QVRDevice::~QVRDevice()
{
    if (open_)
        Close();
}

// Takes the device information unless the device did not open when it was described.
bool QVRDevice::Initialize(const QVRUSBDevInfo& info)
{
    if (info.HasPortOpenError()) {
        usable_ = 0;
        inUse_ = info.IsPortBusy();
        return false;
    }
    usable_ = 1;
    info_ = info;
    return true;
}

// Opens the framework device once; true while it is open.
bool QVRDevice::Open()
{
    if (!usable_)
        return false;
    if (!open_) {
        const int r = device_.open(info_);
        open_ = r == VeltorFramework::Common::SDevice::kOk ? 1 : 0;
        inUse_ = r == VeltorFramework::Common::SDevice::kBusy;
    }
    return open_ != 0;
}

// Closes the framework device, trying again 500 ms apart a bounded number of times.
bool QVRDevice::Close()
{
    if (!usable_)
        return false;
    open_ = 0;
    for (int attempt = 1; !device_.close() && attempt < kMaxCloseAttempts; ++attempt)
        plat::sleepMs(500);
    return true;
}

// One framework read of the buffer.
bool QVRDevice::Read(void* buffer, std::uint32_t length, std::uint32_t& count)
{
    if (!usable_ || !open_)
        return false;
    std::uint32_t moved = 0;
    return device_.read(buffer, length, moved, true) == VeltorFramework::Common::SDevice::kOk;
}

// One framework write of the buffer.
bool QVRDevice::Write(const void* buffer, std::uint32_t length, std::uint32_t& count)
{
    if (!usable_ || !open_)
        return false;
    std::uint32_t moved = 0;
    return device_.write(buffer, length, moved, true) == VeltorFramework::Common::SDevice::kOk;
}

namespace {

// The values of a profile in milliseconds; retries < 0 leaves the retry count as it is.
struct UsbTimeouts {
    std::uint32_t whole, write, read;
    std::uint32_t sleepingWhole, sleepingWrite, sleepingRead;
    std::uint32_t pause;
    std::int32_t retries;
};

// Standard; memory reads and the device picture; configuration document and status reads;
// capability document and the scan-to-PC registration.
constexpr UsbTimeouts kProfiles[] = {
    {2200, 1000, 1000, 7200, 3500, 3500, 200, -1},
    {11000, 5000, 5000, 16000, 7500, 7500, 1000, 0},
    {20000, 7000, 10000, 25000, 9500, 12500, 2000, 1},
    {12000, 5000, 5000, 17000, 7500, 7500, 2000, 0},
};

} // namespace

// Sets the time-outs of a profile, the longer ones while the device sleeps.
void QVRDevice::ApplyUsbTimeouts(VeltorFramework::Common::SDevice& device, UsbProfile profile)
{
    const UsbTimeouts& p = kProfiles[static_cast<int>(profile)];
    const bool sleeping = IUIManagerServices::Instance()->IsUSBDeviceInPowerSave();
    device.setWholeTimeout(sleeping ? p.sleepingWhole : p.whole);
    device.setWriteCommandTimeout(sleeping ? p.sleepingWrite : p.write);
    device.setReadCommandTimeout(sleeping ? p.sleepingRead : p.read);
    device.setBetweenWriteAndReadTimeout(p.pause);
    if (p.retries >= 0)
        device.setErrorRetryCount(p.retries);
}

// The standard profile.
void QVRDevice::SetUsbTimeouts()
{
    ApplyUsbTimeouts(device_, UsbProfile::Standard);
}

// The profile of memory reads and the device picture.
void QVRDevice::SetMemoryUsbTimeouts()
{
    ApplyUsbTimeouts(device_, UsbProfile::Memory);
}

// The profile of the configuration document and the status reads.
void QVRDevice::SetStatusUsbTimeouts()
{
    ApplyUsbTimeouts(device_, UsbProfile::Status);
}

// The profile of the capability document and the scan-to-PC registration.
void QVRDevice::SetCapabilityUsbTimeouts()
{
    ApplyUsbTimeouts(device_, UsbProfile::Capability);
}

// The device's 8 status bytes.
bool QVRDevice::ReadDeviceStatus(DeviceStatusBytes& status)
{
    return usable_ && info_.ReadDeviceStatus(status);
}

// The device's 8 scan-status bytes.
bool QVRDevice::ReadScanStatus(std::uint8_t status[8])
{
    return usable_ && info_.ReadScanStatus(status);
}

// The firmware version from the device.
bool QVRDevice::ReadFirmwareVersion(const std::wstring& identification, std::wstring& version)
{
    return usable_ && info_.ReadFirmwareVersion(identification, version);
}

// The scan status document.
bool QVRDevice::ReadScanDocument(std::wstring& document, bool toFile, const std::wstring& filePath)
{
    return usable_ && info_.ReadScanDocument(document, toFile, filePath);
}

// The status-monitor document; a disconnected device is not asked.
bool QVRDevice::ReadStatusDocument(std::wstring& document, bool toFile, const std::wstring& filePath)
{
    if (!usable_)
        return false;
    DeviceData current;
    IUIManagerServices::Instance()->GetCurrentDevice(current);
    if (current.status == 5)
        return false;
    IUIManagerServices::Instance()->WakeUpUSBDevice();
    return info_.ReadStatusDocument(document, toFile, filePath);
}

// The vendor flag of the device.
bool QVRDevice::ReadVendorFlag()
{
    return usable_ && info_.ReadVendorFlag();
}

} // namespace QVR::DeviceIO
