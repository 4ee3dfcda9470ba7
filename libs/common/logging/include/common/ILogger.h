// The application's view of its logger.
#pragma once

#include <atomic>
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
// SingletonLogger::DestroyInstance(). Any thread may read it. A thread that may still run while the
// logger goes (see SingletonLogger::DestroyInstance) calls it through a LoggerUse or a FunctionTrace
// made from g_pLogger itself, never through a copy of the pointer kept across calls.
extern std::atomic<ILogger*> g_pLogger;

// A hold on the logger that g_pLogger names, for one call: while a hold lives the logger is not
// deleted (SingletonLogger::DestroyInstance waits for it). Keep it for one call only.
class LoggerUse {
public:
    LoggerUse();
    ~LoggerUse();
    LoggerUse(const LoggerUse&) = delete;
    LoggerUse& operator=(const LoggerUse&) = delete;

    // The logger g_pLogger named when the hold was taken, or null.
    ILogger* get() const { return logger_; }

    // Waits until no hold taken before this call is held any more.
    static void WaitForHolders();

private:
    ILogger* logger_;
};
