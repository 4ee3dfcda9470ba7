// Raw TCP exchanges with a network device through the framework's TCP port.
#include "deviceio/TCPClient.h"

#include "common/FunctionTrace.h"
#include "plat/trace.h"
#include "uimanager/IUIManagerServices.h"

#include <limits>

namespace {

// Extra time a sleeping device gets for each transfer.
constexpr uint32_t kPowerSaveExtraMs = 1000;

// Whether the selected network device is in power save.
bool networkDeviceAsleep()
{
    return IUIManagerServices::Instance()->IsNetworkDeviceInPowerSave();
}

} // namespace

// An empty description and no port.
TCPClient::TCPClient() = default;

// Releases a port still held, so no connection outlives the client.
TCPClient::~TCPClient()
{
    if (port_)
        Close();
}

// Replaces the description with the address and port.
void TCPClient::Initialize(const std::wstring& address, uint16_t port)
{
    FunctionTrace ft(g_pLogger, &g_logCompDevIo, L"TCPClient::Initialize");
    deviceInfo_ = VeltorFramework::Common::Net::STCPDeviceInfo(address, port);
}

// Creates a new port and opens it; a port that does not open is given back at once.
int TCPClient::Open()
{
    if (port_)
        Close();
    asleep_ = -1;
    port_ = deviceInfo_.CreatePort();
    if (!port_)
        return 0;
    if (port_->open() == VeltorFramework::Common::kPortOk)
        return 1;
    Close();
    return 0;
}

// Writes the buffer; a failed write counts 0 bytes even when some were moved.
uint32_t TCPClient::WriteData(const void* buffer, uint32_t length, uint32_t timeout)
{
    FunctionTrace ft(g_pLogger, &g_logCompDevIo, L"TCPClient::WriteData");
    if (!port_)
        return 0;
    uint32_t count = 0;
    if (port_->write(buffer, length, count, effectiveTimeout(timeout)) != VeltorFramework::Common::kPortOk) {
        plat::trace("RCP : DeviceWrite - FAILED-ORVELDeviceWrite");
        return 0;
    }
    return count;
}

// Reads into the buffer; 0 on failure.
uint32_t TCPClient::ReadData(void* buffer, uint32_t length, uint32_t timeout)
{
    FunctionTrace ft(g_pLogger, &g_logCompDevIo, L"TCPClient::ReadData");
    if (!port_)
        return 0;
    uint32_t count = 0;
    if (port_->read(buffer, length, count, effectiveTimeout(timeout)) != VeltorFramework::Common::kPortOk)
        return 0;
    return count;
}

// Gives the port back to its description; the port is gone afterwards.
bool TCPClient::Close()
{
    if (!port_)
        return false;
    VeltorFramework::Common::ISDevicePort* port = port_;
    port_ = nullptr;
    asleep_ = -1;
    return port->releasePort();
}

// Adds the power-save allowance to the time-out, without wrapping. The power-save state is asked
// at the connection's first transfer only: a file sent in many writes asks once, not for each.
uint32_t TCPClient::effectiveTimeout(uint32_t timeout)
{
    if (asleep_ < 0)
        asleep_ = networkDeviceAsleep() ? 1 : 0;
    if (asleep_ == 0)
        return timeout;
    return timeout > std::numeric_limits<uint32_t>::max() - kPowerSaveExtraMs
               ? std::numeric_limits<uint32_t>::max()
               : timeout + kPowerSaveExtraMs;
}
