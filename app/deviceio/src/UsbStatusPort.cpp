#include "deviceio/UsbStatusPort.h"

// Opens the first attached printer-class device with the record's ids; the record's port name is
// kept as the port's name.
std::int32_t UsbStatusPort::Open(const DeviceData& device)
{
    if (handle_)
        Close();
    auto usb = plat::makeUsbDevice();
    if (!usb)
        return kNoInterface;
    plat::UsbStatus st = usb->open(device.vendorid, device.productid);
    if (st == plat::UsbStatus::NoDevice)
        return kNoInterface;
    if (st != plat::UsbStatus::Ok)
        return kNoHandle;
    handle_ = std::move(usb);
    name_ = device.portname;
    return kOk;
}

// Sends the 3-byte vendor request and takes the reply.
std::int32_t UsbStatusPort::GetCommand(const void* request, std::uint32_t requestLength, void* reply,
                                       std::uint32_t replyLength, std::uint32_t* returned)
{
    if (returned)
        *returned = 0;
    if (!handle_)
        return kNoHandle;
    if (!request || requestLength < 3 || (replyLength && !reply))
        return kCallFailed;
    const auto* b = static_cast<const std::uint8_t*>(request);
    std::size_t got = 0;
    if (handle_->vendorRequest({b[0], b[1], b[2]}, reply, replyLength, got) != plat::UsbStatus::Ok)
        return kCallFailed;
    if (returned)
        *returned = static_cast<std::uint32_t>(got);
    return kOk;
}

// Closes the handle; closing a port that holds none does nothing.
std::int32_t UsbStatusPort::Close()
{
    if (!handle_)
        return kNoHandle;
    handle_->close();
    handle_.reset();
    return kOk;
}
