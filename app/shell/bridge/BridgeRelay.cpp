#include "bridge/BridgeRelay.h"

#include <algorithm>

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

} // namespace

BridgeRelay::BridgeRelay(QObject* parent) : QObject(parent) {}

// The sockets' own ends (a socket closes as it goes) no longer reach the relay's slots.
BridgeRelay::~BridgeRelay()
{
    client_.disconnect(this);
    server_.disconnect(this);
}

// Both sockets on their descriptors, each one's bytes to the other.
bool BridgeRelay::Start(qintptr client, int server)
{
    if (!client_.setSocketDescriptor(client) || !server_.setSocketDescriptor(server))
        return false;
    connect(&client_, &QTcpSocket::readyRead, this, &BridgeRelay::FromClient);
    connect(&server_, &QTcpSocket::readyRead, this, &BridgeRelay::FromServer);
    connect(&client_, &QTcpSocket::disconnected, this, &BridgeRelay::Finish);
    connect(&server_, &QTcpSocket::disconnected, this, &BridgeRelay::Finish);
    return true;
}

// Passes the client's bytes on only when all of them keep the rules.
void BridgeRelay::FromClient()
{
    if (finished_)
        return;
    const QByteArray data = client_.readAll();
    if (!Check(data.constData(), data.size())) {
        Refuse();
        return;
    }
    if (server_.state() == QAbstractSocket::ConnectedState)
        server_.write(data);
}

// The server's answers go back as they are.
void BridgeRelay::FromServer()
{
    if (!finished_ && client_.state() == QAbstractSocket::ConnectedState)
        client_.write(server_.readAll());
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

// Closes the client (with 1002, protocol error, once frames flow) and the server's side at once.
void BridgeRelay::Refuse()
{
    if (frames_)
        client_.write(QByteArray("\x88\x02\x03\xea", 4));
    client_.disconnectFromHost();
    server_.abort();
    Finish();
}

// Once one side has gone: the server's last bytes to the client, both sides closed once their
// writes are out; the relay goes when both are closed.
void BridgeRelay::Finish()
{
    if (!finished_) {
        finished_ = true;
        if (client_.state() == QAbstractSocket::ConnectedState && server_.isOpen())
            client_.write(server_.readAll());
        server_.disconnectFromHost();
        client_.disconnectFromHost();
    }
    if (client_.state() == QAbstractSocket::UnconnectedState &&
        server_.state() == QAbstractSocket::UnconnectedState)
        deleteLater();
}
