// The real backend's list of attached printer-class devices.
#include "plat/usb_ports.h"

#include <libusb.h>

#include <cstdio>

namespace plat {
namespace {

constexpr std::uint8_t kPrinterClass = 7;

// Whether the device's active configuration has a printer interface.
bool hasPrinterInterface(libusb_device* dev)
{
    libusb_config_descriptor* cfg = nullptr;
    if (libusb_get_active_config_descriptor(dev, &cfg) != LIBUSB_SUCCESS)
        return false;
    bool found = false;
    for (int i = 0; i < cfg->bNumInterfaces && !found; ++i)
        for (int a = 0; a < cfg->interface[i].num_altsetting && !found; ++a)
            found = cfg->interface[i].altsetting[a].bInterfaceClass == kPrinterClass;
    libusb_free_config_descriptor(cfg);
    return found;
}

// One string descriptor of an open device as text; empty for index 0 or a failed read.
std::string stringOf(libusb_device_handle* h, std::uint8_t index)
{
    if (!h || index == 0)
        return {};
    unsigned char text[256] = {};
    int n = libusb_get_string_descriptor_ascii(h, index, text, sizeof text - 1);
    return n > 0 ? std::string(reinterpret_cast<char*>(text), static_cast<std::size_t>(n)) : std::string();
}

// The serial number, product and manufacturer strings; empty ones when the device cannot be opened.
void stringsOf(libusb_device* dev, const libusb_device_descriptor& desc, UsbPrinterPort& port)
{
    if (desc.iSerialNumber == 0 && desc.iProduct == 0 && desc.iManufacturer == 0)
        return;
    libusb_device_handle* h = nullptr;
    if (libusb_open(dev, &h) != LIBUSB_SUCCESS)
        return;
    port.serial = stringOf(h, desc.iSerialNumber);
    port.product = stringOf(h, desc.iProduct);
    port.manufacturer = stringOf(h, desc.iManufacturer);
    libusb_close(h);
}

} // namespace

// Every attached device with a printer interface.
std::vector<UsbPrinterPort> listLibusbPrinters()
{
    std::vector<UsbPrinterPort> found;
    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) != LIBUSB_SUCCESS)
        return found;
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(ctx, &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(list[i], &desc) != LIBUSB_SUCCESS || !hasPrinterInterface(list[i]))
            continue;
        UsbPrinterPort port;
        port.vendorId = desc.idVendor;
        port.productId = desc.idProduct;
        stringsOf(list[i], desc, port);
        char path[32];
        std::snprintf(path, sizeof path, "libusb:%u:%u", libusb_get_bus_number(list[i]),
                      libusb_get_device_address(list[i]));
        port.path = path;
        found.push_back(port);
    }
    if (count >= 0)
        libusb_free_device_list(list, 1);
    libusb_exit(ctx);
    return found;
}

} // namespace plat
