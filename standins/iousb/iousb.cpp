// A port over the suite's USB layer: the device the data source names by its vendor and product
// ids, one bulk transfer per write or read.
#include "plat/usb.h"
#include "twainio/DevicePort.h"

#include <memory>
#include <new>

namespace {

class UsbPort final : public DevicePort {
public:
    ~UsbPort() override { close(); }

    // Opens the first printer-class device with the configuration's ids.
    bool open(IOConfig* config) override
    {
        close();
        if (!config)
            return false;
        m_usb = plat::makeUsbDevice();
        if (!m_usb)
            return false;
        const auto vendorId = static_cast<std::uint16_t>(config->GetVendorID());
        const auto productId = static_cast<std::uint16_t>(config->GetProductID());
        if (m_usb->open(vendorId, productId) != plat::UsbStatus::Ok) {
            m_usb.reset();
            return false;
        }
        return true;
    }

    // One bulk OUT transfer.
    bool write(const void* data, unsigned long size, unsigned long* written, unsigned long timeoutMs) override
    {
        if (written)
            *written = 0;
        if (!m_usb || !written)
            return false;
        std::size_t n = 0;
        const plat::UsbStatus status = m_usb->write(data, size, n, static_cast<std::uint32_t>(timeoutMs));
        *written = static_cast<unsigned long>(n);
        return status == plat::UsbStatus::Ok;
    }

    // One bulk IN transfer.
    bool read(void* buffer, unsigned long size, unsigned long* got, unsigned long timeoutMs) override
    {
        if (got)
            *got = 0;
        if (!m_usb || !got)
            return false;
        std::size_t n = 0;
        const plat::UsbStatus status = m_usb->read(buffer, size, n, static_cast<std::uint32_t>(timeoutMs));
        *got = static_cast<unsigned long>(n);
        return status == plat::UsbStatus::Ok && n > 0;
    }

    // Not supported.
    bool executeEP0(unsigned, unsigned, unsigned, unsigned, unsigned, unsigned, unsigned, unsigned) override
    {
        return false;
    }

    // Lets the device go.
    bool close() override
    {
        if (m_usb)
            m_usb->close();
        m_usb.reset();
        return true;
    }

private:
    std::unique_ptr<plat::UsbDevice> m_usb;
};

} // namespace

// A new USB port with no device open.
TWAINIO_PORT_EXPORT DevicePort* CreateDevicePort()
{
    return new (std::nothrow) UsbPort;
}
