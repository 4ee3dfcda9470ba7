// Attached printer-class USB devices and the port numbers kept for them.
#include "plat/usb_ports.h"

#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace plat {
namespace {

// Where the numbers are kept: one subkey per device.
constexpr const wchar_t* kPortsKey = L"SOFTWARE\\QVR\\UsbPrinterPorts";
constexpr const wchar_t* kNumberValue = L"Port Number";
constexpr const wchar_t* kSerialValue = L"Serial Number";
constexpr const char kLoopback[] = "loopback:";

// The device's subkey name: both ids in hexadecimal and the serial number without backslashes.
std::wstring deviceKey(std::uint16_t vendorId, std::uint16_t productId, const std::string& serial)
{
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04X_%04X_", vendorId, productId);
    std::string name = ids + serial;
    std::replace(name.begin(), name.end(), '\\', '_');
    return fromUtf8(name);
}

// The loopback socket paths the environment names; empty when the real backend is in use.
std::vector<std::string> loopbackPaths()
{
    const char* backend = std::getenv("QVR_USB_BACKEND");
    if (!backend || std::strncmp(backend, kLoopback, sizeof kLoopback - 1) != 0)
        return {};
    return splitLoopbackPaths(backend + sizeof kLoopback - 1);
}

} // namespace

// "USB" and the number in at least three digits.
std::wstring usbPortName(std::uint32_t number)
{
    wchar_t name[16];
    std::swprintf(name, 16, L"USB%03u", number);
    return name;
}

namespace {

// The hives the numbers are kept in, in the order they are looked at: the machine's, where the
// installed tree's set-up or root numbers a device for every user, then the user's own, where a user
// who may not write the machine's numbers a device it sees.
const HKEY kPortHives[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};

// The number kept for the device's subkey in the hive; 0 when it has none.
std::uint32_t keptNumber(HKEY hive, const std::wstring& name)
{
    RegKey device;
    if (device.open(hive, std::wstring(kPortsKey) + L"\\" + name) != ERROR_SUCCESS)
        return 0;
    return device.getDword(kNumberValue).value_or(0);
}

// The highest number kept in the hive; 0 when it keeps none.
std::uint32_t highestNumber(HKEY hive)
{
    RegKey ports;
    if (ports.open(hive, kPortsKey) != ERROR_SUCCESS)
        return 0;
    std::uint32_t highest = 0;
    for (const std::wstring& sub : ports.subKeyNames()) {
        RegKey other;
        if (other.open(ports.handle(), sub) == ERROR_SUCCESS)
            highest = std::max<std::uint32_t>(highest, other.getDword(kNumberValue).value_or(0));
    }
    return highest;
}

} // namespace

// The kept number, or the next one above every kept number, kept where this user may write.
std::uint32_t usbPortNumberFor(std::uint16_t vendorId, std::uint16_t productId, const std::string& serial)
{
    const std::wstring name = deviceKey(vendorId, productId, serial);
    std::uint32_t highest = 0;
    for (HKEY hive : kPortHives) {
        if (const std::uint32_t kept = keptNumber(hive, name); kept > 0)
            return kept;
        highest = std::max(highest, highestNumber(hive));
    }
    for (HKEY hive : kPortHives) {
        RegKey ports, device;
        if (ports.create(hive, kPortsKey) == ERROR_SUCCESS &&
            device.create(ports.handle(), name) == ERROR_SUCCESS &&
            device.setDword(kNumberValue, highest + 1) == ERROR_SUCCESS &&
            device.setString(kSerialValue, fromUtf8(serial)) == ERROR_SUCCESS)
            return highest + 1;
    }
    trace(L"usbPortNumberFor: no hive keeps a number for the device " + name);
    return 0;
}

// The first kept device with the serial number, the machine's numbers first.
std::wstring usbPortNameForSerial(const std::string& serial)
{
    if (serial.empty())
        return {};
    const std::wstring wanted = fromUtf8(serial);
    for (HKEY hive : kPortHives) {
        RegKey ports;
        if (ports.open(hive, kPortsKey) != ERROR_SUCCESS)
            continue;
        for (const std::wstring& sub : ports.subKeyNames()) {
            RegKey device;
            if (device.open(ports.handle(), sub) != ERROR_SUCCESS)
                continue;
            if (device.getString(kSerialValue).value_or(L"") == wanted)
                if (std::optional<DWORD> n = device.getDword(kNumberValue); n && *n > 0)
                    return usbPortName(*n);
        }
    }
    return {};
}

// Every simulated device given, or every real printer-class device, numbered.
std::vector<UsbPrinterPort> listUsbPrinterPorts()
{
    std::vector<UsbPrinterPort> found;
    const char* backend = std::getenv("QVR_USB_BACKEND");
    if (backend && std::strncmp(backend, kLoopback, sizeof kLoopback - 1) == 0) {
        for (const std::string& path : loopbackPaths()) {
            UsbDescription d;
            if (describeLoopbackUsbDevice(path, d) != UsbStatus::Ok)
                continue;
            UsbPrinterPort port;
            port.vendorId = d.vendorId;
            port.productId = d.productId;
            port.serial = d.serial;
            port.product = d.product;
            port.manufacturer = d.manufacturer;
            port.path = kLoopback + path;
            found.push_back(port);
        }
    } else {
        found = listLibusbPrinters();
    }
    for (UsbPrinterPort& port : found) {
        port.portNumber = usbPortNumberFor(port.vendorId, port.productId, port.serial);
        port.portName = usbPortName(port.portNumber);
    }
    std::stable_sort(found.begin(), found.end(), [](const UsbPrinterPort& a, const UsbPrinterPort& b) {
        return a.portNumber < b.portNumber;
    });
    return found;
}

// The loopback device on the port's own socket, or the real device with its ids.
std::unique_ptr<UsbDevice> openUsbPrinterPort(const UsbPrinterPort& port, UsbStatus& status)
{
    std::unique_ptr<UsbDevice> device;
    if (port.path.rfind(kLoopback, 0) == 0)
        device = makeLoopbackUsbDevice(port.path.substr(sizeof kLoopback - 1));
    else
        device = makeLibusbDevice();
    status = device->open(port.vendorId, port.productId);
    if (status != UsbStatus::Ok)
        return nullptr;
    return device;
}

// The same without the status.
std::unique_ptr<UsbDevice> openUsbPrinterPort(const UsbPrinterPort& port)
{
    UsbStatus status = UsbStatus::Ok;
    return openUsbPrinterPort(port, status);
}

struct UsbPrinterWatcher::State {
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
    Callback callback;
    std::vector<UsbPrinterPort> known;

    // Whether two entries stand for one attached device.
    static bool same(const UsbPrinterPort& a, const UsbPrinterPort& b)
    {
        return a.path == b.path && a.portNumber == b.portNumber;
    }

    // Lists the devices again and reports the ones that left, then the ones that came.
    void look()
    {
        std::vector<UsbPrinterPort> now = listUsbPrinterPorts();
        for (const UsbPrinterPort& old : known)
            if (std::none_of(now.begin(), now.end(), [&](const UsbPrinterPort& p) { return same(p, old); }))
                callback(Change::Removal, old);
        for (const UsbPrinterPort& port : now)
            if (std::none_of(known.begin(), known.end(),
                             [&](const UsbPrinterPort& p) { return same(p, port); }))
                callback(Change::Arrival, port);
        known = std::move(now);
    }

    bool stopRequested()
    {
        std::lock_guard<std::mutex> g(lock);
        return stopping;
    }

    // A look a second until stopped.
    void poll()
    {
        std::unique_lock<std::mutex> l(lock);
        while (!stopping) {
            wake.wait_for(l, std::chrono::seconds(1), [this] { return stopping; });
            if (stopping)
                break;
            l.unlock();
            look();
            l.lock();
        }
    }

    void run()
    {
        if (loopbackPaths().empty() &&
            detail::watchLibusbHotplug([this] { return stopRequested(); }, [this] { look(); }))
            return;
        poll();
    }
};

UsbPrinterWatcher::UsbPrinterWatcher() : state_(std::make_unique<State>()) {}

UsbPrinterWatcher::~UsbPrinterWatcher()
{
    stop();
}

// The first list is taken here, on the caller's thread.
bool UsbPrinterWatcher::start(Callback callback)
{
    if (state_->thread.joinable() || !callback)
        return false;
    state_->stopping = false;
    state_->callback = std::move(callback);
    state_->known = listUsbPrinterPorts();
    state_->thread = std::thread([s = state_.get()] { s->run(); });
    return true;
}

void UsbPrinterWatcher::stop()
{
    if (!state_->thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> g(state_->lock);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    state_->thread.join();
}

bool UsbPrinterWatcher::running() const
{
    return state_->thread.joinable();
}

} // namespace plat
