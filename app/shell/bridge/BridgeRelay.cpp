#include "bridge/BridgeRelay.h"

#include <QTcpSocket>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The field's value in a lower-cased request head; empty when the head has no such field.
QByteArray field(const QByteArray& head, const QByteArray& name)
{
    const qsizetype at = head.indexOf("\r\n" + name + ":");
    if (at < 0)
        return {};
    const qsizetype start = at + 3 + name.size();
    return head.mid(start, head.indexOf("\r\n", start) - start).trimmed();
}

// Makes the descriptor non-blocking; false when it cannot be.
bool nonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

BridgeRelay::BridgeRelay(QObject* parent) : QObject(parent), buffer_(new char[kChunk]) {}

// Both descriptors are closed; their notifiers go first, so nothing watches a closed descriptor and
// no notifier reaches the relay while it goes.
BridgeRelay::~BridgeRelay()
{
    for (End* end : {&client_, &server_}) {
        end->readable.reset();
        end->writable.reset();
        if (end->fd >= 0)
            ::close(end->fd);
        end->fd = -1;
    }
}

// Both descriptors watched for reading, each one's bytes to the other.
bool BridgeRelay::Start(qintptr client, int server)
{
    client_.fd = static_cast<int>(client);
    server_.fd = server;
    if (client_.fd < 0 || server_.fd < 0 || !nonBlocking(client_.fd) || !nonBlocking(server_.fd))
        return false;
    for (End* end : {&client_, &server_}) {
        end->readable = std::make_unique<QSocketNotifier>(end->fd, QSocketNotifier::Read);
        end->writable = std::make_unique<QSocketNotifier>(end->fd, QSocketNotifier::Write);
        end->writable->setEnabled(false);
        connect(end->writable.get(), &QSocketNotifier::activated, this, [this, end] { Drain(*end); });
    }
    connect(client_.readable.get(), &QSocketNotifier::activated, this, &BridgeRelay::FromClient);
    connect(server_.readable.get(), &QSocketNotifier::activated, this, &BridgeRelay::FromServer);
    return true;
}

// The server's socket reads at once what the relay passed, and its answers leave as it writes them.
void BridgeRelay::Serve(QTcpSocket* inner, std::function<void()> afterRead)
{
    inner_ = inner;
    afterRead_ = std::move(afterRead);
    FollowWrites();
}

// Carries the server's bytes on as its socket writes them. The HTTP server drops every connection of
// its socket when it hands it to the WebSocket server, so this is made again when it has gone.
void BridgeRelay::FollowWrites()
{
    if (inner_ && !written_)
        written_ = connect(inner_, &QTcpSocket::bytesWritten, this, &BridgeRelay::FromServer);
}

// Passes the client's bytes on only when all of them keep the rules.
void BridgeRelay::FromClient()
{
    Carry(client_, server_);
}

// The server's answers go back as they are.
void BridgeRelay::FromServer()
{
    Carry(server_, client_);
}

// What `from` has goes to `to`, the client's bytes checked first; the end of either side ends both.
void BridgeRelay::Carry(End& from, End& to)
{
    const bool fromClient = &from == &client_;
    while (!finished_) {
        const qsizetype n = ReadSome(from);
        if (n == kNothingNow)
            return;
        if (n <= 0) {
            Close(from);
            Finish();
            return;
        }
        if (fromClient && !Check(buffer_.get(), n)) {
            Refuse();
            return;
        }
        Send(to, buffer_.get(), n);
        // The bytes are on the pair's other end now: the server reads them in this turn of the loop.
        // What it runs may run an event loop of its own, in which the relay can end and go.
        if (fromClient && inner_ && server_.fd >= 0 && server_.pending.isEmpty()) {
            const QPointer<BridgeRelay> alive(this);
            inner_->waitForReadyRead(0);
            if (alive && afterRead_)
                afterRead_();
            if (!alive)
                return;
            FollowWrites();
        }
        if (n < kChunk)
            return;
    }
}

// One read into the buffer: the bytes read, 0 at the end (or on an error), kNothingNow when there is
// nothing to read yet.
qsizetype BridgeRelay::ReadSome(End& from)
{
    if (from.fd < 0)
        return 0;
    for (;;) {
        const ssize_t n = ::read(from.fd, buffer_.get(), static_cast<std::size_t>(kChunk));
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? kNothingNow : 0;
    }
}

// What the descriptor takes now is written; the rest waits, in order, until it can take more. A
// descriptor that fails is closed and ends both sides.
void BridgeRelay::Send(End& to, const char* data, qsizetype size)
{
    if (to.fd < 0 || to.closing)
        return;
    qsizetype done = 0;
    while (to.pending.isEmpty() && done < size) {
        const ssize_t n = ::send(to.fd, data + done, static_cast<std::size_t>(size - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            Close(to);
            Finish();
            return;
        }
    }
    if (done < size) {
        to.pending.append(data + done, size - done);
        to.writable->setEnabled(true);
    }
}

// The kept bytes go on as far as the descriptor takes them; once they are out a closing end closes.
void BridgeRelay::Drain(End& to)
{
    QByteArray rest = std::move(to.pending);
    to.pending.clear();
    to.writable->setEnabled(false);
    const bool closing = to.closing;
    to.closing = false;
    Send(to, rest.constData(), rest.size());
    if (closing)
        CloseWhenSent(to);
}

// Stops watching the descriptor, then closes it; the relay goes once both are closed after its end.
void BridgeRelay::Close(End& end)
{
    for (std::unique_ptr<QSocketNotifier>* n : {&end.readable, &end.writable})
        if (*n) {
            (*n)->setEnabled(false);
            // A notifier may be closed from its own signal: it goes once that has returned.
            n->release()->deleteLater();
        }
    if (end.fd >= 0)
        ::close(end.fd);
    end.fd = -1;
    end.pending.clear();
    end.closing = false;
    if (finished_ && client_.fd < 0 && server_.fd < 0)
        deleteLater();
}

// Reads nothing more from the end and closes it once its kept bytes are written.
void BridgeRelay::CloseWhenSent(End& end)
{
    if (end.fd < 0)
        return;
    end.readable->setEnabled(false);
    if (end.pending.isEmpty())
        Close(end);
    else
        end.closing = true;
}

// Request heads (and the bodies their Content-Length gives) until an upgrade, then frame headers:
// each must say the frame is masked; payloads pass unread.
bool BridgeRelay::Check(const char* data, qint64 size)
{
    for (qint64 i = 0; i < size;) {
        if (!frames_) {
            if (bodyLeft_ > 0) {
                const qint64 n = std::min(bodyLeft_, size - i);
                bodyLeft_ -= n;
                i += n;
                continue;
            }
            head_.append(data[i++]);
            if (head_.size() > kMaxHead)
                return false;
            if (head_.endsWith("\r\n\r\n") && !EndOfHead())
                return false;
            continue;
        }
        if (payloadLeft_ > 0) {
            const quint64 n = std::min<quint64>(payloadLeft_, static_cast<quint64>(size - i));
            payloadLeft_ -= n;
            i += static_cast<qint64>(n);
            continue;
        }
        frameHead_.append(data[i++]);
        if (frameHead_.size() < 2)
            continue;
        const auto second = static_cast<unsigned char>(frameHead_[1]);
        if ((second & 0x80) == 0)
            return false; // not masked
        const int lengthBytes = (second & 0x7F) == 126 ? 2 : (second & 0x7F) == 127 ? 8 : 0;
        if (frameHead_.size() < 2 + lengthBytes + 4)
            continue;
        quint64 length = second & 0x7F;
        if (lengthBytes > 0) {
            length = 0;
            for (int k = 0; k < lengthBytes; ++k)
                length = (length << 8) | static_cast<unsigned char>(frameHead_[2 + k]);
        }
        payloadLeft_ = length;
        frameHead_.clear();
    }
    return true;
}

// An upgrade switches to frames; a Content-Length body passes; another body is not ours to read.
bool BridgeRelay::EndOfHead()
{
    const QByteArray head = head_.toLower();
    head_.clear();
    if (field(head, "upgrade") == "websocket") {
        frames_ = true;
        return true;
    }
    if (!field(head, "transfer-encoding").isEmpty())
        return false;
    const QByteArray length = field(head, "content-length");
    if (length.isEmpty())
        return true;
    bool ok = false;
    bodyLeft_ = length.toLongLong(&ok);
    return ok && bodyLeft_ >= 0;
}

// Closes the client (with 1002, protocol error, once frames flow) once that is written, and the
// server's side at once.
void BridgeRelay::Refuse()
{
    if (frames_)
        Send(client_, "\x88\x02\x03\xea", 4);
    CloseWhenSent(client_);
    Close(server_);
    Finish();
}

// Once one side has gone: the server's last bytes to the client, both sides closed once their
// writes are out; the relay goes when both are closed.
void BridgeRelay::Finish()
{
    if (!finished_) {
        finished_ = true;
        for (qsizetype n = kChunk; n == kChunk && client_.fd >= 0 && !client_.closing;) {
            n = ReadSome(server_);
            if (n > 0)
                Send(client_, buffer_.get(), n);
        }
        CloseWhenSent(server_);
        CloseWhenSent(client_);
    }
    if (client_.fd < 0 && server_.fd < 0)
        deleteLater();
}
