#include "deviceio/UsbDateTime.h"

#include "deviceio/QVRDMDevPort.h"

namespace QVR::DeviceIO {

namespace {

// Reads exactly `n` bytes into `out`, in as many transfers as the device needs.
bool readExactly(QVRDMDevPort& port, std::string& out, std::uint32_t n)
{
    out.assign(n, '\0');
    std::uint32_t have = 0;
    while (have < n) {
        std::uint32_t count = 0;
        if (port.read(out.data() + have, n - have, count, UsbDateTime::kReadTimeoutMs) != QVRDMDevPort::kOk ||
            count == 0 || count > n - have)
            return false;
        have += count;
    }
    return true;
}

} // namespace

// The request, the header's big-endian length (bytes 6 to 9), then the body.
bool UsbDateTime::Read(QVRUSBDevInfo info, std::string& body)
{
    body.clear();
    auto* port = static_cast<QVRDMDevPort*>(info.CreatePort());
    bool ok = false;
    std::uint32_t count = 0;
    std::string header;
    if (port->open() == QVRDMDevPort::kOk &&
        port->write(kRequest, sizeof kRequest, count, kWriteTimeoutMs) == QVRDMDevPort::kOk &&
        count == sizeof kRequest && readExactly(*port, header, 10)) {
        std::uint32_t length = 0;
        for (int i = 6; i < 10; ++i)
            length = (length << 8) | static_cast<std::uint8_t>(header[static_cast<std::size_t>(i)]);
        ok = length <= kMaxReply && readExactly(*port, body, length);
    }
    port->releasePort();
    if (!ok)
        body.clear();
    return ok;
}

} // namespace QVR::DeviceIO
