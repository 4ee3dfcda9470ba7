#include "alertcore/FunctionTrace.h"

#include "alertcore/SingletonLogger.h"
#include "common/Singleton.h"

namespace Alert {

using LoggerUse = Singleton<SingletonLogger>::Use;

// Writes the entry line when there is a logger.
FunctionTrace::FunctionTrace(std::wstring functionName) : functionName_(std::move(functionName))
{
    LoggerUse logger;
    if (logger)
        logger->FunctionEntry(kAlertComponent, functionName_);
}

// Writes the exit line when there is a logger.
FunctionTrace::~FunctionTrace()
{
    LoggerUse logger;
    if (logger)
        logger->FunctionExit(kAlertComponent, functionName_);
}

// Writes the message under the function when there is a logger.
void FunctionTrace::Log(const std::wstring& message)
{
    LoggerUse logger;
    if (logger)
        logger->FunctionLog(kAlertComponent, functionName_, message);
}

} // namespace Alert
