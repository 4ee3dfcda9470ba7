// The application's view of its logger.
#pragma once

#include <string>

#include "common/LogComponent.h"

class ILogger {
public:
    virtual ~ILogger() = default;
    // Sends one line to the logger server.
    virtual bool Write(const LogComponent* component, int level, const std::wstring& text) = 0;
    // Writes the level's text, " >> " and the message.
    virtual bool Log(const LogComponent* component, int level, const std::wstring& message) = 0;
    // Writes a function's entry line and records it as open on this thread.
    virtual bool FunctionEntry(const LogComponent* component, const std::wstring& functionName) = 0;
    // Writes the exit line of this thread's most recently entered function.
    virtual bool FunctionExit(const LogComponent* component, const std::wstring& functionName) = 0;
    // Writes a message under this thread's most recently entered function.
    virtual bool FunctionLog(const LogComponent* component, const std::wstring& functionName,
                             const std::wstring& message) = 0;
};

// The process-wide logger pointer: set at start-up to SingletonLogger::Instance(), null after
// SingletonLogger::DestroyInstance().
extern ILogger* g_pLogger;
