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
    // The relay holds the client's descriptor and its end of the pair from here, also when it fails.
    auto* relay = new BridgeRelay(this);
    if (!relay->Start(descriptor, pair[1])) {
        delete relay;
        ::close(pair[0]);
        return;
    }
    auto* inner = new QTcpSocket(this);
    if (!inner->setSocketDescriptor(pair[0])) {
        delete inner;
        ::close(pair[0]);
        delete relay;
        return;
    }
    relay->Serve(inner, afterRead_);
    addPendingConnection(inner);
}
