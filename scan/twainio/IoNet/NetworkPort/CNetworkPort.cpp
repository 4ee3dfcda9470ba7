// The network port's open, transfers and close.
#include "CNetworkPort.h"

#include "HostConnection.h"
#include "IoNetLoggers.h"
#include "Services/Verification.h"

CNetworkPort::~CNetworkPort()
{
    close();
}

// A fresh socket of the host's family, connected to its port within the port's time-out.
bool CNetworkPort::open(IOConfig* config)
{
    const bool closed = close();
    if (!TWAINIO_VERIFY(IONWLogger(), closed, "passed_ok", "close"))
        return false;
    if (!config)
        return false;
    char host[256] = {};
    config->GetNetworkAddress(host, sizeof host);
    host[sizeof host - 1] = '\0';
    m_socket = CreateSocketForHost(host);
    if (!TWAINIO_VERIFY(IONWLogger(), m_socket != SocketOperations::kInvalidSocket, "is_created()",
                        "SocketCreateTCP"))
        return false;
    return ConnectToHost(m_socket, host, config->GetNetworkPort(), kConnectTimeoutMs);
}

bool CNetworkPort::write(const void* data, unsigned long size, unsigned long* written,
                         unsigned long timeoutMs)
{
    if (written)
        *written = 0;
    return SocketSend(m_socket, data, size, written, timeoutMs);
}

bool CNetworkPort::read(void* buffer, unsigned long size, unsigned long* got, unsigned long timeoutMs)
{
    if (got)
        *got = 0;
    return SocketReceiveTimeout(m_socket, buffer, size, got, timeoutMs);
}

bool CNetworkPort::executeEP0(unsigned, unsigned, unsigned, unsigned, unsigned, unsigned, unsigned, unsigned)
{
    return false;
}

// The socket is forgotten whether or not it closed.
bool CNetworkPort::close()
{
    const bool result = SocketDestroy(m_socket);
    TWAINIO_VERIFY(IONWLogger(), result, "result",
                   "test for SocketDestroy (potential leak if a valid socket handle cannot close)");
    m_socket = SocketOperations::kInvalidSocket;
    return result;
}
