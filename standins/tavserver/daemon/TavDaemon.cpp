#include "TavDaemon.h"

#include <QDBusMessage>

#include <cstring>

#include <unistd.h>

#include "plat/clock.h"
#include "plat/trace.h"
#include "platbus/bus.h"
#include "tavbus/TavBusNames.h"

namespace {

// How often the custom monitors are looked at; their intervals are at least a second.
constexpr int kTickMs = 250;

} // namespace

// The table's events go to the faces.
TavDaemon::TavDaemon(const QDBusConnection& system, const Options& options)
    : c_(system), options_(options),
      faceWatcher_(QString(), system, QDBusServiceWatcher::WatchForUnregistration)
{
    if (options_.testControl) {
        clock_ = std::make_shared<TavTestClock>();
        plat::setClock(clock_);
    }
    poller_ = std::make_unique<TavStatusPoller>(
        [this](ULONG taskId, const TavTaskTable::StatusBytes& bytes) {
            QMetaObject::invokeMethod(
                &ticker_, [this, taskId, bytes] { table_->StatusRead(taskId, bytes); }, Qt::QueuedConnection);
        },
        1, 1,
        [this](ULONG taskId) {
            QMetaObject::invokeMethod(&ticker_, [this, taskId] { table_->StatusSilent(taskId); }, Qt::QueuedConnection);
        });
    table_ = std::make_unique<TavTaskTable>(
        options_.taskFile, [this](const TavTaskEvent& e) { deliver(e); },
        [this](ULONG taskId, const TavStatusTarget& target) {
            if (poller_)
                poller_->Poll(taskId, target);
        });
    spooler_ = std::make_unique<TavSpoolerWatch>([this] { return table_->SpoolerTasksRun(); },
                                                 [this](const std::vector<TavSpoolerChange>& changes) {
                                                     QMetaObject::invokeMethod(
                                                         &ticker_, [this, changes] { table_->SpoolerChanged(changes); },
                                                         Qt::QueuedConnection);
                                                 });
    stub_ = std::make_unique<TavServerStub>(c_, *table_,
                                            [this](const QDBusMessage& m, const QDBusConnection& c,
                                                   std::uint32_t caller) { return extension(m, c, caller); });
    QObject::connect(&faceWatcher_, &QDBusServiceWatcher::serviceUnregistered, &faceWatcher_,
                     [this](const QString& name) {
                         faceWatcher_.removeWatchedService(name);
                         faces_.erase(name);
                     });
    QObject::connect(&ticker_, &QTimer::timeout, &ticker_, [this] { table_->RunDue(plat::tickMs()); });
}

// The reads and the monitors go before the connection; a read's bytes still queued go with the
// ticker.
TavDaemon::~TavDaemon()
{
    ticker_.stop();
    poller_.reset();
    spooler_.reset();
    c_.unregisterService(tavbus::ServerName());
    c_.unregisterObject(QString::fromLatin1(tavbus::kServerPath), QDBusConnection::UnregisterTree);
    stub_.reset();
    table_.reset();
    if (clock_)
        plat::setClock(nullptr);
}

// Tasks first, so a caller that starts the server finds them.
bool TavDaemon::Start()
{
    table_->Load();
    if (!stub_->Register()) {
        plat::trace("TavDaemon: /TavServer is taken");
        return false;
    }
    if (!c_.registerService(tavbus::ServerName())) {
        plat::trace("TavDaemon: name not owned: " + c_.lastError().message().toStdString());
        return false;
    }
    if (!options_.testControl)
        ticker_.start(kTickMs);
    return true;
}

// RegisterFace, the balloons and their clicks from any user; the test control from this server's user only.
bool TavDaemon::extension(const QDBusMessage& m, const QDBusConnection& c, std::uint32_t caller)
{
    const QString interface = m.interface();
    if (interface == QLatin1String(tavbus::kFaceRegistryInterface) &&
        m.member() == QLatin1String("RegisterFace") && m.signature().isEmpty()) {
        faces_[m.service()] = caller;
        faceWatcher_.addWatchedService(m.service());
        return c.send(m.createReply(static_cast<int>(S_OK)));
    }
    if (interface == QLatin1String(tavbus::kFaceRegistryInterface) &&
        m.member() == QLatin1String("TrayTasks") && m.signature().isEmpty())
        return c.send(m.createReply(trayTasks(caller)));
    if (interface == QLatin1String(tavbus::kFaceRegistryInterface) &&
        m.member() == QLatin1String("BalloonClicked") && m.signature() == QLatin1String("i"))
        return c.send(m.createReply(static_cast<int>(balloonClicked(caller, m.arguments()[0].toInt()))));
    if (interface == QLatin1String(tavbus::kBalloonInterface))
        return balloon(m, c, caller);
    if (interface != QLatin1String(tavbus::kTestInterface) || !options_.testControl)
        return false;
    return testControl(m, c, caller);
}

// PrepareBalloon, ShowBalloon and HideBalloon, recorded with their caller.
bool TavDaemon::balloon(const QDBusMessage& m, const QDBusConnection& c, std::uint32_t caller)
{
    const QVariantList a = m.arguments();
    const QString member = m.member();
    const QString sig = m.signature();
    TavBalloonCall call;
    call.owner = caller;
    if ((member == QLatin1String("PrepareBalloon") || member == QLatin1String("HideBalloon")) &&
        sig == QLatin1String("i")) {
        call.kind = member == QLatin1String("HideBalloon") ? TavBalloonCall::Kind::Hide
                                                           : TavBalloonCall::Kind::Prepare;
        call.iconId = a[0].toInt();
    } else if (member == QLatin1String("ShowBalloon") && sig == QLatin1String("iuuussss")) {
        const std::optional<GUID> click = plat::bus::parseGuid(a[4].toString());
        const std::optional<GUID> close = plat::bus::parseGuid(a[5].toString());
        if (!click || !close)
            return c.send(m.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("not a CLSID")));
        call = {TavBalloonCall::Kind::Show,
                caller,
                a[0].toInt(),
                a[1].toUInt(),
                a[2].toUInt(),
                a[3].toUInt(),
                *click,
                *close,
                a[6].toString().toStdWString(),
                a[7].toString().toStdWString()};
    } else {
        return false;
    }
    toFaces(caller, call);
    balloons_.push_back(std::move(call));
    return c.send(m.createReply(static_cast<int>(S_OK)));
}

// The caller's running tray icon and menu tasks, one line each: number, monitor record in hex,
// the class of its action.
QStringList TavDaemon::trayTasks(std::uint32_t caller) const
{
    QStringList lines;
    for (const TavTask& t : table_->Tasks()) {
        if (t.owner != caller || !t.running || t.monitor.size() < 12 || t.action.size() < 44)
            continue;
        const std::uint32_t type = static_cast<std::uint32_t>(t.monitor[4]) | (t.monitor[5] << 8) |
                                   (t.monitor[6] << 16) | (static_cast<std::uint32_t>(t.monitor[7]) << 24);
        if (type != 0x50000 && type != 0x50001)
            continue;
        GUID action{};
        std::memcpy(&action, t.action.data() + 28, sizeof action);
        lines << QString::number(t.id) + QLatin1Char(' ') +
                     QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(t.monitor.data()),
                                                    static_cast<int>(t.monitor.size()))
                                             .toHex()) +
                     QLatin1Char(' ') + plat::bus::guidText(action);
    }
    return lines;
}

// A click on the caller's balloon still up at the icon goes to the class that balloon named.
HRESULT TavDaemon::balloonClicked(std::uint32_t caller, LONG iconId)
{
    for (auto it = balloons_.rbegin(); it != balloons_.rend(); ++it) {
        if (it->owner != caller || it->iconId != iconId || it->kind == TavBalloonCall::Kind::Prepare)
            continue;
        if (it->kind == TavBalloonCall::Kind::Hide)
            break;
        return table_->BalloonClicked(caller, iconId, it->clickClass);
    }
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

// A balloon shown or hidden goes on to the faces of its caller, which show it at their icon.
void TavDaemon::toFaces(std::uint32_t caller, const TavBalloonCall& call)
{
    if (call.kind == TavBalloonCall::Kind::Prepare)
        return;
    for (const auto& [face, uid] : faces_) {
        if (uid != caller)
            continue;
        const bool show = call.kind == TavBalloonCall::Kind::Show;
        QDBusMessage m = QDBusMessage::createMethodCall(
            face, QString::fromLatin1(tavbus::kFacePath), QString::fromLatin1(tavbus::kFaceInterface),
            show ? QStringLiteral("Balloon") : QStringLiteral("HideBalloon"));
        if (show)
            m.setArguments({call.iconId, call.timeoutMs, call.iconKind, plat::bus::guidText(call.clickClass),
                            QString::fromStdWString(call.title), QString::fromStdWString(call.text)});
        else
            m.setArguments({call.iconId});
        m.setAutoStartService(false);
        c_.send(m);
    }
}

// Advance, Fire, FireData, FireStatus, Spooler and Balloons, for this server's user.
bool TavDaemon::testControl(const QDBusMessage& m, const QDBusConnection& c, std::uint32_t caller)
{
    const QVariantList a = m.arguments();
    if (caller != ::geteuid())
        return c.send(m.createErrorReply(QDBusError::AccessDenied, QStringLiteral("test control")));
    if (m.member() == QLatin1String("Advance") && m.signature() == QLatin1String("u")) {
        clock_->advance(a[0].toUInt());
        table_->RunDue(clock_->nowMs());
        return c.send(m.createReply(static_cast<int>(S_OK)));
    }
    if (m.member() == QLatin1String("Fire") && m.signature() == QLatin1String("uu"))
        return c.send(m.createReply(static_cast<int>(table_->Fire(a[0].toUInt(), a[1].toUInt()))));
    if (m.member() == QLatin1String("FireData") && m.signature() == QLatin1String("uuay")) {
        const QByteArray bytes = a[2].toByteArray();
        const std::vector<BYTE> data(bytes.begin(), bytes.end());
        return c.send(m.createReply(static_cast<int>(table_->Fire(a[0].toUInt(), a[1].toUInt(), data))));
    }
    if (m.member() == QLatin1String("FireStatus") && m.signature() == QLatin1String("uu"))
        return c.send(m.createReply(static_cast<int>(table_->FireStatus(a[0].toUInt(), a[1].toUInt()))));
    if (m.member() == QLatin1String("Spooler") && m.signature().isEmpty())
        return c.send(m.createReply(static_cast<int>(spooler_->Watching() ? S_OK : S_FALSE)));
    if (m.member() == QLatin1String("Balloons") && m.signature().isEmpty()) {
        QStringList lines;
        for (const TavBalloonCall& b : balloons_)
            lines << QString::fromStdString(b.Describe());
        return c.send(m.createReply({static_cast<int>(S_OK), lines}));
    }
    return false;
}

// TaskEvent (or TaskStatus) to every face of the task's owner, of every user for the machine's task,
// not waiting for it.
void TavDaemon::deliver(const TavTaskEvent& e)
{
    const QString method =
        e.kind == TavTaskEvent::Kind::Status ? QStringLiteral("TaskStatus") : QStringLiteral("TaskEvent");
    for (const auto& [face, uid] : faces_) {
        if (uid != e.owner && !e.everyone)
            continue;
        QDBusMessage m = QDBusMessage::createMethodCall(face, QString::fromLatin1(tavbus::kFacePath),
                                                        QString::fromLatin1(tavbus::kFaceInterface), method);
        m.setArguments({e.taskId, e.value, plat::bus::guidText(e.actionClass)});
        m.setAutoStartService(false);
        c_.send(m);
    }
}
