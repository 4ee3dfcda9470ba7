// IoHub's file logger, made on first use.
#include "IoHubLogger.h"

#include "Services/Logger.h"

// The logger of everything the I/O manager logs.
AbstractLogger& IOManagerLogger()
{
    static Logger<PrintingPolicyFile> logger("IOManager");
    return logger;
}
