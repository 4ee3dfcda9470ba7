// The keep-awake request: a "sleep" block inhibitor of the login manager, held while the job's
// window lives.
#include "S2PCScanProcessor.h"

#include "TavS2PCLog.h"

#include <platbus/login.h>

// Takes the block when asked and not held; gives it back otherwise.
void CS2PCScanProcessor::DoNotSleep(BOOL bNoSleep)
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE("Param : bNoSleep(%d)\n", bNoSleep);
    QString error;
    if (!plat::bus::login::hold(m_nSleepBlock, bNoSleep, QStringLiteral("sleep"),
                                QStringLiteral("Calder.TavS2PC"), QStringLiteral("Scanning to the PC"),
                                QStringLiteral("block"), &error) &&
        bNoSleep)
        S2PC_ERROR("DoNotSleep: no sleep block: %s", error.toStdString().c_str());
}
