// IoDirect's file logger, made on first use.
#include "IoDirectLogger.h"

#include "Services/Logger.h"

// The logger of everything the device-manager port logs.
AbstractLogger& IODMLogger()
{
    static Logger<PrintingPolicyFile> logger("IODM");
    return logger;
}
