// The keep-awake request: a "sleep" block inhibitor of the login manager, held while the job's
// window lives.
#include "S2PCScanProcessor.h"

#include "TavS2PCLog.h"

#include <platbus/bus.h>

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

// Takes the block when asked and not held; gives it back otherwise.
void CS2PCScanProcessor::DoNotSleep(BOOL bNoSleep)
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE("Param : bNoSleep(%d)\n", bNoSleep);
    if (!bNoSleep) {
        if (m_nSleepBlock >= 0)
            ::close(m_nSleepBlock);
        m_nSleepBlock = -1;
        return;
    }
    if (m_nSleepBlock >= 0)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Calder.TavS2PC") << QStringLiteral("Scanning to the PC")
         << QStringLiteral("block");
    const QDBusMessage reply = plat::bus::connection(plat::bus::Bus::System).call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        S2PC_ERROR("DoNotSleep: no sleep block: %s", reply.errorMessage().toStdString().c_str());
        return;
    }
    const QDBusUnixFileDescriptor fd = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().first());
    if (fd.isValid())
        m_nSleepBlock = ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
}
