#include "deviceio/UsbPrintPort.h"

#include <cwchar>

// Opens the interface the record's port name finds, or, for a record without a port name, the first
// attached printer with its ids; the record's printer name is kept.
std::int32_t UsbPrintPort::Open(const DeviceData& device)
{
    if (handle_)
        Close();
    std::unique_ptr<plat::UsbDevice> usb;
    if (!device.portname.empty()) {
        std::unique_ptr<InterfaceDetail> detail;
        if (FindInterfacePath(device.portname, detail) != kOk)
            return kNoInterface;
        usb = plat::openUsbPrinterPort(detail->port);
        if (!usb)
            return kNoHandle;
    } else {
        usb = plat::makeUsbDevice();
        if (!usb)
            return kNoInterface;
        plat::UsbStatus st = usb->open(device.vendorid, device.productid);
        if (st == plat::UsbStatus::NoDevice)
            return kNoInterface;
        if (st != plat::UsbStatus::Ok)
            return kNoHandle;
    }
    handle_ = std::move(usb);
    name_ = device.printername;
    return kOk;
}

// Walks the attached printers and formats each port number as "USB%03d"; the first exact match wins.
std::int32_t UsbPrintPort::FindInterfacePath(const std::wstring& portName,
                                             std::unique_ptr<InterfaceDetail>& detail)
{
    for (const plat::UsbPrinterPort& port : plat::listUsbPrinterPorts()) {
        wchar_t name[16] = {};
        std::swprintf(name, 16, L"USB%03u", port.portNumber);
        if (port.portNumber > 0 && portName == name) {
            detail = std::make_unique<InterfaceDetail>(InterfaceDetail{port});
            return kOk;
        }
    }
    return kNoMoreItems;
}

// The status request 02 00 00 with an 8-byte reply.
std::int32_t UsbPrintPort::ReadStatus(std::uint8_t* reply, std::uint32_t length)
{
    const std::uint8_t request[3] = {0x02, 0x00, 0x00};
    std::uint32_t returned = 0;
    return VendorGet(request, 3, reply, length, &returned) == kOk ? kOk : kNoInterface;
}

// Sends the 3-byte vendor request and takes the reply.
std::int32_t UsbPrintPort::VendorGet(const void* request, std::uint32_t requestLength, void* reply,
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
std::int32_t UsbPrintPort::Close()
{
    if (!handle_)
        return kNoHandle;
    handle_->close();
    handle_.reset();
    return kOk;
}
