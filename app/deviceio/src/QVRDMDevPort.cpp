#include "deviceio/QVRDMDevPort.h"

#include "plat/clock.h"
#include "plat/text.h"
#include "plat/thread.h"
#include "plat/trace.h"

#include <cerrno>

namespace QVR::DeviceIO {
namespace {

// The open mode and the port number the library is called with.
constexpr DWORD kModeUsb = 4;
constexpr DWORD kUsbPort = 0x80;
// The kind of system the library is told it runs on.
constexpr DWORD kKindNt = 2;

// The calling thread's id as trace lines show it.
unsigned threadId()
{
    return static_cast<unsigned>(plat::currentThreadId());
}

} // namespace

// The library's file name.
const char* QVRDMDevPort::libraryName()
{
    return DeviceManagerLibrary::libraryName();
}

// Copies the description, starts closed and loads the library.
QVRDMDevPort::QVRDMDevPort(const QVRUSBDevInfo& info) : info_(info)
{
    plat::tracef("[T%08x]:[QVRDM]:[Constructor]\n", threadId());
    loadDM();
}

// Closes what is open, giving up after a bounded number of attempts, and unloads the library.
QVRDMDevPort::~QVRDMDevPort()
{
    plat::tracef("[T%08x]:[QVRDM]:[Destructor]\n", threadId());
    closeWithRetries("Destructor");
    freeDM();
}

// The identification text as UTF-8.
std::string QVRDMDevPort::idText() const
{
    return plat::toUtf8(info_.GetDeviceId());
}

// Loads the library by name and looks up its eight entry points.
void QVRDMDevPort::loadDM()
{
    plat::tracef("[T%08x]:[QVRDM]:[loadDM]: deviceid:%s, m_bAcquired:%d, m_bOpened:%d\n", threadId(),
                 idText().c_str(), acquired_, opened_);
    // Kept mapped after the last port lets it go: the library holds the device for the process.
    dm_.load();
}

// Unloads the library and clears the handle and the entry points.
void QVRDMDevPort::freeDM()
{
    plat::tracef("[T%08x]:[QVRDM]:[freeDM]: deviceid:%s, m_bAcquired:%d, m_bOpened:%d\n", threadId(),
                 idText().c_str(), acquired_, opened_);
    dm_.unload();
}

// Opens with acquisition of the USB port.
int QVRDMDevPort::open()
{
    int res = open(true);
    plat::tracef("[T%08x]:[QVRDM]:[open]: deviceid:%s, res:%d\n", threadId(), idText().c_str(), res);
    return res;
}

// Acquires the USB port when asked, then opens the device; 0 when what was asked holds, else 2.
int QVRDMDevPort::open(bool bAquirePort)
{
    const std::string id = idText();
    plat::tracef("[T%08x]:[QVRDM]:[open(bAquirePort)]: deviceid:%s, isOpened():%d\n", threadId(), id.c_str(),
                 isOpened() ? 1 : 0);
    busy_ = false;
    if (isOpened())
        return kOk;
    if (!loaded()) {
        acquired_ = 0;
        opened_ = 0;
        plat::tracef("[T%08x]:[QVRDM]:[open(bAquirePort)]:[MISUSE]: deviceid:%s\n", threadId(), id.c_str());
        return kMisuse;
    }
    if (!acquired_ && bAquirePort) {
        plat::tracef("[T%08x]:[QVRDM]:[open(bAquirePort)]:[Attempt Aquire]: deviceid:%s, m_bAcquired:%d, "
                     "bAquirePort:%d\n",
                     threadId(), id.c_str(), acquired_, bAquirePort ? 1 : 0);
        errno = 0;
        if (dm_.PortAcquire(kUsbPort))
            acquired_ = 1;
        else
            busy_ = errno == EBUSY; // the library's word that another holds the device
    }
    if (!(bAquirePort && !acquired_) && !opened_) {
        const std::string model = plat::toCodePage(info_.getModelName());
        plat::tracef("[T%08x]:[QVRDM]:[open(bAquirePort)]:[Attempt Open]: deviceid:%s, m_bAcquired:%d, "
                     "bAquirePort:%d, m_bOpened:%d, strModelName:%s\n",
                     threadId(), id.c_str(), acquired_, bAquirePort ? 1 : 0, opened_,
                     plat::toUtf8(info_.getModelName()).c_str());
        errno = 0;
        if (dm_.DeviceOpen(kKindNt, kModeUsb, info_.getVendorId(), info_.getProductId(), model.c_str()))
            opened_ = 1;
        else
            busy_ = errno == EBUSY;
    }
    plat::tracef("[T%08x]:[QVRDM]:[open(bAquirePort)]:[Attempt Open.1]: deviceid:%s, m_bAcquired:%d, "
                 "bAquirePort:%d, m_bOpened:%d\n",
                 threadId(), id.c_str(), acquired_, bAquirePort ? 1 : 0, opened_);
    return (bAquirePort && !acquired_) || !opened_ ? kMisuse : kOk;
}

// Acquired and opened both.
bool QVRDMDevPort::isOpened()
{
    return acquired_ && opened_;
}

// Traces a transfer and readies it: false when the port is not open, else count cleared and a
// changed time-out handed to the library.
bool QVRDMDevPort::beginTransfer(const char* what, std::uint32_t& count, std::uint32_t timeout)
{
    plat::tracef("[T%08x]:[QVRDM]:[%s]: deviceid:%s, m_bAcquired:%d, m_bOpened:%d\n", threadId(), what,
                 idText().c_str(), acquired_, opened_);
    if (!isOpened())
        return false;
    count = 0;
    if (timeout != currentTimeout_) {
        currentTimeout_ = timeout;
        dm_.SetDeviceTimeout(timeout);
    }
    return true;
}

// Writes through the library, handing it a changed time-out first.
int QVRDMDevPort::write(const void* buffer, std::uint32_t length, std::uint32_t& count, std::uint32_t timeout)
{
    if (!beginTransfer("write", count, timeout))
        return kMisuse;
    DWORD n = 0;
    BOOL ok = dm_.DeviceWrite(buffer, length, &n);
    count = n;
    return ok ? kOk : kTransferFailed;
}

// Reads through the library, handing it a changed time-out first.
int QVRDMDevPort::read(void* buffer, std::uint32_t length, std::uint32_t& count, std::uint32_t timeout)
{
    if (!beginTransfer("read", count, timeout))
        return kMisuse;
    DWORD n = 0;
    BOOL ok = dm_.DeviceRead(buffer, length, &n);
    count = n <= length ? n : length;
    return ok ? kOk : kTransferFailed;
}

// Endpoint-zero requests are not supported by this port.
int QVRDMDevPort::requestOnEndpointZero(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t, void*,
                                        std::uint16_t, std::uint32_t&, std::uint32_t)
{
    plat::tracef("[T%08x]:[QVRDM]:[requestOnEndpointZero]: deviceid:%s, m_bAcquired:%d, m_bOpened:%d\n",
                 threadId(), idText().c_str(), acquired_, opened_);
    return 1;
}

// Closes the device, then releases the port; true when neither is held any more.
bool QVRDMDevPort::close()
{
    const std::string id = idText();
    plat::tracef("[T%08x]:[QVRDM]:[close]: deviceid:%s, m_bAcquired:%d, m_bOpened:%d\n", threadId(),
                 id.c_str(), acquired_, opened_);
    if (!loaded()) {
        acquired_ = 0;
        opened_ = 0;
        return true;
    }
    if (opened_) {
        plat::tracef("[T%08x]:[QVRDM]:[close]:[Attempt Close]: deviceid:%s, m_bAcquired:%d, m_bOpened:%d\n",
                     threadId(), id.c_str(), acquired_, opened_);
        try {
            if (dm_.DeviceClose(kModeUsb))
                opened_ = 0;
        } catch (...) {
            plat::tracef("[T%08x]:[QVRDM]:[close_ERR]:[Attempt Close]: deviceid:%s, m_bAcquired:%d, "
                         "m_bOpened:%d\n",
                         threadId(), id.c_str(), acquired_, opened_);
        }
    }
    if (acquired_) {
        plat::tracef("[T%08x]:[QVRDM]:[close]:[Attempt Release]: deviceid:%s, m_bAcquired:%d, m_bOpened:%d\n",
                     threadId(), id.c_str(), acquired_, opened_);
        try {
            if (dm_.PortRelease(kUsbPort))
                acquired_ = 0;
        } catch (...) {
            plat::tracef("[T%08x]:[QVRDM]:[close_ERR]:[Attempt Release]: deviceid:%s, m_bAcquired:%d, "
                         "m_bOpened:%d\n",
                         threadId(), id.c_str(), acquired_, opened_);
        }
    }
    return !opened_ && !acquired_;
}

// Tries close until it succeeds, 500 ms apart, at most kMaxCloseAttempts times.
bool QVRDMDevPort::closeWithRetries(const char* where)
{
    int attempts = 0;
    bool closed = false;
    while (!(closed = close())) {
        ++attempts;
        if (attempts % 20 == 0) {
            if (std::string_view(where) == "releasePort")
                plat::tracef("[T%08x]:[QVRDM]:[releasePort]: deviceid:%s, m_bAcquired:%d, m_bOpened:%d, "
                             "Attempts Made:%d\n",
                             threadId(), idText().c_str(), acquired_, opened_, attempts);
            else
                plat::tracef("[T%08x]:[QVRDM]:[Destructor]: deviceid:%s, Attempts Made:%d\n", threadId(),
                             idText().c_str(), attempts);
        }
        if (attempts >= kMaxCloseAttempts)
            break;
        plat::sleepMs(500);
    }
    return closed;
}

// Closes (bounded retries) and has the device information delete the port; the port is gone after.
bool QVRDMDevPort::releasePort()
{
    plat::tracef("[T%08x]:[QVRDM]:[releasePort]: deviceid:%s, m_bAcquired:%d, m_bOpened:%d\n", threadId(),
                 idText().c_str(), acquired_, opened_);
    bool closed = closeWithRetries("releasePort");
    plat::tracef(
        "[T%08x]:[QVRDM]:[releasePort]: deviceid:%s, m_bAcquired:%d, m_bOpened:%d, FinalAttempt:%d\n",
        threadId(), idText().c_str(), acquired_, opened_, closed ? 1 : 0);
    QVRUSBDevInfo owner(info_);
    owner.DestroyPort(this);
    return true;
}

// The library's control request with the same six values.
int QVRDMDevPort::DeviceIOControl(DWORD controlCode, const void* input, DWORD inputLength, void* output,
                                  DWORD outputLength, DWORD* returned)
{
    int ret = loaded()
                  ? dm_.GetDeviceIoControl(controlCode, input, inputLength, output, outputLength, returned)
                  : 0;
    plat::tracef("[T%08x]:[QVRDM]:[DeviceIOControl]: dwIoControlCode:%ld, dwRet:%ld, retVal:%d\n", threadId(),
                 static_cast<long>(controlCode), static_cast<long>(returned ? *returned : 0), ret);
    return ret;
}

} // namespace QVR::DeviceIO
