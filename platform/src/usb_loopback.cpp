// The loopback USB backend: a simulated device answers over a Unix socket.
#include "plat/usb.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace plat {
namespace {

// Appends a 32-bit big-endian number.
void putU32(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// Reads a 32-bit big-endian number.
std::uint32_t getU32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

class LoopbackUsbDevice final : public UsbDevice {
public:
    // One socket path, or several joined by ";": the first device that takes the ids is opened.
    explicit LoopbackUsbDevice(const std::string& paths) : paths_(splitLoopbackPaths(paths)) {}
    ~LoopbackUsbDevice() override { close(); }

    // Opens the first simulated device that takes these ids.
    UsbStatus open(std::uint16_t vendorId, std::uint16_t productId) override
    {
        if (fd_ >= 0)
            return UsbStatus::Ok;
        UsbStatus st = UsbStatus::NoDevice;
        for (const std::string& path : paths_) {
            st = openAt(path, vendorId, productId);
            if (st == UsbStatus::Ok)
                break;
        }
        return st;
    }

    // Asks the device on the one socket path for its ids and strings, without opening it.
    UsbStatus describe(UsbDescription& description)
    {
        if (paths_.size() != 1 || !connectTo(paths_[0]))
            return UsbStatus::NoDevice;
        std::string reply;
        UsbStatus st = exchange(usbwire::Describe, {}, reply);
        drop();
        if (st != UsbStatus::Ok)
            return st;
        if (reply.size() < 4)
            return UsbStatus::Failed;
        description = {};
        description.vendorId =
            static_cast<std::uint16_t>((std::uint8_t(reply[0]) << 8) | std::uint8_t(reply[1]));
        description.productId =
            static_cast<std::uint16_t>((std::uint8_t(reply[2]) << 8) | std::uint8_t(reply[3]));
        std::string* strings[] = {&description.serial, &description.product, &description.manufacturer};
        std::size_t at = 4;
        for (std::string* s : strings) {
            if (at > reply.size())
                break;
            std::size_t end = std::min(reply.find('\0', at), reply.size());
            s->assign(reply, at, end - at);
            at = end + 1;
        }
        return UsbStatus::Ok;
    }

private:
    // Connects to one socket path; false when nothing listens there.
    bool connectTo(const std::string& path)
    {
        sockaddr_un addr{};
        if (path.empty() || path.size() >= sizeof addr.sun_path)
            return false;
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.data(), path.size());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return false;
        }
        fd_ = fd;
        return true;
    }

    // Connects to the simulated device on one path and asks it to open with these ids.
    UsbStatus openAt(const std::string& path, std::uint16_t vendorId, std::uint16_t productId)
    {
        if (!connectTo(path))
            return UsbStatus::NoDevice;
        std::string payload;
        payload.push_back(static_cast<char>(vendorId >> 8));
        payload.push_back(static_cast<char>(vendorId));
        payload.push_back(static_cast<char>(productId >> 8));
        payload.push_back(static_cast<char>(productId));
        std::string reply;
        UsbStatus st = exchange(usbwire::Open, payload, reply);
        if (st != UsbStatus::Ok)
            drop();
        else
            sendTimeouts();
        return st;
    }

public:
    // Tells the device the handle is closed and drops the connection.
    void close() override
    {
        if (fd_ < 0)
            return;
        std::string reply;
        exchange(usbwire::Close, {}, reply);
        drop();
    }

    bool isOpen() const override { return fd_ >= 0; }

    // Sends bytes to the device's bulk OUT side.
    UsbStatus write(const void* data, std::size_t length, std::size_t& written,
                    std::uint32_t timeoutMs) override
    {
        written = 0;
        if (fd_ < 0)
            return UsbStatus::NotOpen;
        if ((length && !data) || length > usbwire::kMaxPayload - 4)
            return UsbStatus::BadInput;
        std::string payload;
        putU32(payload, timeoutMs ? timeoutMs : timeouts_.writeMs);
        payload.append(static_cast<const char*>(data), length);
        std::string reply;
        UsbStatus st = exchange(usbwire::Write, payload, reply);
        if (st == UsbStatus::Ok)
            written = length;
        else if (st == UsbStatus::Timeout && reply.size() == 4)
            written =
                std::min<std::size_t>(length, getU32(reinterpret_cast<const unsigned char*>(reply.data())));
        return st;
    }

    // Reads what the device has queued on its bulk IN side, up to `length` bytes.
    UsbStatus read(void* data, std::size_t length, std::size_t& got, std::uint32_t timeoutMs) override
    {
        got = 0;
        if (fd_ < 0)
            return UsbStatus::NotOpen;
        if ((length && !data) || length > usbwire::kMaxPayload)
            return UsbStatus::BadInput;
        std::string payload;
        putU32(payload, timeoutMs ? timeoutMs : timeouts_.readMs);
        putU32(payload, static_cast<std::uint32_t>(length));
        std::string reply;
        UsbStatus st = exchange(usbwire::Read, payload, reply);
        std::size_t n = std::min(reply.size(), length);
        if (n)
            std::memcpy(data, reply.data(), n);
        got = n;
        return st;
    }

    // Asks the device for its 1284 identification text.
    UsbStatus deviceId(std::string& id) override
    {
        if (fd_ < 0)
            return UsbStatus::NotOpen;
        std::string reply;
        UsbStatus st = exchange(usbwire::DeviceId, {}, reply);
        if (st == UsbStatus::Ok)
            id = reply;
        return st;
    }

    // Sends a 3-byte vendor request and takes up to `length` reply bytes.
    UsbStatus vendorRequest(const UsbVendorRequest& request, void* reply, std::size_t length,
                            std::size_t& got) override
    {
        got = 0;
        if (fd_ < 0)
            return UsbStatus::NotOpen;
        if ((length && !reply) || length > 0xFFFF)
            return UsbStatus::BadInput;
        std::string payload;
        payload.push_back(static_cast<char>(request.code));
        payload.push_back(static_cast<char>(request.valueHigh));
        payload.push_back(static_cast<char>(request.valueLow));
        putU32(payload, static_cast<std::uint32_t>(length));
        std::string answer;
        UsbStatus st = exchange(usbwire::Vendor, payload, answer);
        std::size_t n = std::min(answer.size(), length);
        if (n)
            std::memcpy(reply, answer.data(), n);
        got = n;
        return st;
    }

    // Keeps the profile and tells the device (which records it).
    void setTimeouts(const UsbTimeouts& timeouts) override
    {
        timeouts_ = timeouts;
        if (fd_ >= 0)
            sendTimeouts();
    }

    UsbTimeouts timeouts() const override { return timeouts_; }

private:
    // Sends the profile in force to the device.
    void sendTimeouts()
    {
        std::string payload;
        putU32(payload, timeouts_.wholeMs);
        putU32(payload, timeouts_.writeMs);
        putU32(payload, timeouts_.readMs);
        putU32(payload, timeouts_.betweenWriteAndReadMs);
        putU32(payload, static_cast<std::uint32_t>(timeouts_.retries));
        std::string reply;
        exchange(usbwire::Timeouts, payload, reply);
    }

    // Forgets the connection.
    void drop()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    // Sends all bytes; false when the connection broke.
    bool sendAll(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Receives exactly `n` bytes within the time limit; false on a broken or silent connection.
    bool recvAll(unsigned char* p, std::size_t n)
    {
        std::size_t done = 0;
        while (done < n) {
            pollfd pfd{fd_, POLLIN, 0};
            int r = ::poll(&pfd, 1, kReplyWaitMs);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            ssize_t got = ::recv(fd_, p + done, n - done, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

    // One request and its reply; a broken connection reads as a device gone.
    UsbStatus exchange(usbwire::Op op, const std::string& payload, std::string& reply)
    {
        reply.clear();
        std::string msg;
        msg.push_back(static_cast<char>(op));
        putU32(msg, static_cast<std::uint32_t>(payload.size()));
        msg += payload;
        unsigned char head[5];
        if (!sendAll(msg) || !recvAll(head, sizeof head)) {
            drop();
            return UsbStatus::NoDevice;
        }
        std::uint32_t len = getU32(head + 1);
        if (len > usbwire::kMaxPayload || head[0] > static_cast<unsigned char>(UsbStatus::BadInput)) {
            drop();
            return UsbStatus::Failed;
        }
        reply.resize(len);
        if (len && !recvAll(reinterpret_cast<unsigned char*>(reply.data()), len)) {
            reply.clear();
            drop();
            return UsbStatus::NoDevice;
        }
        return static_cast<UsbStatus>(head[0]);
    }

    // How long the device may take to answer one message.
    static constexpr int kReplyWaitMs = 10000;

    std::vector<std::string> paths_;
    int fd_ = -1;
    UsbTimeouts timeouts_;
};

} // namespace

// The parts between the ";".
std::vector<std::string> splitLoopbackPaths(const std::string& list)
{
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            paths.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

// The loopback backend for the device on `socketPath` (or the first of several joined by ";").
std::unique_ptr<UsbDevice> makeLoopbackUsbDevice(const std::string& socketPath)
{
    return std::make_unique<LoopbackUsbDevice>(socketPath);
}

// The ids and strings of the simulated device on one socket path.
UsbStatus describeLoopbackUsbDevice(const std::string& socketPath, UsbDescription& description)
{
    LoopbackUsbDevice device(socketPath);
    return device.describe(description);
}

} // namespace plat
