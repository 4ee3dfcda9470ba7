// The device-manager library: one USB printer-class device per process, opened by vendor and
// product id (or, with both ids 0, by the model its IEEE 1284 identification names), bulk reads and
// writes, the control codes its callers use, and the port lock that keeps users of the device apart,
// also across processes.
#include "plat/named.h"
#include "plat/text.h"
#include "plat/types.h"
#include "plat/usb.h"
#include "plat/usb_ports.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Control codes answered here.
constexpr DWORD kIoctlDeviceIdLength = 0x160010; // 4-byte length of the identification text
constexpr DWORD kIoctlDeviceId = 0x16000C;       // the identification text
constexpr DWORD kIoctlDeviceIdAlt = 0x220034;    // the same, under the other codes callers try
constexpr DWORD kIoctlDeviceIdAlt2 = 0x232420;
constexpr DWORD kIoctlVendorGet = 0x22003C; // a 3-byte vendor read request
constexpr DWORD kIoctlSoftReset = 0x182014; // reset of the device's channel: nothing to do here
// The open mode the callers pass.
constexpr DWORD kModeUsb = 4;
// The longest identification text a device can send (its length field is 16 bits).
constexpr std::size_t kMaxDeviceId = 0xFFFF;
// How long an acquisition waits for another user of the port.
constexpr DWORD kAcquireWaitMs = 10000;

struct State {
    std::mutex lock; // guards the device and the time-out; the port lock is opened once under it
    std::unique_ptr<plat::UsbDevice> usb;
    DWORD timeoutMs = 0;
    plat::NamedMutex port;
};

// The library's one device and its port lock.
State& state()
{
    static State s;
    return s;
}

// The name of the port lock of a port number, shared by every user of the machine.
std::wstring portLockName(DWORD port)
{
    return L"Global\\orveldevm.port." + std::to_wstring(port);
}

// Sends the identification text, or up to `outLen` bytes of it.
BOOL copyDeviceId(State& s, void* out, DWORD outLen, DWORD* returned)
{
    std::string id;
    if (s.usb->deviceId(id) != plat::UsbStatus::Ok || id.empty())
        return FALSE;
    if (id.size() > kMaxDeviceId)
        id.resize(kMaxDeviceId);
    DWORD n = static_cast<DWORD>(std::min<std::size_t>(id.size(), outLen));
    if (n)
        std::memcpy(out, id.data(), n);
    if (returned)
        *returned = n;
    return TRUE;
}

// The model an IEEE 1284 identification names: its "MDL" (or "MODEL") field, keys in any case.
std::string modelOf(const std::string& deviceId)
{
    std::size_t start = 0;
    while (start < deviceId.size()) {
        std::size_t end = deviceId.find(';', start);
        if (end == std::string::npos)
            end = deviceId.size();
        const std::string field = deviceId.substr(start, end - start);
        const std::size_t colon = field.find(':');
        if (colon != std::string::npos) {
            std::string key = plat::toUpperAscii(field.substr(0, colon));
            key.erase(0, key.find_first_not_of(' '));
            key.erase(key.find_last_not_of(' ') + 1);
            if (key == "MDL" || key == "MODEL")
                return field.substr(colon + 1);
        }
        start = end + 1;
    }
    return {};
}

// The first attached printer whose identification names the model, opened; null when none does.
std::unique_ptr<plat::UsbDevice> openByModel(const char* model)
{
    if (!model || !*model)
        return nullptr;
    for (const plat::UsbPrinterPort& port : plat::listUsbPrinterPorts()) {
        auto usb = plat::openUsbPrinterPort(port);
        std::string id;
        if (usb && usb->deviceId(id) == plat::UsbStatus::Ok && modelOf(id) == model)
            return usb;
    }
    return nullptr;
}

} // namespace

extern "C" {

// Whether a printer of the model is attached; the other arguments are not needed here.
BOOL DeviceCheck(const char* model, DWORD, DWORD, DWORD)
{
    return openByModel(model) ? TRUE : FALSE;
}

// Opens the first device with these ids, or with both ids 0 (and mode 0 or USB) the first whose
// identification names the model; the kind is not needed here.
BOOL DeviceOpen(DWORD kind, DWORD mode, WORD vendorId, WORD productId, const char* model)
{
    const bool byModel = vendorId == 0 && productId == 0;
    if (mode != kModeUsb && !(byModel && mode == 0))
        return FALSE;
    State& s = state();
    std::lock_guard<std::mutex> l(s.lock);
    if (s.usb && s.usb->isOpen())
        return TRUE;
    // Reads and writes take the library's time-out when one is set.
    auto withTimeouts = [&s](plat::UsbDevice& usb) {
        plat::UsbTimeouts t = usb.timeouts();
        if (s.timeoutMs)
            t.readMs = t.writeMs = s.timeoutMs;
        usb.setTimeouts(t);
    };
    std::unique_ptr<plat::UsbDevice> usb;
    if (byModel) {
        usb = openByModel(model);
        if (usb)
            withTimeouts(*usb);
    } else {
        usb = plat::makeUsbDevice();
        if (usb) {
            withTimeouts(*usb);
            if (usb->open(vendorId, productId) != plat::UsbStatus::Ok)
                usb.reset();
        }
    }
    if (!usb)
        return FALSE;
    s.usb = std::move(usb);
    return TRUE;
}

// Closes the device; closing when none is open succeeds.
BOOL DeviceClose(DWORD mode)
{
    State& s = state();
    std::lock_guard<std::mutex> l(s.lock);
    if (s.usb)
        s.usb->close();
    s.usb.reset();
    return TRUE;
}

// One bulk read of at most `length` bytes.
BOOL DeviceRead(void* buffer, DWORD length, DWORD* count)
{
    if (count)
        *count = 0;
    if (length && !buffer)
        return FALSE;
    State& s = state();
    std::lock_guard<std::mutex> l(s.lock);
    if (!s.usb)
        return FALSE;
    std::size_t got = 0;
    plat::UsbStatus st = s.usb->read(buffer, length, got, s.timeoutMs);
    if (count)
        *count = static_cast<DWORD>(got);
    return st == plat::UsbStatus::Ok || (st == plat::UsbStatus::Timeout && got) ? TRUE : FALSE;
}

// Writes the whole buffer.
BOOL DeviceWrite(const void* buffer, DWORD length, DWORD* count)
{
    if (count)
        *count = 0;
    if (length && !buffer)
        return FALSE;
    State& s = state();
    std::lock_guard<std::mutex> l(s.lock);
    if (!s.usb)
        return FALSE;
    std::size_t done = 0;
    plat::UsbStatus st = plat::UsbStatus::Ok;
    while (done < length && st == plat::UsbStatus::Ok) {
        std::size_t n = 0;
        st = s.usb->write(static_cast<const char*>(buffer) + done, length - done, n, s.timeoutMs);
        if (st == plat::UsbStatus::Ok && n == 0)
            st = plat::UsbStatus::Timeout;
        done += n;
    }
    if (count)
        *count = static_cast<DWORD>(done);
    return st == plat::UsbStatus::Ok ? TRUE : FALSE;
}

// Sets the time-out of every later read and write (0: the device's default).
BOOL SetDeviceTimeout(DWORD ms)
{
    State& s = state();
    std::lock_guard<std::mutex> l(s.lock);
    s.timeoutMs = ms;
    return TRUE;
}

// Takes the port lock, waiting a while for another user to give it back.
BOOL PortAcquire(DWORD port)
{
    State& s = state();
    {
        std::lock_guard<std::mutex> l(s.lock);
        if (!s.port.isOpen() && s.port.create(portLockName(port)) != ERROR_SUCCESS)
            return FALSE;
    }
    // The wait runs outside the library's lock so that another thread can give the port back.
    plat::MutexWait w = s.port.wait(kAcquireWaitMs);
    return w == plat::MutexWait::acquired || w == plat::MutexWait::abandoned ? TRUE : FALSE;
}

// Gives the port lock back; false when the calling thread does not hold it.
BOOL PortRelease(DWORD port)
{
    State& s = state();
    {
        std::lock_guard<std::mutex> l(s.lock);
        if (!s.port.isOpen())
            return FALSE;
    }
    return s.port.release() ? TRUE : FALSE;
}

// The control requests the callers send: the identification text and its length, vendor reads.
BOOL GetDeviceIoControl(DWORD code, const void* in, DWORD inLen, void* out, DWORD outLen, DWORD* returned)
{
    if (returned)
        *returned = 0;
    if ((inLen && !in) || (outLen && !out))
        return FALSE;
    State& s = state();
    std::lock_guard<std::mutex> l(s.lock);
    if (!s.usb)
        return FALSE;
    switch (code) {
    case kIoctlDeviceIdLength: {
        std::string id;
        if (outLen < 4 || s.usb->deviceId(id) != plat::UsbStatus::Ok)
            return FALSE;
        DWORD n = static_cast<DWORD>(std::min(id.size(), kMaxDeviceId));
        std::memcpy(out, &n, 4);
        if (returned)
            *returned = 4;
        return TRUE;
    }
    case kIoctlDeviceId:
    case kIoctlDeviceIdAlt:
    case kIoctlDeviceIdAlt2:
        return copyDeviceId(s, out, outLen, returned);
    case kIoctlVendorGet: {
        if (inLen < 3)
            return FALSE;
        const auto* b = static_cast<const unsigned char*>(in);
        std::size_t got = 0;
        if (s.usb->vendorRequest({b[0], b[1], b[2]}, out, outLen, got) != plat::UsbStatus::Ok)
            return FALSE;
        if (returned)
            *returned = static_cast<DWORD>(got);
        return TRUE;
    }
    case kIoctlSoftReset:
        return TRUE;
    default:
        return FALSE;
    }
}

} // extern "C"
