// The bridge's listening socket: every client connection reaches the HTTP server through a relay
// (BridgeRelay) that checks what the client sends before the server reads it.
#pragma once

#include <QTcpServer>

class BridgeListener : public QTcpServer {
public:
    explicit BridgeListener(QObject* parent = nullptr) : QTcpServer(parent) {}

protected:
    // Pairs the client with a socket the HTTP server takes, joined by a relay.
    void incomingConnection(qintptr descriptor) override;
};
