#include "alertbase/FunctionTrace.h"

#include <atomic>

#include "alertbase/SingletonLogger.h"
#include "common/Singleton.h"

namespace Alert {

using LoggerUse = Singleton<SingletonLogger>::Use;

namespace {
std::atomic<const wchar_t*> g_component{kAlertComponent};
} // namespace

// The process's component from now on.
void FunctionTrace::SetComponent(const wchar_t* component)
{
    g_component.store(component);
}

// The process's component.
const wchar_t* FunctionTrace::Component()
{
    return g_component.load();
}

// Writes the entry line when there is a logger.
FunctionTrace::FunctionTrace(std::wstring functionName) : functionName_(std::move(functionName))
{
    LoggerUse logger;
    if (logger)
        logger->FunctionEntry(Component(), functionName_);
}

// Writes the exit line when there is a logger.
FunctionTrace::~FunctionTrace()
{
    LoggerUse logger;
    if (logger)
        logger->FunctionExit(Component(), functionName_);
}

// Writes the message under the function when there is a logger.
void FunctionTrace::Log(const std::wstring& message)
{
    LoggerUse logger;
    if (logger)
        logger->FunctionLog(Component(), functionName_, message);
}

} // namespace Alert
