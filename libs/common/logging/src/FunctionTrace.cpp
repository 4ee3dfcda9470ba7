#include "common/FunctionTrace.h"

// Stores the three and logs the entry when there is a logger and a component.
FunctionTrace::FunctionTrace(ILogger* logger, const LogComponent* component, const std::wstring& functionName)
    : logger_(logger), component_(component), functionName_(functionName)
{
    if (logger_ != nullptr && component_ != nullptr)
        logger_->FunctionEntry(component_, functionName_);
}

// Logs the exit when there is a logger and a component.
FunctionTrace::~FunctionTrace()
{
    if (logger_ != nullptr && component_ != nullptr)
        logger_->FunctionExit(component_, functionName_);
}

// Writes a message under the function.
void FunctionTrace::Log(const std::wstring& message)
{
    if (logger_ != nullptr && component_ != nullptr)
        logger_->FunctionLog(component_, functionName_, message);
}

// Writes the function's return value.
void FunctionTrace::LogReturnValue(const std::wstring& value)
{
    Log(L"return value = '" + value + L"'.");
}
