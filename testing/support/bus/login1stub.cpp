#include "qvrtest/login1stub.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platbus/bus.h"
#include "qvrtest/privatebus.h"

namespace qvrtest {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kRoot = QStringLiteral("/org/freedesktop/login1");
const QString kSessionPrefix = QStringLiteral("/org/freedesktop/login1/session/");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The login manager's objects under /org/freedesktop/login1.
class Login1Object : public QDBusVirtualObject {
public:
    explicit Login1Object(std::shared_ptr<Login1Stub::State> state) : state_(std::move(state)) {}

    QString introspect(const QString&) const override { return {}; }

    // Answers the manager, the seat and the sessions.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override
    {
        const QString path = m.path();
        const QVariantList args = m.arguments();
        std::lock_guard<std::mutex> l(state_->lock);
        if (path == kRoot && m.member() == QLatin1String("GetSessionByPID") && args.size() == 1) {
            auto it = state_->sessionOfPid.find(args[0].toUInt());
            if (it == state_->sessionOfPid.end())
                return c.send(m.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                                                 QStringLiteral("no session")));
            return c.send(m.createReply(QVariant::fromValue(QDBusObjectPath(sessionPath(it->second)))));
        }
        if (path == kRoot && m.member() == QLatin1String("Inhibit") && args.size() == 4) {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0)
                return c.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                 QStringLiteral("no pipe")));
            QStringList parts;
            for (const QVariant& a : args)
                parts << a.toString();
            state_->inhibitors.push_back({parts.join(QLatin1Char(':')).toStdString(), ends[0]});
            const bool sent = c.send(m.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]))));
            ::close(ends[1]); // the descriptor keeps its own copy
            return sent;
        }
        if (m.interface() == kProperties && m.member() == QLatin1String("Get") && args.size() == 2) {
            const QString property = args[1].toString();
            if (path == kRoot + QStringLiteral("/seat/seat0") && property == QLatin1String("ActiveSession")) {
                QDBusArgument active;
                active.beginStructure();
                active << QString::fromStdString(state_->active)
                       << QDBusObjectPath(state_->active.empty() ? QStringLiteral("/")
                                                                 : sessionPath(state_->active));
                active.endStructure();
                return c.send(m.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(active)))));
            }
            if (path.startsWith(kSessionPrefix) && property == QLatin1String("LockedHint")) {
                const std::string id = path.mid(kSessionPrefix.size()).toStdString();
                if (state_->sessions.count(id))
                    return c.send(
                        m.createReply(QVariant::fromValue(QDBusVariant(state_->locked.count(id) > 0))));
            }
            if (path.startsWith(kSessionPrefix) && property == QLatin1String("Id")) {
                const std::string id = path.mid(kSessionPrefix.size()).toStdString();
                if (state_->sessions.count(id))
                    return c.send(
                        m.createReply(QVariant::fromValue(QDBusVariant(QString::fromStdString(id)))));
            }
        }
        return c.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                         QStringLiteral("not served")));
    }

private:
    static QString sessionPath(const std::string& id) { return kSessionPrefix + QString::fromStdString(id); }

    std::shared_ptr<Login1Stub::State> state_;
};

} // namespace

// Serves the manager's objects from a thread of their own and waits until it owns the name.
Login1Stub::Login1Stub() : state_(std::make_shared<State>())
{
    busApp();
    bus_ = std::make_unique<BusObjectThread>(BusObjectThread::Options{
        plat::bus::address(plat::bus::Bus::System).toStdString(), QStringLiteral("qvrtest-login1-"), kRoot,
        true, kService, [state = state_] { return std::make_unique<Login1Object>(state); }});
}

// Closes the inhibitors' read ends.
Login1Stub::~Login1Stub()
{
    bus_.reset();
    std::lock_guard<std::mutex> l(state_->lock);
    for (State::Inhibitor& i : state_->inhibitors)
        if (i.readEnd >= 0)
            ::close(i.readEnd);
    state_->inhibitors.clear();
}

// An inhibitor is held while its pipe's write end is open somewhere.
std::vector<std::string> Login1Stub::heldInhibitors() const
{
    std::vector<std::string> held;
    std::lock_guard<std::mutex> l(state_->lock);
    for (const State::Inhibitor& i : state_->inhibitors) {
        pollfd p{i.readEnd, POLLIN, 0};
        if (::poll(&p, 1, 0) == 0)
            held.push_back(i.text);
    }
    return held;
}

// The signal from the manager's object, over the stub's own connection (which owns the name).
bool Login1Stub::prepareForSleep(bool start)
{
    const QString name = bus_->connectionName();
    if (name.isEmpty())
        return false;
    QDBusMessage signal = QDBusMessage::createSignal(kRoot, QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << start;
    return QDBusConnection(name).send(signal);
}

// The session's LockedHint.
void Login1Stub::setLocked(const std::string& id, bool locked)
{
    std::lock_guard<std::mutex> l(state_->lock);
    if (locked)
        state_->locked.insert(id);
    else
        state_->locked.erase(id);
}

// The session and the process in it.
void Login1Stub::addSession(const std::string& id, std::uint32_t pid)
{
    std::lock_guard<std::mutex> l(state_->lock);
    state_->sessions[id] = true;
    state_->sessionOfPid[pid] = id;
}

// seat0's active session.
void Login1Stub::setActiveSession(const std::string& id)
{
    std::lock_guard<std::mutex> l(state_->lock);
    state_->active = id;
}

} // namespace qvrtest
