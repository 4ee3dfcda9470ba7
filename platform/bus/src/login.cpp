// The login manager's inhibitor lock.
#include "platbus/login.h"

#include "platbus/bus.h"

#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

namespace plat::bus::login {

int inhibit(const QString& what, const QString& who, const QString& why, const QString& mode, QString* error)
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    m << what << who << why << mode;
    HRESULT hr = S_OK;
    const QDBusMessage reply = call(connection(Bus::System), m, hr);
    if (FAILED(hr) || reply.arguments().isEmpty()) {
        if (error)
            *error = reply.errorMessage().isEmpty() ? QStringLiteral("no reply") : reply.errorMessage();
        return -1;
    }
    const QDBusUnixFileDescriptor fd = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().first());
    if (!fd.isValid()) {
        if (error)
            *error = QStringLiteral("no descriptor in the reply");
        return -1;
    }
    // The reply's copy closes with it.
    return ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
}

bool hold(int& fd, bool wanted, const QString& what, const QString& who, const QString& why,
          const QString& mode, QString* error)
{
    if (!wanted) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    } else if (fd < 0) {
        fd = inhibit(what, who, why, mode, error);
    }
    return fd >= 0;
}

} // namespace plat::bus::login
