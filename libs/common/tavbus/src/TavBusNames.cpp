#include "tavbus/TavBusNames.h"

#include "common/TavTaskManager.h"
#include "platbus/bus.h"

namespace tavbus {

// The name made from CLSID_TavServer.
QString ServerName()
{
    return plat::bus::serviceName(CLSID_TavServer);
}

// The server's name and ".Face".
QString FaceName()
{
    return ServerName() + QStringLiteral(".Face");
}

// "/TavServer/Task/" and the number.
QString TaskPath(ULONG taskId)
{
    return QString::fromLatin1(kTaskPathPrefix) + QString::number(taskId);
}

// Digits only after the prefix, a number from 1 that fits.
std::optional<ULONG> TaskOfPath(const QString& path)
{
    const QString prefix = QString::fromLatin1(kTaskPathPrefix);
    if (!path.startsWith(prefix))
        return std::nullopt;
    const QString digits = path.mid(prefix.size());
    if (digits.isEmpty() || digits.size() > 10 || digits.startsWith(u'0'))
        return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qulonglong id = digits.toULongLong(&ok);
    if (!ok || id > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<ULONG>(id);
}

} // namespace tavbus
