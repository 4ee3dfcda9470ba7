// The device-manager port.
#include "dm/SDMDevicePort.h"

#include "core/SLogger.h"
#include "core/hexDump.h"
#include "dm/SDMLibrary.h"

#include "plat/clock.h"
#include "plat/text.h"

#include <cerrno>
#include <mutex>

namespace VeltorFramework::Common::DM {
namespace {

// The port number the library is told.
constexpr DWORD kPortNumber = 4;
// The select value of an automatic description.
constexpr DeviceSelectFlag kAutomaticSelect = 4;
// Reads shorter than this are followed by the read pause.
constexpr std::uint32_t kShortRead = 4096;

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_CMN_DM");
}

// What keeps the process's device-manager ports apart: open and close run under the lock, and one
// port at a time may hold the library's port.
struct Shared {
    std::mutex lock;
    bool dmPortInUse = false;
};

Shared& shared()
{
    static Shared s;
    return s;
}

// The library's error of the call just made.
unsigned lastError()
{
    return static_cast<unsigned>(errno);
}

// One of the description's pauses; none for 0.
void pause(std::uint32_t ms)
{
    if (ms)
        plat::sleepMs(ms);
}

} // namespace

// Copies the description and loads its library.
SDMDevicePort::SDMDevicePort(const SDMDeviceInfo& info) : info_(info)
{
    loadDM();
}

// Gives the device and the port back, then unloads the library.
SDMDevicePort::~SDMDevicePort()
{
    close();
    module_.unload();
}

// The description's library, else the default one, from the framework's folder.
void SDMDevicePort::loadDM()
{
    if (module_.loaded())
        return;
    const SWString name =
        info_.getLibraryName().empty() ? SWString(L"orveldevm64.dll") : info_.getLibraryName();
    const std::filesystem::path file = locateDMLibrary(name);
    if (file.empty() || !module_.load(file)) {
        log().print(L"ERROR: SDMDevicePort::loadDM (can't load '%ts')", name.c_str());
        return;
    }
    portAcquire_ = module_.function<PortAcquireFn>("PortAcquire");
    portRelease_ = module_.function<PortReleaseFn>("PortRelease");
    deviceOpen_ = module_.function<DeviceOpenFn>("DeviceOpen");
    deviceClose_ = module_.function<DeviceCloseFn>("DeviceClose");
    deviceRead_ = module_.function<DeviceReadFn>("DeviceRead");
    deviceWrite_ = module_.function<DeviceWriteFn>("DeviceWrite");
    setDeviceTimeout_ = module_.function<SetDeviceTimeoutFn>("SetDeviceTimeout");
    if (!portAcquire_ || !portRelease_ || !deviceOpen_ || !deviceClose_ || !deviceRead_ || !deviceWrite_ ||
        !setDeviceTimeout_) {
        log().print(L"ERROR: SDMDevicePort::loadDM (can't load DM functions from '%ts')", name.c_str());
        module_.unload();
        portAcquire_ = nullptr;
        portRelease_ = nullptr;
        deviceOpen_ = nullptr;
        deviceClose_ = nullptr;
        deviceRead_ = nullptr;
        deviceWrite_ = nullptr;
        setDeviceTimeout_ = nullptr;
    }
}

// Closes the port and has the description copy destroy it.
bool SDMDevicePort::release()
{
    bool closed = close();
    info_.destroyPort(this);
    return closed;
}

// Acquires the library's port, then opens the device; a port left acquired stays so until close.
DevicePortResult SDMDevicePort::open()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> l(s.lock);
    Logger::SLogModule& lg = log();
    if (acquired_ && opened_) {
        lg.print(L"SUCCESS: SDMDevicePort::open (is already opened)");
        return SUCCESS;
    }
    if (s.dmPortInUse && !acquired_ && !opened_) {
        lg.print(L"ERROR: SDMDevicePort::open (port already used)");
        return MISUSE;
    }
    if (!module_.loaded()) {
        acquired_ = opened_ = false;
        lg.print(L"ERROR: SDMDevicePort::open (wrong module handle)");
        return UNKNOWN;
    }
    const DWORD flags = info_.getAcquireFlags();
    if (!acquired_) {
        errno = 0;
        acquired_ = portAcquire_(flags) != 0;
        if (acquired_)
            lg.print(L"SUCCESS: SDMDevicePort::open (acquire port with flags %#x)",
                     static_cast<unsigned>(flags));
        else
            lg.print(L"ERROR: SDMDevicePort::open (can't acquire port with flags %#x, error %u)",
                     static_cast<unsigned>(flags), lastError());
    }
    if (acquired_ && !opened_) {
        const DeviceSelectFlag select =
            info_.getDeviceSelect() == -1 ? kAutomaticSelect : info_.getDeviceSelect();
        pause(info_.getOpenDelay());
        const std::string model = plat::toCodePage(info_.getModelName().view());
        errno = 0;
        opened_ = deviceOpen_(static_cast<DWORD>(select), kPortNumber, info_.getVendorId(),
                              info_.getProductId(), model.c_str()) != 0;
        if (opened_)
            lg.print(L"SUCCESS: SDMDevicePort::open (select:%d, port:%d, PID:%04X, VID:%04X, '%ts')", select,
                     static_cast<int>(kPortNumber), static_cast<unsigned>(info_.getProductId()),
                     static_cast<unsigned>(info_.getVendorId()), info_.getModelName().c_str());
        else
            lg.print(L"ERROR: SDMDevicePort::open (select:%d, port:%d, PID:%04X, VID:%04X, '%ts'), error %u",
                     select, static_cast<int>(kPortNumber), static_cast<unsigned>(info_.getProductId()),
                     static_cast<unsigned>(info_.getVendorId()), info_.getModelName().c_str(), lastError());
    }
    if (acquired_ || opened_)
        s.dmPortInUse = true;
    return acquired_ && opened_ ? SUCCESS : UNKNOWN;
}

// Closes the device, then gives the port back; true when neither is left.
bool SDMDevicePort::close()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> l(s.lock);
    Logger::SLogModule& lg = log();
    if (!module_.loaded()) {
        acquired_ = opened_ = false;
        lg.print(L"SUCCESS: SDMDevicePort::close (module handle is null)");
        return true;
    }
    const bool held = acquired_ || opened_;
    if (opened_) {
        errno = 0;
        if (deviceClose_(kPortNumber)) {
            opened_ = false;
            lg.print(L"SUCCESS: SDMDevicePort::close (port closing)");
        } else {
            lg.print(L"ERROR: SDMDevicePort::close (port closing error %u)", lastError());
        }
    }
    if (acquired_) {
        errno = 0;
        if (portRelease_(info_.getAcquireFlags())) {
            acquired_ = false;
            lg.print(L"SUCCESS: SDMDevicePort::close (port releasing)");
        } else {
            lg.print(L"ERROR: SDMDevicePort::close (port releasing error %u)", lastError());
        }
    }
    if (held && !acquired_ && !opened_)
        s.dmPortInUse = false;
    return !acquired_ && !opened_;
}

// Hands the time-out to the library when it differs from the last one.
void SDMDevicePort::applyTimeout(std::uint32_t timeoutMs)
{
    if (timeoutMs == lastTimeout_)
        return;
    lastTimeout_ = timeoutMs;
    setDeviceTimeout_(timeoutMs);
}

// One write through the library; success reported with nothing written is a failure.
DevicePortResult SDMDevicePort::write(const void* data, std::uint32_t length, std::uint32_t& written,
                                      std::uint32_t timeoutMs)
{
    Logger::SLogModule& lg = log();
    if (lg.active())
        lg.print(L"SDMDevicePort::write buffer: %ts...", hexDump(data, length, 200).c_str());
    if (!isOpen()) {
        lg.print(L"ERROR: SDMDevicePort::write (is not opened)");
        return MISUSE;
    }
    written = 0;
    applyTimeout(timeoutMs);
    DWORD count = 0;
    errno = 0;
    const bool ok = deviceWrite_(data, length, &count) != 0 && (count > 0 || length == 0) && count <= length;
    if (ok) {
        written = count;
        lg.print(L"SUCCESS: SDMDevicePort::write");
    } else {
        lg.print(L"ERROR: SDMDevicePort::write (error %u)", lastError());
    }
    pause(info_.getWriteDelay());
    return ok ? SUCCESS : CORRUPTED;
}

// One read through the library; short requests are followed by the read pause.
DevicePortResult SDMDevicePort::read(void* buffer, std::uint32_t size, std::uint32_t& received,
                                     std::uint32_t timeoutMs)
{
    Logger::SLogModule& lg = log();
    if (!isOpen()) {
        lg.print(L"ERROR: SDMDevicePort::read (is not opened)");
        return MISUSE;
    }
    received = 0;
    applyTimeout(timeoutMs);
    DWORD count = 0;
    errno = 0;
    const bool ok = deviceRead_(buffer, size, &count) != 0 && (count > 0 || size == 0) && count <= size;
    if (ok) {
        received = count;
        if (lg.active())
            lg.print(L"SDMDevicePort::read buffer: %ts...", hexDump(buffer, count, 200).c_str());
        lg.print(L"SUCCESS: SDMDevicePort::read");
    } else {
        lg.print(L"ERROR: SDMDevicePort::read (error %u)", lastError());
    }
    if (size < kShortRead)
        pause(info_.getReadDelay());
    return ok ? SUCCESS : CORRUPTED;
}

DevicePortResult SDMDevicePort::requestOnEndpointZero(std::uint8_t, std::uint8_t, std::uint16_t,
                                                      std::uint16_t, void*, std::uint16_t,
                                                      std::uint32_t& transferred, std::uint32_t)
{
    transferred = 0;
    log().print(L"NOT SUPPORTED: SDMDevicePort::requestOnEndpointZero");
    return NOT_SUPPORTED;
}

} // namespace VeltorFramework::Common::DM
