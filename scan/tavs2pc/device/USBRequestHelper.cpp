// The scan-to-PC documents over USB through the device-manager library.
#include "USBRequestHelper.h"

#include "ProgramFolder.h"
#include "TavS2PCLog.h"

#include <cstdio>
#include <vector>

namespace {

constexpr DWORD kPort = 153;
constexpr DWORD kKind = 2;
constexpr DWORD kModeUsb = 4;

// The 8-byte header of a request: 1B 9A <operation> 01 <length, big-endian>.
void PutHeader(unsigned char* out, unsigned char operation, std::uint32_t length)
{
    out[0] = 0x1B;
    out[1] = 0x9A;
    out[2] = operation;
    out[3] = 0x01;
    out[4] = static_cast<unsigned char>(length >> 24);
    out[5] = static_cast<unsigned char>(length >> 16);
    out[6] = static_cast<unsigned char>(length >> 8);
    out[7] = static_cast<unsigned char>(length);
}

} // namespace

// Makes the object.
USBApplicationList::USBApplicationList()
{
    // Only the library installed with the program, never one the loader's search finds.
    const std::filesystem::path file = plat::locateLibrary(L"liborveldevm.so", s2pc::ProgramFolder());
    if (file.empty() || !library_.load(file)) {
        std::fputs("USBApplicationList : LoadLibrary(orveldevm.dll) is fail\n", stdout);
        return;
    }
    portAcquire_ = library_.function<PortFn>("PortAcquire");
    portRelease_ = library_.function<PortFn>("PortRelease");
    deviceOpen_ = library_.function<OpenFn>("DeviceOpen");
    deviceWrite_ = library_.function<WriteFn>("DeviceWrite");
    deviceRead_ = library_.function<IoFn>("DeviceRead");
    deviceClose_ = library_.function<CloseFn>("DeviceClose");
}

USBApplicationList::~USBApplicationList() = default;

// Whether the library and its six calls are there.
bool USBApplicationList::Loaded() const
{
    return library_.loaded() && portAcquire_ && portRelease_ && deviceOpen_ && deviceWrite_ && deviceRead_ &&
           deviceClose_;
}

// The IEEE 1284 model name the device is opened by.
void USBApplicationList::SetDeviceName(const std::string& name)
{
    deviceName_ = name;
    S2PC_TRACE("[TavS2PC] USBApplicationList : %s\n", name.c_str());
}

// Opens the device after the port was acquired.
void USBApplicationList::Open()
{
    deviceOpen_(kKind, kModeUsb, 0, 0, deviceName_.c_str());
}

// Closes the device and gives the port back.
void USBApplicationList::CloseAndRelease()
{
    deviceClose_(kModeUsb);
    portRelease_(kPort);
}

// Writes all bytes; false on failure or a short write.
bool USBApplicationList::WriteAll(const void* buffer, std::size_t length, std::size_t& written)
{
    DWORD n = 0;
    const BOOL ok = deviceWrite_(buffer, static_cast<DWORD>(length), &n);
    written = ok ? n : 0;
    return ok && written == length;
}

// Reads exactly `length` bytes, read by read; false on failure or a short read.
bool USBApplicationList::ReadAll(void* buffer, std::size_t length, std::size_t& got)
{
    got = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (got < length) {
        DWORD n = 0;
        if (!deviceRead_(out + got, static_cast<DWORD>(length - got), &n) || n == 0)
            return false;
        got += n;
    }
    return true;
}

// One device exchange writing or reading the buffer; the bytes moved, 0 on any failure.
std::size_t USBApplicationList::WriteData(const void* buffer, std::size_t length)
{
    if (!Loaded())
        return 0;
    if (!portAcquire_(kPort)) {
        S2PC_TRACE("[TavS2PC] DeviceWrite - Port Aquire fail");
        return 0;
    }
    Open();
    std::size_t written = 0;
    if (WriteAll(buffer, length, written)) {
        S2PC_TRACE("[TavS2PC] DeviceWrite - Success!!!");
    } else {
        S2PC_TRACE("[TavS2PC] DeviceWrite - FAILED-ORVELDeviceWrite");
        written = 0;
    }
    CloseAndRelease();
    return written;
}

// One device exchange reading the buffer.
std::size_t USBApplicationList::ReadData(void* buffer, std::size_t length)
{
    if (!Loaded())
        return 0;
    if (!portAcquire_(kPort)) {
        S2PC_TRACE("[TavS2PC] Device Read - Port Aquire fail");
        return 0;
    }
    Open();
    std::size_t got = 0;
    if (ReadAll(buffer, length, got)) {
        S2PC_TRACE("[TavS2PC] Device Read - Success!!!");
    } else {
        S2PC_TRACE("[TavS2PC] Device Read - FAILED-ORVELDeviceWrite");
        got = 0;
    }
    CloseAndRelease();
    return got;
}

// Sends the application list in one frame; 0 when it went whole, -1 otherwise.
int USBApplicationList::SendApplicationList(const std::string& document)
{
    std::vector<unsigned char> frame(document.size() + 8, 0);
    PutHeader(frame.data(), 0x00, static_cast<std::uint32_t>(document.size()));
    std::copy(document.begin(), document.end(), frame.begin() + 8);
    const std::size_t sent = WriteData(frame.data(), frame.size());
    S2PC_TRACE("[TavS2PC] WriteData : %d\n", static_cast<int>(frame.size()));
    if (sent != frame.size()) {
        S2PC_TRACE("USBApplicationList :SendApplicationList nSent(%d), nTotal(%d)", static_cast<int>(sent),
                   static_cast<int>(frame.size()));
        return -1;
    }
    unsigned char reply[8] = {};
    const std::size_t got = ReadData(reply, sizeof reply);
    S2PC_TRACE("USBApplicationList :SendApplicationList nRcv(%d)", static_cast<int>(got));
    return 0;
}

// Reads the user's selection into `document`; its length, 0 on any failure.
std::size_t USBApplicationList::getDeviceOption(std::string& document)
{
    if (!Loaded())
        return 0;
    unsigned char request[8];
    PutHeader(request, 0x01, 0);
    unsigned char reply[8] = {};
    if (!portAcquire_(kPort))
        return 0;
    Open();
    std::size_t length = 0;
    std::size_t n = 0;
    if (WriteAll(request, sizeof request, n) && ReadAll(reply, sizeof reply, n)) {
        length = (std::size_t(reply[4]) << 24) | (std::size_t(reply[5]) << 16) |
                 (std::size_t(reply[6]) << 8) | std::size_t(reply[7]);
        // The document counts only when it arrived whole, and a device cannot make the program
        // allocate without bound.
        if (length > kMaxSelection) {
            S2PC_TRACE("USBApplicationList :getDeviceOption length(%d) refused", static_cast<int>(length));
            length = 0;
        } else {
            request[2] = 0x02;
            std::string buffer(length, '\0');
            if (WriteAll(request, sizeof request, n) && ReadAll(buffer.data(), length, n))
                document = std::move(buffer);
            else
                length = 0;
        }
    }
    CloseAndRelease();
    return length;
}
