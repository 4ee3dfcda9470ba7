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

namespace detail {
namespace {

// Notes that the device set changed.
int LIBUSB_CALL onHotplug(libusb_context*, libusb_device*, libusb_hotplug_event, void* changed)
{
    *static_cast<bool*>(changed) = true;
    return 0;
}

} // namespace

// Events of every device, handled half a second at a time; a change is looked at after the events
// (the callback itself may not talk to devices).
bool watchLibusbHotplug(const std::function<bool()>& stop, const std::function<void()>& changed)
{
    if (!libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG))
        return false;
    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) != LIBUSB_SUCCESS)
        return false;
    bool pending = false;
    libusb_hotplug_callback_handle handle = 0;
    const int events = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
    if (libusb_hotplug_register_callback(ctx, static_cast<libusb_hotplug_event>(events),
                                         static_cast<libusb_hotplug_flag>(0), LIBUSB_HOTPLUG_MATCH_ANY,
                                         LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, onHotplug,
                                         &pending, &handle) != LIBUSB_SUCCESS) {
        libusb_exit(ctx);
        return false;
    }
    while (!stop()) {
        timeval half{0, 500000};
        libusb_handle_events_timeout_completed(ctx, &half, nullptr);
        if (pending) {
            pending = false;
            changed();
        }
    }
    libusb_hotplug_deregister_callback(ctx, handle);
    libusb_exit(ctx);
    return true;
}

} // namespace detail

} // namespace plat
