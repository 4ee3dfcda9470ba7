// The TCP device port.
#include "device/STCPDevicePort.h"

#include "core/SLogger.h"
#include "core/hexDump.h"
#include "net/SResolver.h"

#include <cstring>

namespace VeltorFramework::Common::Net {
namespace {

using NetSDK::SNetRes;

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_CMN_NET");
}

DevicePortResult afterOpen(SNetRes r)
{
    switch (r) {
    case NetSDK::SUCCESS:
        return SUCCESS;
    case NetSDK::MISUSE:
        return MISUSE;
    case NetSDK::NOT_SUPPORTED:
        return NOT_SUPPORTED;
    case NetSDK::ADDRESS_ERROR:
    case NetSDK::NO_CONNECTION:
        return ACCESS_ERROR;
    case NetSDK::TIMEOUT:
        return TIMEOUT;
    default:
        return UNKNOWN;
    }
}

DevicePortResult afterTransfer(SNetRes r)
{
    return r == NetSDK::NO_CONNECTION ? CORRUPTED : afterOpen(r);
}

} // namespace

STCPDevicePort::~STCPDevicePort()
{
    close();
}

bool STCPDevicePort::release()
{
    bool closed = close();
    info_.destroyPort(this);
    return closed;
}

DevicePortResult STCPDevicePort::open()
{
    if (isOpen()) {
        log().print(L"SUCCESS: STCPDevicePort::open (already open)");
        return SUCCESS;
    }
    if (info_.getIpAddress().empty()) {
        log().print(L"ERROR: STCPDevicePort::open (ip address wrong)");
        return MISUSE;
    }
    NetSDK::SResolver resolver(NetSDK::SNet::IPv4, false, NetSDK::SResolver::TCP);
    NetSDK::SEndpoint target;
    SNetRes r = resolver.resolveFirst(info_.getIpAddress().c_str(), target);
    if (r != NetSDK::SUCCESS)
        return afterOpen(r);
    r = socket_.connect(NetSDK::SEndpoint(target.getAddress(), static_cast<std::uint16_t>(info_.getPort())),
                        info_.getOpenTimeout());
    log().print(r == NetSDK::SUCCESS ? L"SUCCESS: STCPDevicePort::open" : L"ERROR: STCPDevicePort::open (connect)");
    return afterOpen(r);
}

DevicePortResult STCPDevicePort::write(const void* data, std::uint32_t length, std::uint32_t& written,
                                       std::uint32_t timeoutMs)
{
    SConstByteRange range{data, length};
    return writeGathered(&range, 1, written, timeoutMs);
}

DevicePortResult STCPDevicePort::writeGathered(const SConstByteRange* ranges, std::uint32_t count,
                                               std::uint32_t& written, std::uint32_t timeoutMs)
{
    static_assert(kMaxGathered <= NetSDK::SSocket::kMaxParts);
    written = 0;
    if (count > kMaxGathered || (count && !ranges))
        return MISUSE;
    Logger::SLogModule& l = log();
    if (l.active())
        for (std::uint32_t i = 0; i < count; ++i)
            l.print(L"STCPDevicePort::write buffer: %ts", hexDump(ranges[i].data, ranges[i].length, 200).c_str());
    if (!isOpen()) {
        l.print(L"ERROR: STCPDevicePort::write (port isn't opened)");
        return MISUSE;
    }
    // Ranges that lie one after the other in memory go out as one part.
    iovec parts[kMaxGathered];
    int n = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto* at = static_cast<std::uint8_t*>(const_cast<void*>(ranges[i].data));
        if (n && static_cast<std::uint8_t*>(parts[n - 1].iov_base) + parts[n - 1].iov_len == at)
            parts[n - 1].iov_len += ranges[i].length;
        else
            parts[n++] = {at, ranges[i].length};
    }
    SNetRes r = socket_.sendGather(parts, n, timeoutMs, written);
    l.print(r == NetSDK::SUCCESS ? L"SUCCESS: STCPDevicePort::write" : L"ERROR: STCPDevicePort::write");
    return afterTransfer(r);
}

DevicePortResult STCPDevicePort::read(void* buffer, std::uint32_t size, std::uint32_t& received,
                                      std::uint32_t timeoutMs)
{
    received = 0;
    Logger::SLogModule& l = log();
    if (!isOpen()) {
        l.print(L"ERROR: STCPDevicePort::read (port isn't opened)");
        return MISUSE;
    }
    SNetRes r = socket_.receiveData(buffer, size, timeoutMs, received);
    if (r != NetSDK::SUCCESS) {
        l.print(L"ERROR: STCPDevicePort::read");
        return afterTransfer(r);
    }
    if (l.active())
        l.print(L"STCPDevicePort::read buffer: %ts", hexDump(buffer, received, 200).c_str());
    l.print(L"SUCCESS: STCPDevicePort::read");
    return SUCCESS;
}

DevicePortResult STCPDevicePort::requestOnEndpointZero(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t,
                                                       void*, std::uint16_t, std::uint32_t& transferred,
                                                       std::uint32_t)
{
    transferred = 0;
    log().print(L"NOT SUPPORTED: STCPDevicePort::requestOnEndpointZero");
    return NOT_SUPPORTED;
}

bool STCPDevicePort::close()
{
    if (isOpen())
        socket_.close();
    else
        log().print(L"SUCCESS: STCPDevicePort::close (already close)");
    return true;
}

bool STCPDevicePort::getLocalIpAddress(std::uint8_t (&address)[16])
{
    NetSDK::SEndpoint local;
    if (!isOpen() || socket_.getLocalEndpoint(local) != NetSDK::SUCCESS || local.family() != NetSDK::SNet::IPv6)
        return false;
    std::memcpy(address, local.getAddress().bytes(), 16);
    return true;
}

bool STCPDevicePort::getLocalIpAddress(std::uint8_t (&address)[4])
{
    NetSDK::SEndpoint local;
    if (!isOpen() || socket_.getLocalEndpoint(local) != NetSDK::SUCCESS || local.family() != NetSDK::SNet::IPv4)
        return false;
    std::memcpy(address, local.getAddress().bytes(), 4);
    return true;
}

bool STCPDevicePort::getLocalIpAddress(SWString& text)
{
    NetSDK::SEndpoint local;
    if (!isOpen() || socket_.getLocalEndpoint(local) != NetSDK::SUCCESS)
        return false;
    text = local.getAddress().toString(true);
    return true;
}

} // namespace VeltorFramework::Common::Net
