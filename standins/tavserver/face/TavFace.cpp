#include "TavFace.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

#include <unistd.h>

#include "plat/trace.h"
#include "platbus/bus.h"
#include "common/TavTaskNotifyCallback.h"
#include "tavbus/TavBusNames.h"

// The face over both connections.
TavFace::TavFace(const QDBusConnection& system, const QDBusConnection& session)
    : system_(system), session_(session),
      serverWatcher_(tavbus::ServerName(), system, QDBusServiceWatcher::WatchForRegistration)
{
    // A server started again forgets its faces: register with it again.
    QObject::connect(&serverWatcher_, &QDBusServiceWatcher::serviceRegistered, &serverWatcher_,
                     [this](const QString&) {
                         registerWithServer();
                         tray_->Refresh();
                     });
    tray_ = std::make_unique<TavTray>(system_, session_, [this](const CLSID& clsid, ULONG task, ULONG value) {
        forward(clsid, QStringLiteral("OnEventNotify"), task, value, tavbus::TaskPath(task), std::nullopt);
    });
}

// The name and the objects go.
TavFace::~TavFace()
{
    session_.unregisterService(tavbus::FaceName());
    session_.unregisterObject(QString::fromLatin1(tavbus::kFacePath));
    system_.unregisterObject(QString::fromLatin1(tavbus::kFacePath));
}

// The object on both buses, the name on the session bus, then the server (when it cannot be
// reached now, the face registers once it appears).
bool TavFace::Start()
{
    const QString path = QString::fromLatin1(tavbus::kFacePath);
    if (!system_.registerVirtualObject(path, this) || !session_.registerVirtualObject(path, this)) {
        plat::trace("TavFace: the face's path is taken");
        return false;
    }
    if (!session_.registerService(tavbus::FaceName())) {
        plat::trace("TavFace: another face runs for this user");
        return false;
    }
    registerWithServer();
    session_.connect(QString(), QString::fromLatin1(tavbus::kServerPath), QStringLiteral("org.qvr.TavServer"),
                     QStringLiteral("TavSwitchToUACMode"), tray_.get(), SLOT(switched()));
    tray_->Refresh();
    return true;
}

// RegisterFace, which starts the server when it does not run.
bool TavFace::registerWithServer()
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        tavbus::ServerName(), QString::fromLatin1(tavbus::kServerPath),
        QString::fromLatin1(tavbus::kFaceRegistryInterface), QStringLiteral("RegisterFace"));
    HRESULT hr = S_OK;
    plat::bus::call(system_, m, hr);
    if (FAILED(hr))
        plat::tracef("TavFace: not registered with the server (0x%08X)", static_cast<unsigned>(hr));
    return SUCCEEDED(hr);
}

// The face's interface, for tools.
QString TavFace::introspect(const QString&) const
{
    return QStringLiteral("<interface name=\"org.qvr.TavFace\">"
                          "<method name=\"TaskEvent\"><arg type=\"u\" direction=\"in\"/><arg type=\"u\" "
                          "direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method>"
                          "<method name=\"TaskStatus\"><arg type=\"u\" direction=\"in\"/><arg type=\"u\" "
                          "direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method>"
                          "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" "
                          "direction=\"in\"/><arg type=\"u\" direction=\"in\"/><arg type=\"o\" "
                          "direction=\"in\"/><arg type=\"i\" direction=\"out\"/></method>"
                          "<method name=\"NotifyStatus\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" "
                          "direction=\"in\"/><arg type=\"u\" direction=\"in\"/><arg type=\"o\" "
                          "direction=\"in\"/><arg type=\"i\" direction=\"out\"/></method></interface>");
}

// TaskEvent and TaskStatus from the server on the system bus; Notify and NotifyStatus from this user
// on the session bus.
bool TavFace::handleMessage(const QDBusMessage& m, const QDBusConnection& c)
{
    if (m.type() != QDBusMessage::MethodCallMessage || m.interface() != QLatin1String(tavbus::kFaceInterface))
        return false;
    const QVariantList a = m.arguments();
    const bool fromSystem = c.name() == system_.name();
    if (trayMessage(m, c, fromSystem))
        return true;
    if (fromSystem) {
        const bool status = m.member() == QLatin1String("TaskStatus");
        if ((!status && m.member() != QLatin1String("TaskEvent")) || m.signature() != QLatin1String("uus"))
            return false;
        if (plat::bus::nameOwner(system_, tavbus::ServerName()) != m.service()) {
            plat::trace("TavFace: task event not from the server, dropped");
            return true;
        }
        const std::optional<GUID> clsid = plat::bus::parseGuid(a[2].toString());
        const ULONG task = a[0].toUInt();
        if (clsid)
            forward(*clsid, status ? QStringLiteral("OnStatusNotify") : QStringLiteral("OnEventNotify"), task,
                    a[1].toUInt(), tavbus::TaskPath(task), std::nullopt);
        return true;
    }
    const bool event = m.member() == QLatin1String("Notify");
    if ((!event && m.member() != QLatin1String("NotifyStatus")) || m.signature() != QLatin1String("suuo"))
        return false;
    if (plat::bus::connectionUid(session_, m.service()) != ::getuid())
        return c.send(m.createErrorReply(QDBusError::AccessDenied, QStringLiteral("another user")));
    const std::optional<GUID> clsid = plat::bus::parseGuid(a[0].toString());
    if (!clsid)
        return c.send(m.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("not a CLSID")));
    m.setDelayedReply(true);
    forward(*clsid, event ? QStringLiteral("OnEventNotify") : QStringLiteral("OnStatusNotify"), a[1].toUInt(),
            a[2].toUInt(), a[3].value<QDBusObjectPath>().path(), m);
    return true;
}

// Balloon and HideBalloon only from the server; TrayState, ChooseItem, ActivateIcon and ClickBalloon
// only from this user.
bool TavFace::trayMessage(const QDBusMessage& m, const QDBusConnection& c, bool fromSystem)
{
    const QVariantList a = m.arguments();
    const QString member = m.member();
    const bool balloon = member == QLatin1String("Balloon") && m.signature() == QLatin1String("iuusss");
    const bool hide = member == QLatin1String("HideBalloon") && m.signature() == QLatin1String("i");
    if (balloon || hide) {
        if (!fromSystem || plat::bus::nameOwner(system_, tavbus::ServerName()) != m.service())
            return true;
        if (hide) {
            tray_->HideBalloon(a[0].toInt());
            return true;
        }
        if (plat::bus::parseGuid(a[3].toString()))
            tray_->ShowBalloon(a[0].toInt(), a[1].toUInt(), a[2].toUInt(), a[4].toString(), a[5].toString());
        return true;
    }
    const bool state = member == QLatin1String("TrayState") && m.signature().isEmpty();
    const bool choose = member == QLatin1String("ChooseItem") && m.signature() == QLatin1String("iu");
    const bool click = member == QLatin1String("ClickBalloon") && m.signature() == QLatin1String("i");
    const bool activate = member == QLatin1String("ActivateIcon") && m.signature() == QLatin1String("i");
    if (!state && !choose && !click && !activate)
        return false;
    if (fromSystem || plat::bus::connectionUid(session_, m.service()) != ::getuid())
        return c.send(m.createErrorReply(QDBusError::AccessDenied, QStringLiteral("another user")));
    if (state) {
        tray_->Refresh();
        return c.send(m.createReply(tray_->State()));
    }
    if (click)
        return c.send(m.createReply(tray_->ClickBalloon(a[0].toInt())));
    if (activate)
        return c.send(m.createReply(tray_->Activate(a[0].toInt())));
    return c.send(m.createReply(tray_->Choose(a[0].toInt(), a[1].toUInt())));
}

namespace {

// A delivery the class's run could not take is tried again this often: while the run's job goes on
// for up to ten minutes after the event, once a run ends (or the one started for it found the
// ending one still there) for up to half a minute more.
constexpr int kRetryMs = 250;
constexpr qint64 kBusyForMs = 10 * 60 * 1000;
constexpr qint64 kEndingForMs = 30 * 1000;

// Whether a start's failure may be the ending run's: the one started for the event gave up.
bool StartMayWork(HRESULT hr)
{
    return hr == RPC_E_DISCONNECTED || hr == HRESULT_FROM_WIN32(ERROR_TIMEOUT);
}

// Whether the class's run did not take the call: it answered that a later run must, or the call
// never reached a live object (the run went, or gave up its objects).
bool CallNotTaken(const QDBusMessage& reply, HRESULT hr)
{
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QDBusError::ErrorType type = QDBusError(reply).type();
        return type == QDBusError::ServiceUnknown || type == QDBusError::UnknownObject ||
               type == QDBusError::Disconnected;
    }
    return hr == CO_E_SERVER_STOPPING || hr == RPC_E_SERVERCALL_RETRYLATER;
}

} // namespace

// Starts the class when nothing owns its name, then calls it.
void TavFace::forward(const CLSID& clsid, const QString& method, ULONG taskId, ULONG value,
                      const QString& taskPath, std::optional<QDBusMessage> replyTo)
{
    QElapsedTimer since;
    since.start();
    deliver(Delivery{clsid, method, taskId, value, taskPath, std::move(replyTo), since, QElapsedTimer()});
}

// Tries the delivery again a little later while its time lasts; else it fails with `hr`.
void TavFace::retry(Delivery d, HRESULT hr)
{
    // A busy run, and a run that ends (its job may run on), hold the event within the whole bound;
    // the half minute for the next run counts from the first try that found none to take it.
    if (hr == RPC_E_SERVERCALL_RETRYLATER || hr == CO_E_SERVER_STOPPING)
        d.ending.invalidate();
    else if (!d.ending.isValid())
        d.ending.start();
    const bool over = d.since.elapsed() >= kBusyForMs + kEndingForMs ||
                      (d.ending.isValid() ? d.ending.elapsed() >= kEndingForMs : d.since.elapsed() >= kBusyForMs);
    if (over) {
        plat::tracef("TavFace: class %s did not take the event in time, dropped (0x%08X)",
                     plat::bus::guidText(d.clsid).toStdString().c_str(), static_cast<unsigned>(hr));
        answer(d.replyTo, hr);
        return;
    }
    QTimer::singleShot(kRetryMs, &serverWatcher_, [this, d = std::move(d)]() mutable { deliver(std::move(d)); });
}

// One try: the start when nothing owns the name, then the call.
void TavFace::deliver(Delivery d)
{
    const QString name = plat::bus::serviceName(d.clsid);
    if (!plat::bus::nameOwner(session_, name).isEmpty()) {
        call(std::move(d));
        return;
    }
    QDBusMessage start = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("StartServiceByName"));
    start.setArguments({name, 0u});
    auto* watcher =
        new QDBusPendingCallWatcher(session_.asyncCall(start, plat::bus::callTimeoutMs()), &serverWatcher_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &serverWatcher_,
                     [this, d](QDBusPendingCallWatcher* w) mutable {
                         w->deleteLater();
                         const HRESULT hr = plat::bus::replyResult(w->reply());
                         if (FAILED(hr)) {
                             plat::tracef("TavFace: class %s not started (0x%08X)",
                                          plat::bus::guidText(d.clsid).toStdString().c_str(),
                                          static_cast<unsigned>(hr));
                             if (StartMayWork(hr))
                                 retry(std::move(d), hr);
                             else
                                 answer(d.replyTo, hr);
                             return;
                         }
                         call(std::move(d));
                     });
}

// The call to the name's owner, once it is known to run as this user.
void TavFace::call(Delivery d)
{
    const QString owner = plat::bus::nameOwner(session_, plat::bus::serviceName(d.clsid));
    if (owner.isEmpty()) {
        retry(std::move(d), REGDB_E_CLASSNOTREG);
        return;
    }
    if (plat::bus::connectionUid(session_, owner) != ::getuid()) {
        plat::trace("TavFace: the class's owner is not this user, not called");
        answer(d.replyTo, E_ACCESSDENIED);
        return;
    }
    QDBusMessage m = QDBusMessage::createMethodCall(owner, plat::bus::classPath(d.clsid),
                                                    QString::fromLatin1(tavbus::kNotifyInterface), d.method);
    m.setArguments({d.taskId, d.value, QVariant::fromValue(QDBusObjectPath(d.taskPath))});
    auto* watcher =
        new QDBusPendingCallWatcher(session_.asyncCall(m, plat::bus::callTimeoutMs()), &serverWatcher_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &serverWatcher_,
                     [this, d](QDBusPendingCallWatcher* w) mutable {
                         w->deleteLater();
                         const QDBusMessage reply = w->reply();
                         HRESULT hr = plat::bus::replyResult(reply);
                         if (SUCCEEDED(hr))
                             hr = reply.signature() == QLatin1String("i")
                                      ? static_cast<HRESULT>(reply.arguments().first().toInt())
                                      : E_UNEXPECTED;
                         if (CallNotTaken(reply, hr)) {
                             retry(std::move(d), hr);
                             return;
                         }
                         answer(d.replyTo, hr);
                     });
}

// The relayed call's reply.
void TavFace::answer(const std::optional<QDBusMessage>& replyTo, HRESULT hr)
{
    if (replyTo)
        session_.send(replyTo->createReply(static_cast<int>(hr)));
}
