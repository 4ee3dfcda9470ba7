// One client connection of the bridge, carried between the client's socket and the HTTP server's
// end of a socket pair. What the client sends is read as HTTP requests and, after an upgrade
// request, as WebSocket frames: a frame the client did not mask (RFC 6455 section 5.1), a request
// head beyond its limit or a body the server does not take closes the connection before the server
// sees any of it. The relay reads and writes both descriptors itself, each byte as soon as it can.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <functional>
#include <memory>

class QTcpSocket;

class BridgeRelay : public QObject {
public:
    explicit BridgeRelay(QObject* parent = nullptr);
    // Closes both descriptors; what was not written yet is dropped.
    ~BridgeRelay() override;

    // Takes the client's descriptor and the pair's end (both then belong to the relay); false when
    // either cannot be used.
    bool Start(qintptr client, int server);

    // The HTTP server's socket on the pair's other end: it reads what the relay passes on at once,
    // and what it writes is carried to the client at once, in the same turn of the event loop.
    // `afterRead` runs once the server has read, outside the socket's read signal.
    void Serve(QTcpSocket* inner, std::function<void()> afterRead = {});

    // Reads client bytes; false at the first byte that breaks the rules above.
    bool Check(const char* data, qint64 size);

    // The longest request head taken.
    static constexpr qsizetype kMaxHead = 64 * 1024;

private:
    // One descriptor with what is still to be written to it.
    struct End {
        int fd = -1;
        std::unique_ptr<QSocketNotifier> readable;
        std::unique_ptr<QSocketNotifier> writable;
        QByteArray pending;   // bytes the descriptor did not take yet, in order
        bool closing = false; // close once pending is written
    };

    // The client's bytes, checked, to the server.
    void FromClient();
    // The server's bytes to the client.
    void FromServer();
    // Reads what one end has and writes it to the other.
    void Carry(End& from, End& to);
    static constexpr qsizetype kChunk = 64 * 1024;
    static constexpr qsizetype kNothingNow = -1;
    // One read into the buffer: the bytes read, 0 at the end or on an error, kNothingNow when there
    // is nothing to read yet.
    qsizetype ReadSome(End& from);
    // Writes at once what the end takes, keeps the rest for when it can take more.
    void Send(End& to, const char* data, qsizetype size);
    // The end can take more: the kept bytes go on; a closing end closes once they are out.
    void Drain(End& to);
    // Closes the end now.
    void Close(End& end);
    // Closes the end once its kept bytes are out.
    void CloseWhenSent(End& end);
    // Carries the server's bytes on as its socket writes them.
    void FollowWrites();
    // A refused connection: a close frame with the protocol error when frames were flowing.
    void Refuse();
    // Ends both sides once one has gone; the relay goes once both are closed.
    void Finish();
    // The request head just completed: what follows it.
    bool EndOfHead();

    End client_;
    End server_;
    std::unique_ptr<char[]> buffer_; // what was just read, either way
    QPointer<QTcpSocket> inner_;
    QMetaObject::Connection written_; // inner_'s bytesWritten to FromServer
    std::function<void()> afterRead_;
    bool frames_ = false;     // an upgrade request went by: frames follow
    QByteArray head_;         // the request head being read
    qint64 bodyLeft_ = 0;     // body bytes of the current request still to pass
    QByteArray frameHead_;    // the frame header being read
    quint64 payloadLeft_ = 0; // payload bytes of the current frame still to pass
    bool finished_ = false;
};
