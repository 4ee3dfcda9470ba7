// Logs the entry and exit of the scope's function, and messages under it.
#pragma once

#include <string>

#include "common/ILogger.h"

class FunctionTrace {
public:
    // A trace through a logger the caller keeps alive for the whole scope.
    FunctionTrace(ILogger* logger, const LogComponent* component, const std::wstring& functionName);
    // A trace through the process-wide logger (g_pLogger): each call holds the logger for its own
    // length, and nothing more is written once the logger has gone or been replaced.
    FunctionTrace(std::atomic<ILogger*>& logger, const LogComponent* component,
                  const std::wstring& functionName);
    ~FunctionTrace();
    FunctionTrace(const FunctionTrace&) = delete;
    FunctionTrace& operator=(const FunctionTrace&) = delete;

    // Writes a message under the function.
    void Log(const std::wstring& message);
    // Writes "return value = '<value>'.".
    void LogReturnValue(const std::wstring& value);

private:
    // Calls the logger when it is there (still the same one, for the process-wide logger).
    template <class Call> void Call_(Call call);

    ILogger* logger_;
    bool global_ = false; // logger_ came from g_pLogger
    const LogComponent* component_;
    std::wstring functionName_;
};
