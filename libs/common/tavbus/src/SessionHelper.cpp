#include "tavbus/SessionHelper.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <atomic>
#include <unistd.h>

#include "common/EnrollScrPrtDevices.h"
#include "plat/trace.h"
#include "platbus/bus.h"

namespace {

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");

// Set by each construction: the login manager answers on the system bus.
std::atomic<bool> g_sessionFunctions{false};

constexpr DWORD kPlatform9x = VER_PLATFORM_WIN32_WINDOWS;
constexpr DWORD kPlatformNT = VER_PLATFORM_WIN32_NT;

// The session path of this process.
QString ownSession(const QDBusConnection& c)
{
    QDBusMessage m = QDBusMessage::createMethodCall(kLogin1, QStringLiteral("/org/freedesktop/login1"),
                                                    QStringLiteral("org.freedesktop.login1.Manager"),
                                                    QStringLiteral("GetSessionByPID"));
    m.setArguments({static_cast<uint>(::getpid())});
    HRESULT hr = S_OK;
    QDBusMessage reply = plat::bus::call(c, m, hr);
    if (FAILED(hr) || reply.signature() != QLatin1String("o"))
        return {};
    return reply.arguments().first().value<QDBusObjectPath>().path();
}

// The path of seat0's active session.
QString activeSession(const QDBusConnection& c)
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        kLogin1, QStringLiteral("/org/freedesktop/login1/seat/seat0"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    m.setArguments({QStringLiteral("org.freedesktop.login1.Seat"), QStringLiteral("ActiveSession")});
    HRESULT hr = S_OK;
    QDBusMessage reply = plat::bus::call(c, m, hr);
    if (FAILED(hr) || reply.signature() != QLatin1String("v"))
        return {};
    const QDBusArgument active =
        reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
    if (active.currentSignature() != QLatin1String("(so)"))
        return {};
    QString id;
    QDBusObjectPath path;
    active.beginStructure();
    active >> id >> path;
    active.endStructure();
    return id.isEmpty() ? QString() : path.path();
}

// Whether the session's LockedHint says it is locked; a session that cannot be asked counts as
// locked.
bool sessionLocked(const QDBusConnection& c, const QString& session)
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        kLogin1, session, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    m.setArguments({QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("LockedHint")});
    HRESULT hr = S_OK;
    QDBusMessage reply = plat::bus::call(c, m, hr);
    if (FAILED(hr) || reply.signature() != QLatin1String("v"))
        return true;
    const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    return value.typeId() != QMetaType::Bool || value.toBool();
}

} // namespace

// The login manager is there when its name is owned or can be started.
SessionHelper::SessionHelper()
{
    QDBusConnection c = plat::bus::connection(plat::bus::Bus::System);
    g_sessionFunctions = c.isConnected() && plat::bus::available(c, kLogin1);
}

SessionHelper::~SessionHelper() = default;

// What the last construction found.
bool SessionHelper::HasSessionFunctions()
{
    return g_sessionFunctions;
}

// The table's row for the version.
int SessionHelper::KindOf(const OSVERSIONINFOEXW& v)
{
    if (v.dwPlatformId == kPlatform9x)
        return v.dwMinorVersion >= 10 ? 1 : 3;
    if (v.dwPlatformId != kPlatformNT)
        return 3;
    switch (v.dwMajorVersion) {
    case 4:
        return 4;
    case 5:
        return v.dwMinorVersion == 0 ? 2 : 5;
    case 6:
        return 6;
    default:
        return 0;
    }
}

// Kinds 5 and 6, and every NT system after them.
bool SessionHelper::IsMultiSession(const OSVERSIONINFOEXW& v)
{
    const int kind = KindOf(v);
    return kind == 5 || kind == 6 || (v.dwPlatformId == kPlatformNT && v.dwMajorVersion > 6);
}

// The running system through the table.
int SessionHelper::GetWindowsKind()
{
    return KindOf(CSystemHelper::RunningVersion());
}

// This process's session is seat0's active one and is not locked.
bool SessionHelper::IsActiveConsoleUnlocked()
{
    QDBusConnection c = plat::bus::connection(plat::bus::Bus::System);
    if (!c.isConnected())
        return false;
    const QString own = ownSession(c);
    if (own.isEmpty() || own != activeSession(c))
        return false;
    return !sessionLocked(c, own);
}

// A temporary enrolment object sends it.
bool SessionHelper::NotifyLiveUpdate()
{
    EnrollScrPrtDevices enroller;
    return enroller.NotifyLiveUpdate();
}

// This process's session against seat0's active one, where sessions are several.
void SessionHelper::NotifyLiveUpdateFromConsole()
{
    try {
        if (!IsMultiSession(CSystemHelper::RunningVersion())) {
            NotifyLiveUpdate();
            return;
        }
        if (!g_sessionFunctions) {
            plat::trace("SessionHelper: no login manager, no live-update notice");
            return;
        }
        QDBusConnection c = plat::bus::connection(plat::bus::Bus::System);
        const QString own = ownSession(c);
        const QString active = activeSession(c);
        if (own.isEmpty() || own != active) {
            plat::trace("SessionHelper: not the console's session, no live-update notice");
            return;
        }
        NotifyLiveUpdate();
    } catch (...) {
        plat::trace("SessionHelper: live-update notice dropped after an exception");
    }
}
