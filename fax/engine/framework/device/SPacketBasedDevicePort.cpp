// The packet-based port.
#include "device/SPacketBasedDevicePort.h"

#include <algorithm>
#include <cstring>

namespace VeltorFramework::Common {

// Forgets the buffered packet.
void SPacketBasedDevicePort::emptyBuffer()
{
    buffer_.clear();
    position_ = 0;
}

// The port doing the transfers; the buffer starts empty.
void SPacketBasedDevicePort::setInnerPort(ISDevicePort* port)
{
    inner_ = port;
    emptyBuffer();
}

// The packet size; the buffer starts empty.
void SPacketBasedDevicePort::setPacketSize(std::uint32_t size)
{
    packetSize_ = size;
    emptyBuffer();
}

// Opens the inner port.
DevicePortResult SPacketBasedDevicePort::open()
{
    return inner_ ? inner_->open() : MISUSE;
}

// Open exactly when the inner port is.
bool SPacketBasedDevicePort::isOpen() const
{
    return inner_ && inner_->isOpen();
}

DevicePortResult SPacketBasedDevicePort::write(const void* data, std::uint32_t length, std::uint32_t& written,
                                               std::uint32_t timeoutMs)
{
    if (!inner_)
        return MISUSE;
    return inner_->write(data, length, written, timeoutMs);
}

// Serves the buffered packet first; an empty buffer reads whole packets into the caller's buffer,
// or one packet into the buffer for a shorter request.
DevicePortResult SPacketBasedDevicePort::read(void* buffer, std::uint32_t size, std::uint32_t& received,
                                              std::uint32_t timeoutMs)
{
    if (!inner_)
        return MISUSE;
    if (packetSize_ == 0)
        return inner_->read(buffer, size, received, timeoutMs);
    if (position_ >= buffer_.size()) {
        if (size == 0 || size >= packetSize_) {
            emptyBuffer();
            return inner_->read(buffer, size / packetSize_ * packetSize_, received, timeoutMs);
        }
        buffer_.assign(packetSize_, 0);
        position_ = 0;
        std::uint32_t got = 0;
        DevicePortResult r = inner_->read(buffer_.data(), packetSize_, got, timeoutMs);
        if (r != SUCCESS) {
            received = 0;
            emptyBuffer();
            return r;
        }
        buffer_.resize(std::min(got, packetSize_));
    }
    const std::uint32_t n = std::min(size, buffered());
    if (n)
        std::memcpy(buffer, buffer_.data() + position_, n);
    position_ += n;
    received = n;
    return SUCCESS;
}

// The inner port drops its input, and the buffered rest goes too.
bool SPacketBasedDevicePort::discardInput()
{
    bool r = inner_ ? inner_->discardInput() : false;
    emptyBuffer();
    return r;
}

DevicePortResult SPacketBasedDevicePort::requestOnEndpointZero(std::uint8_t requestType, std::uint8_t request,
                                                               std::uint16_t value, std::uint16_t index,
                                                               void* data, std::uint16_t length,
                                                               std::uint32_t& transferred,
                                                               std::uint32_t timeoutMs)
{
    if (!inner_)
        return MISUSE;
    return inner_->requestOnEndpointZero(requestType, request, value, index, data, length, transferred,
                                         timeoutMs);
}

// Drops the buffered rest and closes the inner port.
bool SPacketBasedDevicePort::close()
{
    if (!inner_)
        return false;
    emptyBuffer();
    return inner_->close();
}

// The inner port's local addresses.
bool SPacketBasedDevicePort::getLocalIpAddress(std::uint8_t (&address)[16])
{
    return inner_ && inner_->getLocalIpAddress(address);
}

bool SPacketBasedDevicePort::getLocalIpAddress(std::uint8_t (&address)[4])
{
    return inner_ && inner_->getLocalIpAddress(address);
}

bool SPacketBasedDevicePort::getLocalIpAddress(SWString& text)
{
    return inner_ && inner_->getLocalIpAddress(text);
}

} // namespace VeltorFramework::Common
