#include "bridge/BridgeListener.h"

#include "bridge/BridgeRelay.h"

#include <QTcpSocket>
#include <sys/socket.h>
#include <unistd.h>

// A socket pair per client: one end for the HTTP server, the other for the relay.
void BridgeListener::incomingConnection(qintptr descriptor)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        ::close(static_cast<int>(descriptor));
        return;
    }
    auto* inner = new QTcpSocket(this);
    auto* relay = new BridgeRelay(this);
    if (!inner->setSocketDescriptor(pair[0]) || !relay->Start(descriptor, pair[1])) {
        delete inner;
        delete relay;
        ::close(pair[0]);
        ::close(pair[1]);
        ::close(static_cast<int>(descriptor));
        return;
    }
    addPendingConnection(inner);
}
