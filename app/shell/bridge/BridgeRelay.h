// One client connection of the bridge, carried between the client's socket and the HTTP server's
// end of a socket pair. What the client sends is read as HTTP requests and, after an upgrade
// request, as WebSocket frames: a frame the client did not mask (RFC 6455 section 5.1), a request
// head beyond its limit or a body the server does not take closes the connection before the server
// sees any of it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>

class BridgeRelay : public QObject {
public:
    explicit BridgeRelay(QObject* parent = nullptr);
    ~BridgeRelay() override;

    // Takes the client's descriptor and the pair's end; false when either cannot be used.
    bool Start(qintptr client, int server);

    // Reads client bytes; false at the first byte that breaks the rules above.
    bool Check(const char* data, qint64 size);

    // The longest request head taken.
    static constexpr qsizetype kMaxHead = 64 * 1024;

private:
    // The client's bytes, checked, to the server.
    void FromClient();
    // The server's bytes to the client.
    void FromServer();
    // A refused connection: a close frame with the protocol error when frames were flowing.
    void Refuse();
    // Ends both sides once one has gone; the relay goes once both are closed.
    void Finish();
    // The request head just completed: what follows it.
    bool EndOfHead();

    QTcpSocket client_;
    QTcpSocket server_;
    bool frames_ = false;     // an upgrade request went by: frames follow
    QByteArray head_;         // the request head being read
    qint64 bodyLeft_ = 0;     // body bytes of the current request still to pass
    QByteArray frameHead_;    // the frame header being read
    quint64 payloadLeft_ = 0; // payload bytes of the current frame still to pass
    bool finished_ = false;
};
