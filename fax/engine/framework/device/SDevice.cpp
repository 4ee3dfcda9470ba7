// The device object's read, write and transaction loops.
#include "device/SDevice.h"

#include "core/SLogger.h"
#include "core/SStopwatch.h"
#include "device/ISDevicePort.h"

#include "plat/clock.h"

#include <algorithm>
#include <new>

namespace VeltorFramework::Common {
namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_CMN_DEVICE");
}

SDeviceRes fromPort(DevicePortResult r)
{
    switch (r) {
    case SUCCESS:
        return SDeviceRes::SUCCESS;
    case MISUSE:
        return SDeviceRes::MISUSE;
    case NOT_SUPPORTED:
        return SDeviceRes::NOT_SUPPORTED;
    case ACCESS_ERROR:
        return SDeviceRes::ACCESS_ERROR;
    case TIMEOUT:
        return SDeviceRes::TIMEOUT;
    case IO_ERROR:
    case CORRUPTED:
        return SDeviceRes::IO_ERROR;
    default:
        return SDeviceRes::UNKNOWN;
    }
}

} // namespace

const wchar_t* deviceResName(SDeviceRes res)
{
    switch (res) {
    case SDeviceRes::SUCCESS:
        return L"SUCCESS";
    case SDeviceRes::UNKNOWN:
        return L"UNKNOWN";
    case SDeviceRes::MISUSE:
        return L"MISUSE";
    case SDeviceRes::NOT_SUPPORTED:
        return L"NOT_SUPPORTED";
    case SDeviceRes::ACCESS_ERROR:
        return L"ACCESS_ERROR";
    case SDeviceRes::TIMEOUT:
        return L"TIMEOUT";
    case SDeviceRes::IO_ERROR:
        return L"IO_ERROR";
    }
    return L"UNDEFINED";
}

struct SDevice::Impl {
    ISDevicePort* port = nullptr;
    bool broken = false;
    std::uint32_t writeCommandTimeout = 5000;
    std::uint32_t readCommandTimeout = 5000;
    std::uint32_t betweenWriteAndReadTimeout = 0;
    std::uint32_t wholeTimeout = 60000;
    std::uint32_t retryDelay = 1000;
    std::int32_t errorRetryCount = 2;
    std::uint32_t maxChunkSize = 65536;

    bool isOpen() const { return broken || (port && port->isOpen()); }

    void defaults()
    {
        writeCommandTimeout = 5000;
        readCommandTimeout = 5000;
        betweenWriteAndReadTimeout = 0;
        wholeTimeout = 60000;
        retryDelay = 1000;
        errorRetryCount = 2;
        maxChunkSize = 65536;
    }

    static std::uint32_t chunkTimeout(std::uint32_t configured, std::uint32_t chunk)
    {
        return configured ? configured : 5000 + chunk / 50;
    }

    bool closeInternal(bool markBroken)
    {
        if (!port)
            return true;
        if (markBroken)
            broken = true;
        bool closed = port->close();
        bool released = port->release();
        port = nullptr;
        defaults();
        return closed && released;
    }

    std::int32_t retries(bool retry) const { return retry ? errorRetryCount : 0; }

    // After a failed port call: true to try again (a time-out with a retry left, which it uses);
    // false to stop with that result, the port given up when it reported the connection lost.
    bool retryAfter(DevicePortResult r, const wchar_t* timeoutLine, const wchar_t* fatalLine, std::int32_t& left)
    {
        if (r == TIMEOUT) {
            log().print(timeoutLine, devicePortResultName(r));
            if (left <= 0)
                return false;
            --left;
            return true;
        }
        log().print(fatalLine, devicePortResultName(r));
        if (r == CORRUPTED)
            closeInternal(true);
        return false;
    }

    // The gathered write against a running stopwatch.
    DevicePortResult writeLoop(const SConstByteRange* ranges, std::uint32_t count, std::uint32_t& written,
                               bool retry, const SStopwatch& watch)
    {
        std::int32_t left = retries(retry);
        std::uint32_t range = 0, offset = 0;
        bool failedBefore = false;
        for (;;) {
            log().print(L"DEVICE WRITE: buffer = %d, remaining size = %d", range, ranges[range].length - offset);
            if (watch.elapsed() >= wholeTimeout)
                return TIMEOUT;
            if (failedBefore)
                plat::sleepMs(retryDelay);
            std::uint32_t chunk = ranges[range].length - offset;
            if (chunk > maxChunkSize)
                chunk = maxChunkSize;
            const std::uint8_t* at = static_cast<const std::uint8_t*>(ranges[range].data) + offset;
            std::uint32_t moved = 0;
            std::uint32_t windowEnd = range + 1; // the ranges this transfer was given end here
            std::uint32_t total = chunk;          // and their bytes
            DevicePortResult r;
            if (port->canWriteGathered()) {
                // A byte stream takes the following whole ranges in the same transfer, up to a chunk.
                SConstByteRange window[ISDevicePort::kMaxGathered];
                window[0] = {at, chunk};
                std::uint32_t n = 1;
                for (std::uint32_t next = range + 1;
                     next < count && n < ISDevicePort::kMaxGathered && ranges[next].length <= maxChunkSize - total;
                     ++next) {
                    window[n++] = ranges[next];
                    total += ranges[next].length;
                }
                windowEnd = range + n;
                r = port->writeGathered(window, n, moved, chunkTimeout(writeCommandTimeout, total));
            } else {
                r = port->write(at, chunk, moved, chunkTimeout(writeCommandTimeout, chunk));
            }
            if (r == SUCCESS) {
                failedBefore = false;
                if (moved == 0 && total != 0) {
                    log().print(L"DEVICE WRITE: port didn't process data, unexpected behavior");
                    return UNKNOWN;
                }
                if (moved > total)
                    moved = total;
                written += moved;
                for (;;) {
                    std::uint32_t take = std::min(moved, ranges[range].length - offset);
                    offset += take;
                    moved -= take;
                    if (offset < ranges[range].length)
                        break;
                    ++range;
                    offset = 0;
                    if (range == count)
                        return SUCCESS;
                    // Empty ranges the transfer was given are taken with it.
                    if (moved == 0 && !(range < windowEnd && ranges[range].length == 0))
                        break;
                }
                left = retries(retry);
                continue;
            }
            failedBefore = true;
            if (!retryAfter(r, L"DEVICE WRITE: error: %ts", L"DEVICE WRITE: unrecoverable error: %ts", left))
                return r;
        }
    }

    DevicePortResult readLoop(void* buffer, std::uint32_t size, std::uint32_t& received, bool retry,
                              const SStopwatch& watch)
    {
        std::int32_t left = retries(retry);
        bool failedBefore = false;
        DevicePortResult last = SUCCESS;
        while (received < size) {
            log().print(L"DEVICE READ: remaining size = %d", size - received);
            if (watch.elapsed() >= wholeTimeout)
                return TIMEOUT;
            if (failedBefore)
                plat::sleepMs(retryDelay);
            std::uint32_t chunk = size - received;
            if (chunk > maxChunkSize)
                chunk = maxChunkSize;
            std::uint32_t got = 0;
            last = port->read(static_cast<std::uint8_t*>(buffer) + received, chunk, got,
                              chunkTimeout(readCommandTimeout, chunk));
            if (last == SUCCESS) {
                if (got == 0) {
                    log().print(L"DEVICE READ: port returned EOF, unexpected behavior");
                    return UNKNOWN;
                }
                received += got > chunk ? chunk : got;
                left = retries(retry);
                failedBefore = false;
                continue;
            }
            failedBefore = true;
            if (!retryAfter(last, L"DEVICE READ: error: %ts", L"DEVICE READ: unrecoverable error: %ts", left))
                return last;
        }
        return SUCCESS;
    }
};

SDevice::SDevice() : impl_(new (std::nothrow) Impl()) {}

SDevice::~SDevice()
{
    close();
}

bool SDevice::isOpen() const
{
    return impl_ && impl_->isOpen();
}

SDeviceRes SDevice::open(const ISDeviceInfo& info)
{
    if (!impl_)
        return SDeviceRes::UNKNOWN;
    if (impl_->isOpen())
        return SDeviceRes::SUCCESS;
    if (impl_->port)
        impl_->closeInternal(false);
    ISDevicePort* port = info.createPort();
    if (!port)
        return SDeviceRes::UNKNOWN;
    Impl& s = *impl_;
    s.port = port;
    s.writeCommandTimeout = info.getWriteCommandTimeout();
    s.readCommandTimeout = info.getReadCommandTimeout();
    s.betweenWriteAndReadTimeout = info.getBetweenWriteAndReadTimeout();
    s.wholeTimeout = info.getWholeTimeout();
    s.retryDelay = info.getRetryDelay();
    s.errorRetryCount = info.getErrorRetryCount();
    s.maxChunkSize = info.getMaxChunkSize();
    DevicePortResult r = port->open();
    if (r != SUCCESS)
        close();
    return fromPort(r);
}

bool SDevice::close()
{
    if (!impl_)
        return false;
    bool ok = impl_->closeInternal(false);
    impl_->broken = false;
    return ok;
}

SDeviceRes SDevice::writeGather(const SConstByteRange* ranges, std::uint32_t count, std::uint32_t& written, bool retry)
{
    written = 0;
    if (!impl_)
        return SDeviceRes::UNKNOWN;
    if (!impl_->isOpen())
        return SDeviceRes::MISUSE;
    if (impl_->broken)
        return SDeviceRes::IO_ERROR;
    if (count == 0)
        return SDeviceRes::SUCCESS;
    if (!ranges)
        return SDeviceRes::MISUSE;
    SStopwatch watch;
    return fromPort(impl_->writeLoop(ranges, count, written, retry, watch));
}

SDeviceRes SDevice::read(void* buffer, std::uint32_t size, std::uint32_t& received, bool retry)
{
    received = 0;
    if (!impl_)
        return SDeviceRes::UNKNOWN;
    if (!impl_->isOpen())
        return SDeviceRes::MISUSE;
    if (impl_->broken)
        return SDeviceRes::IO_ERROR;
    if (size && !buffer)
        return SDeviceRes::MISUSE;
    SStopwatch watch;
    return fromPort(impl_->readLoop(buffer, size, received, retry, watch));
}

SDeviceRes SDevice::execute(const SConstByteRange* request, std::uint32_t count, void* reply, std::uint32_t replySize,
                            std::uint32_t& received, bool retry)
{
    received = 0;
    if (!impl_)
        return SDeviceRes::UNKNOWN;
    if (!impl_->isOpen())
        return SDeviceRes::MISUSE;
    if (impl_->broken)
        return SDeviceRes::IO_ERROR;
    if ((count && !request) || (replySize && !reply))
        return SDeviceRes::MISUSE;
    SStopwatch watch;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        total += request[i].length;
    std::uint32_t written = 0;
    if (count) {
        DevicePortResult w = impl_->writeLoop(request, count, written, retry, watch);
        if (w != SUCCESS)
            return fromPort(w);
    }
    if (written != total)
        return SDeviceRes::UNKNOWN;
    plat::sleepMs(impl_->betweenWriteAndReadTimeout);
    if (!impl_->port)
        return SDeviceRes::IO_ERROR;
    DevicePortResult r = impl_->readLoop(reply, replySize, received, retry, watch);
    if (r == SUCCESS && received != replySize)
        return SDeviceRes::UNKNOWN;
    return fromPort(r);
}

SDeviceRes SDevice::requestOnEndpointZero(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                          std::uint16_t index, void* data, std::uint16_t length,
                                          std::uint32_t& transferred, std::uint32_t timeoutMs, bool retry)
{
    transferred = 0;
    if (!impl_)
        return SDeviceRes::UNKNOWN;
    if (!impl_->isOpen())
        return SDeviceRes::MISUSE;
    if (impl_->broken)
        return SDeviceRes::IO_ERROR;
    Impl& s = *impl_;
    SStopwatch watch;
    std::int32_t left = s.retries(retry);
    if (watch.elapsed() >= s.wholeTimeout)
        return SDeviceRes::TIMEOUT;
    for (;;) {
        std::uint32_t moved = 0;
        DevicePortResult r =
            s.port->requestOnEndpointZero(requestType, request, value, index, data, length, moved, timeoutMs);
        if (r == SUCCESS) {
            transferred = moved;
            return SDeviceRes::SUCCESS;
        }
        if (!s.retryAfter(r, L"DEVICE EP0 request: error: %ts", L"DEVICE EP0 request: unrecoverable error: %ts", left))
            return fromPort(r);
        if (watch.elapsed() >= s.wholeTimeout)
            return SDeviceRes::TIMEOUT;
        plat::sleepMs(s.retryDelay);
    }
}

bool SDevice::discardInput()
{
    return impl_ && impl_->port && impl_->port->discardInput();
}

bool SDevice::getLocalIpAddress(std::uint8_t (&address)[4])
{
    return impl_ && impl_->port && impl_->port->isOpen() && impl_->port->getLocalIpAddress(address);
}

bool SDevice::setWriteCommandTimeout(std::uint32_t ms)
{
    if (impl_)
        impl_->writeCommandTimeout = ms;
    return impl_ != nullptr;
}

bool SDevice::setReadCommandTimeout(std::uint32_t ms)
{
    if (impl_)
        impl_->readCommandTimeout = ms;
    return impl_ != nullptr;
}

bool SDevice::setBetweenWriteAndReadTimeout(std::uint32_t ms)
{
    if (impl_)
        impl_->betweenWriteAndReadTimeout = ms;
    return impl_ != nullptr;
}

bool SDevice::getWriteCommandTimeout(std::uint32_t& ms) const
{
    if (impl_)
        ms = impl_->writeCommandTimeout;
    return impl_ != nullptr;
}

bool SDevice::getReadCommandTimeout(std::uint32_t& ms) const
{
    if (impl_)
        ms = impl_->readCommandTimeout;
    return impl_ != nullptr;
}

bool SDevice::getBetweenWriteAndReadTimeout(std::uint32_t& ms) const
{
    if (impl_)
        ms = impl_->betweenWriteAndReadTimeout;
    return impl_ != nullptr;
}

} // namespace VeltorFramework::Common
