// The monitors' meeting on the session bus.
#include "brisel/PrinterStatusBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <unistd.h>

#include <atomic>

#include "platbus/bus.h"
#include "statusmon/Logger.h"
#include "statusmonui/StatusMonitorWindow.h"

namespace {

// The uid the calls must come from; this process's unless a test set another.
std::atomic<std::uint32_t> g_ownUid{static_cast<std::uint32_t>(::getuid())};

} // namespace

// The uid calls must come from.
void PrinterStatusBus::SetOwnUidForTests(std::uint32_t uid)
{
    g_ownUid = uid;
}

// "P" and the port's UTF-8 bytes in hexadecimal (a name element may not begin with a digit).
QString PrinterStatusBus::NameOfPort(const std::wstring& port)
{
    return QString::fromLatin1(kPrefix) + QLatin1Char('P') +
           QString::fromLatin1(QString::fromStdWString(port).toUtf8().toHex());
}

// The first monitor name the bus lists.
QString PrinterStatusBus::FirstMonitor(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return {};
    const QStringList names = bus.interface()->registeredServiceNames().value();
    for (const QString& name : names)
        if (name.startsWith(QLatin1String(kPrefix)))
            return name;
    return {};
}

// TrayProc of a monitor; 0 for a failed call or one not answered within the bound.
unsigned PrinterStatusBus::CallTrayProc(const QDBusConnection& bus, const QString& name, unsigned byUser,
                                        int timeoutMs)
{
    QDBusMessage m = QDBusMessage::createMethodCall(name, QLatin1String(kPath), QLatin1String(kInterface),
                                                    QStringLiteral("TrayProc"));
    m << byUser;
    // The other monitor may ask its user, whose question closes itself before the bound.
    const QDBusMessage reply = bus.call(m, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        Logger::Instance()->WriteUserLog(L"The running status monitor gave no answer within %d s: %ls",
                                         timeoutMs / 1000, reply.errorMessage().toStdWString().c_str());
        return 0;
    }
    return reply.arguments().first().toUInt();
}

// Activate of a monitor.
bool PrinterStatusBus::CallActivate(const QDBusConnection& bus, const QString& name)
{
    HRESULT hr = S_OK;
    plat::bus::call(bus,
                    QDBusMessage::createMethodCall(name, QLatin1String(kPath), QLatin1String(kInterface),
                                                   QStringLiteral("Activate")),
                    hr);
    return SUCCEEDED(hr);
}

PrinterStatusBus::PrinterStatusBus(StatusMonitorWindow* dialog)
    : m_dialog(dialog), m_bus(plat::bus::connection(plat::bus::Bus::Session))
{
}

// The object, the port's name and the uninstall signal.
bool PrinterStatusBus::Publish(const std::wstring& port)
{
    if (!m_bus.isConnected())
        return false;
    m_bus.registerObject(QLatin1String(kPath), this, QDBusConnection::ExportScriptableSlots);
    m_bus.connect(QString(), QStringLiteral("/Calder/Application"), QStringLiteral("org.qvr.Calder"),
                  QStringLiteral("StartWexUninstall"), this, SLOT(StartWexUninstall()));
    plat::bus::connection(plat::bus::Bus::System)
        .connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                 QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                 SLOT(PrepareForSleep(bool)));
    if (!m_bus.registerService(NameOfPort(port))) {
        Logger::Instance()->WriteUserLog(L"PrinterStatusBus: the name is not had: %ls",
                                         m_bus.lastError().message().toStdWString().c_str());
        return false;
    }
    return true;
}

// The sender's uid is this process's.
bool PrinterStatusBus::FromOurUser()
{
    if (!calledFromDBus())
        return true;
    const auto uid = plat::bus::connectionUid(connection(), message().service());
    return uid && *uid == g_ownUid;
}

// The question of a start for another printer.
uint PrinterStatusBus::TrayProc(uint byUser)
{
    if (!FromOurUser()) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("another user"));
        return 0;
    }
    // Without a question for the user the answer is known now: it goes at once, and the dialog
    // shows its box afterwards.
    if (!m_dialog->TrayProcAsksTheUser(byUser)) {
        const uint answer = m_dialog->IsQuestionOpen() ? 3 : 1;
        QMetaObject::invokeMethod(
            this, [this, byUser] { m_dialog->OnTrayProc(byUser); }, Qt::QueuedConnection);
        return answer;
    }
    // The question waits for the user (within its time): the reply is sent when it is answered.
    setDelayedReply(true);
    const QDBusMessage request = message();
    QDBusConnection bus = connection();
    QMetaObject::invokeMethod(
        this,
        [this, request, bus, byUser]() mutable {
            bus.send(request.createReply(m_dialog->OnTrayProc(byUser)));
        },
        Qt::QueuedConnection);
    return 0;
}

// Comes forward.
void PrinterStatusBus::Activate()
{
    if (!FromOurUser()) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("another user"));
        return;
    }
    m_dialog->Activate();
}

// Closes as the Cancel command does.
void PrinterStatusBus::Close()
{
    if (!FromOurUser()) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("another user"));
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { m_dialog->OnCloseDialog(); }, Qt::QueuedConnection);
}

// The suite's removal, from this user only.
void PrinterStatusBus::StartWexUninstall()
{
    if (!FromOurUser()) {
        Logger::Instance()->WriteUserLog(L"StartWexUninstall of another user ignored");
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { m_dialog->OnWexUninstall(); }, Qt::QueuedConnection);
}

// Sleep and wake-up as the power events of the dialog.
void PrinterStatusBus::PrepareForSleep(bool start)
{
    m_dialog->OnPowerBroadcast(start ? StatusMonitorWindow::PBT_APMSUSPEND
                                     : StatusMonitorWindow::PBT_APMRESUMESUSPEND);
}
