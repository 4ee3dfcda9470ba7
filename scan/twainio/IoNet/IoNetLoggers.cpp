// IoNet's file loggers, each made on first use.
#include "IoNetLoggers.h"

#include "Services/Logger.h"

// The port's verification reports.
AbstractLogger& IONWLogger()
{
    static Logger<PrintingPolicyFile> logger("IONW");
    return logger;
}

// The socket operations' lines.
AbstractLogger& SocketOperationsLogger()
{
    static Logger<PrintingPolicyFile> logger("SocketOperations");
    return logger;
}
