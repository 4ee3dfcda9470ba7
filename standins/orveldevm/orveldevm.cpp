// The device-manager library: one USB printer-class device per process, opened by vendor and
// product id (or, with both ids 0, by the model its IEEE 1284 identification names), bulk reads and
// writes, the control codes its callers use, and the port lock that keeps users of the device apart,
// also across processes.
//
// The port lock is one thread's at a time in the process, and across processes an advisory lock on
// the device's own node (a real device's /dev/bus/usb node, a simulated device's lock file beside its
// socket): a file every user who may use the device can open, which no one can make in advance, and
// whose lock ends with its holder. Taken before the device is open, the port waits for that lock
// when the device opens. An open or acquisition that fails because another holds the device sets
// errno to EBUSY, so its caller can say the device is in use; other failures set another errno.
#include "plat/clock.h"
#include "plat/text.h"
#include "plat/types.h"
#include "plat/usb.h"
#include "plat/usb_ports.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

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

// The port lock of the process: its holding thread (and how often it took it), and the advisory
// lock on the device's node while one is held.
struct Port {
    std::mutex lock;
    std::condition_variable freed;
    std::thread::id owner;
    int depth = 0;
    int nodeFd = -1;       // holds the advisory lock
    std::string nodePath;  // the file it is on
};

struct State {
    std::mutex lock; // guards the device, its node and the time-out
    std::unique_ptr<plat::UsbDevice> usb;
    std::string node; // the file the device's lock is taken on; empty when unknown
    DWORD timeoutMs = 0;
    Port port;
};

// The library's one device and its port lock.
State& state()
{
    static State s;
    return s;
}

// The file a device's lock is taken on, from the path its port list gives it.
std::string nodeOf(const std::string& portPath)
{
    constexpr const char kLoopback[] = "loopback:";
    if (portPath.rfind(kLoopback, 0) == 0)
        return portPath.substr(sizeof kLoopback - 1) + ".lock";
    unsigned bus = 0, address = 0;
    if (std::sscanf(portPath.c_str(), "libusb:%u:%u", &bus, &address) == 2) {
        char node[64];
        std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", bus, address);
        return node;
    }
    return {};
}

// Takes the advisory lock on the device's node for the port's holder, waiting for another user of
// the device at most `waitMs`; true when it is held (or already was). `busy` tells that another
// still held it. Called with the port's lock.
bool lockNode(Port& port, const std::string& node, DWORD waitMs, bool* busy = nullptr)
{
    if (node.empty())
        return true; // a device whose node is not known is kept apart by its open alone
    if (port.nodeFd >= 0 && port.nodePath == node)
        return true;
    // Opened for writing, as only a user who may use the device can.
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0)
        return false;
    const bool locked = plat::waitInSlices(waitMs, [fd](std::uint32_t ms) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true; // no lock can be had on it: the wait is over
        if (ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return false;
    });
    if (!locked || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (busy)
            *busy = errno == EWOULDBLOCK;
        ::close(fd);
        return false;
    }
    if (port.nodeFd >= 0)
        ::close(port.nodeFd);
    port.nodeFd = fd;
    port.nodePath = node;
    return true;
}

// Gives the node's lock back.
void unlockNode(Port& port)
{
    if (port.nodeFd >= 0)
        ::close(port.nodeFd);
    port.nodeFd = -1;
    port.nodePath.clear();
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

// The node of the device an open by these ids takes: the first simulated device given that takes
// them, or the first real printer-class device with them; empty when none is known.
std::string nodeOfIds(WORD vendorId, WORD productId)
{
    const char* backend = std::getenv("QVR_USB_BACKEND");
    constexpr const char kLoopback[] = "loopback:";
    if (backend && std::strncmp(backend, kLoopback, sizeof kLoopback - 1) == 0) {
        for (const std::string& path : plat::splitLoopbackPaths(backend + sizeof kLoopback - 1)) {
            plat::UsbDescription d;
            if (plat::describeLoopbackUsbDevice(path, d) == plat::UsbStatus::Ok && d.vendorId == vendorId &&
                d.productId == productId)
                return path + ".lock";
        }
        return {};
    }
    for (const plat::UsbPrinterPort& port : plat::listLibusbPrinters())
        if (port.vendorId == vendorId && port.productId == productId)
            return nodeOf(port.path);
    return {};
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
    // A port taken before the open waits for the device's other users before the device is opened,
    // so that no session of theirs is disturbed.
    std::lock_guard<std::mutex> p(s.port.lock);
    bool busy = false;
    auto mayOpen = [&s, &busy](const std::string& node) {
        bool held = false;
        if (s.port.depth == 0 || lockNode(s.port, node, kAcquireWaitMs, &held))
            return true;
        busy = busy || held;
        return false;
    };
    std::unique_ptr<plat::UsbDevice> usb;
    std::string node;
    if (byModel) {
        if (!model || !*model)
            return FALSE;
        for (const plat::UsbPrinterPort& port : plat::listUsbPrinterPorts()) {
            node = nodeOf(port.path);
            const bool wasHeld = s.port.nodeFd >= 0 && s.port.nodePath == node;
            if (!mayOpen(node))
                continue;
            usb = plat::openUsbPrinterPort(port);
            std::string id;
            if (usb && usb->deviceId(id) == plat::UsbStatus::Ok && modelOf(id) == model)
                break;
            usb.reset();
            if (!wasHeld && s.port.nodePath == node)
                unlockNode(s.port);
        }
        if (usb)
            withTimeouts(*usb);
    } else {
        node = nodeOfIds(vendorId, productId);
        usb = plat::makeUsbDevice();
        if (usb && mayOpen(node)) {
            withTimeouts(*usb);
            const plat::UsbStatus opened = usb->open(vendorId, productId);
            busy = busy || opened == plat::UsbStatus::Busy;
            if (opened != plat::UsbStatus::Ok)
                usb.reset();
        } else {
            usb.reset();
        }
    }
    if (!usb) {
        errno = busy ? EBUSY : ENODEV;
        return FALSE;
    }
    s.usb = std::move(usb);
    s.node = node;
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
    s.node.clear();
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

// Takes the port lock, waiting a while for another thread or user to give it back: the device's
// node is locked now when the device is open, else when it opens. The holding thread may take it
// again; each take is given back once.
BOOL PortAcquire(DWORD)
{
    State& s = state();
    const std::thread::id me = std::this_thread::get_id();
    {
        std::unique_lock<std::mutex> p(s.port.lock);
        const bool mine = plat::waitInSlices(kAcquireWaitMs, [&](std::uint32_t ms) {
            if (s.port.depth == 0 || s.port.owner == me)
                return true;
            if (ms)
                s.port.freed.wait_for(p, std::chrono::milliseconds(ms));
            return s.port.depth == 0 || s.port.owner == me;
        });
        if (!mine) {
            errno = EBUSY; // another thread of this program keeps it
            return FALSE;
        }
        s.port.owner = me;
        if (++s.port.depth > 1)
            return TRUE;
    }
    // The first take locks the open device's node now; a device not open yet locks it as it opens.
    std::string node;
    bool open = false;
    {
        std::lock_guard<std::mutex> l(s.lock);
        open = s.usb && s.usb->isOpen();
        node = s.node;
    }
    std::lock_guard<std::mutex> p(s.port.lock);
    bool held = false;
    if (open && !lockNode(s.port, node, kAcquireWaitMs, &held)) {
        s.port.depth = 0;
        s.port.owner = {};
        s.port.freed.notify_all();
        errno = held ? EBUSY : ENODEV;
        return FALSE;
    }
    return TRUE;
}

// Gives the port lock back; false when the calling thread does not hold it.
BOOL PortRelease(DWORD)
{
    State& s = state();
    std::lock_guard<std::mutex> p(s.port.lock);
    if (s.port.depth == 0 || s.port.owner != std::this_thread::get_id())
        return FALSE;
    if (--s.port.depth == 0) {
        unlockNode(s.port);
        s.port.owner = {};
        s.port.freed.notify_all();
    }
    return TRUE;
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
