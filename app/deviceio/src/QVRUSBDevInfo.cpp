#include "deviceio/QVRUSBDevInfo.h"

#include "deviceio/QVRDMDevPort.h"

#include "plat/text.h"
#include "plat/trace.h"

#include <cstring>
#include <vector>

namespace QVR::DeviceIO {
namespace {

// Control codes of the identification length and text.
constexpr DWORD kIoctlDeviceIdLength = 0x160010;
constexpr DWORD kIoctlDeviceIdCodes[] = {0x16000C, 0x220034, 0x232420};

// An 8-bit text up to its first zero byte, from the system code page.
std::wstring textOf(const std::vector<char>& buffer, std::size_t limit)
{
    std::size_t n = strnlen(buffer.data(), std::min(limit, buffer.size()));
    return plat::fromCodePage(std::string_view(buffer.data(), n));
}

} // namespace

// Describes the device and reads its identification from it (this touches the device).
QVRUSBDevInfo::QVRUSBDevInfo(std::uint16_t vendorId, std::uint16_t productId, const std::wstring& modelName)
    : SDMDeviceInfo(vendorId, productId, L"", 0xFFFFFFFFu, modelName, 0x20)
{
    getDeviceIdFromDevice();
}

// No device access; the identification is a single blank.
QVRUSBDevInfo::QVRUSBDevInfo() : deviceId_(L" ") {}

// Copies the framework description without touching the device.
QVRUSBDevInfo::QVRUSBDevInfo(const VeltorFramework::Common::DM::SDMDeviceInfo& base)
    : SDMDeviceInfo(base), deviceId_(L" ")
{
}

// A new port for a copy of this description.
VeltorFramework::Common::ISDevicePort* QVRUSBDevInfo::CreatePort()
{
    return new QVRDMDevPort(*this);
}

// Deletes a port.
void QVRUSBDevInfo::DestroyPort(VeltorFramework::Common::ISDevicePort* port)
{
    delete port;
}

// A port opened with acquisition, or null after releasing it when it did not open.
QVRDMDevPort* QVRUSBDevInfo::openPort()
{
    auto* port = static_cast<QVRDMDevPort*>(CreatePort());
    if (port->open(true) != QVRDMDevPort::kOk) {
        port->releasePort();
        return nullptr;
    }
    return port;
}

// Reads the identification text: its length, then the text under the first control code that
// gives one. A port that does not open records the port-open error.
bool QVRUSBDevInfo::getDeviceIdFromDevice()
{
    auto* port = static_cast<QVRDMDevPort*>(CreatePort());
    if (port->open(true) != QVRDMDevPort::kOk) {
        portOpenError_ = 1;
        portBusy_ = port->isBusy();
        plat::trace(portBusy_ ? "QVRUSBDevInfo::getDeviceIdFromDevice: Port Open Error: in use elsewhere"
                              : "QVRUSBDevInfo::getDeviceIdFromDevice: Port Open Error!");
        port->releasePort();
        return true;
    }
    DWORD length = 0, returned = 0;
    if (!port->DeviceIOControl(kIoctlDeviceIdLength, nullptr, 0, &length, sizeof length, &returned))
        length = 255;
    // The device announces the length: keep it within what an identification can be.
    if (length > kMaxDeviceIdLength)
        length = kMaxDeviceIdLength;
    std::vector<char> buffer(std::size_t(length) + 1, '\0');
    for (DWORD code : kIoctlDeviceIdCodes) {
        returned = 0;
        if (port->DeviceIOControl(code, nullptr, 0, buffer.data(), length, &returned) && returned > 0) {
            buffer[std::min<DWORD>(returned, length)] = '\0';
            if (buffer[0] == '\0')
                buffer[0] = '*';
            deviceId_ = textOf(buffer, buffer.size());
            break;
        }
    }
    port->releasePort();
    return true;
}

} // namespace QVR::DeviceIO
