// Logs the entry and exit of the scope's function, and messages under it.
#pragma once

#include <string>

#include "common/ILogger.h"

class FunctionTrace {
public:
    FunctionTrace(ILogger* logger, const LogComponent* component, const std::wstring& functionName);
    ~FunctionTrace();
    FunctionTrace(const FunctionTrace&) = delete;
    FunctionTrace& operator=(const FunctionTrace&) = delete;

    // Writes a message under the function.
    void Log(const std::wstring& message);
    // Writes "return value = '<value>'.".
    void LogReturnValue(const std::wstring& value);

private:
    ILogger* logger_;
    const LogComponent* component_;
    std::wstring functionName_;
};
