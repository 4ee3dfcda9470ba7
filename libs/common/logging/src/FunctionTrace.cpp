#include "common/FunctionTrace.h"

// Calls the logger when there is one and a component; through a hold on the process-wide logger
// when it came from there, and only while g_pLogger still names the same logger.
template <class Call> void FunctionTrace::Call_(Call call)
{
    if (logger_ == nullptr || component_ == nullptr)
        return;
    if (!global_) {
        call(logger_);
        return;
    }
    LoggerUse use;
    if (use.get() == logger_)
        call(logger_);
}

// Stores the three and logs the entry when there is a logger and a component.
FunctionTrace::FunctionTrace(ILogger* logger, const LogComponent* component, const std::wstring& functionName)
    : logger_(logger), component_(component), functionName_(functionName)
{
    Call_([&](ILogger* l) { l->FunctionEntry(component_, functionName_); });
}

// Takes the process-wide logger under a hold and logs the entry when there is one and a component.
FunctionTrace::FunctionTrace(std::atomic<ILogger*>& logger, const LogComponent* component,
                             const std::wstring& functionName)
    : logger_(nullptr), global_(&logger == &g_pLogger), component_(component), functionName_(functionName)
{
    if (!global_) {
        logger_ = logger.load();
        Call_([&](ILogger* l) { l->FunctionEntry(component_, functionName_); });
        return;
    }
    LoggerUse use;
    logger_ = use.get();
    if (logger_ != nullptr && component_ != nullptr)
        logger_->FunctionEntry(component_, functionName_);
}

// Logs the exit when there is a logger and a component.
FunctionTrace::~FunctionTrace()
{
    Call_([&](ILogger* l) { l->FunctionExit(component_, functionName_); });
}

// Writes a message under the function.
void FunctionTrace::Log(const std::wstring& message)
{
    Call_([&](ILogger* l) { l->FunctionLog(component_, functionName_, message); });
}

// Writes the function's return value.
void FunctionTrace::LogReturnValue(const std::wstring& value)
{
    Log(L"return value = '" + value + L"'.");
}
