// The bridge's listening socket: every client connection reaches the HTTP server through a relay
// (BridgeRelay) that checks what the client sends before the server reads it.
#pragma once

#include <QTcpServer>
#include <functional>

class BridgeListener : public QTcpServer {
public:
    // `afterRead` runs once the HTTP server has read what a relay passed on (see BridgeRelay::Serve).
    explicit BridgeListener(QObject* parent = nullptr, std::function<void()> afterRead = {})
        : QTcpServer(parent), afterRead_(std::move(afterRead))
    {
    }

protected:
    // Pairs the client with a socket the HTTP server takes, joined by a relay.
    void incomingConnection(qintptr descriptor) override;

private:
    std::function<void()> afterRead_;
};
