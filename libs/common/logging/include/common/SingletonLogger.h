// The process-wide logger: hands every line to the logger server, keeps each thread's open functions.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "Logger/IQVRLogger_CALDER.h"
#include "common/CriticalSection.h"
#include "common/ILogger.h"

class SingletonLogger : public ILogger {
public:
    // The instance, created on first call.
    static SingletonLogger* Instance();
    // Destroys the instance at shut-down: clears the process-wide logger pointer, waits for the calls
    // still under way through it (LoggerUse, FunctionTrace), then deletes the instance.
    // Shut-down order: workers that log are joined first; a thread still running afterwards reaches
    // the logger only through g_pLogger (LoggerUse or FunctionTrace), which then finds none. A raw
    // copy of the pointer must not outlive this call.
    static void DestroyInstance();

    // Reads the settings and creates the logger server; true only when the server was created, and
    // then the process-wide logger pointer (g_pLogger) is this logger.
    bool Initialize();

    bool Write(const LogComponent* component, int level, const std::wstring& text) override;
    bool Log(const LogComponent* component, int level, const std::wstring& message) override;
    bool FunctionEntry(const LogComponent* component, const std::wstring& functionName) override;
    bool FunctionExit(const LogComponent* component, const std::wstring& functionName) override;
    bool FunctionLog(const LogComponent* component, const std::wstring& functionName,
                     const std::wstring& message) override;

    // The names of the calling thread's open functions, oldest first (tests).
    std::deque<std::wstring> OpenFunctions();

    // The text of a level: CRITICAL, ERROR, WARNING, API, INFO, LOG for any other.
    static std::wstring LevelText(int level);

    ~SingletonLogger() override;

private:
    SingletonLogger();
    SingletonLogger(const SingletonLogger&) = delete;
    SingletonLogger& operator=(const SingletonLogger&) = delete;
    template <class T> friend class Singleton;

    // An interface pointer handed between threads.
    struct Stream {
        ComPtr<IQVRLogger_CALDER> held;
    };

    // The calling thread's open functions under this logger.
    std::deque<std::wstring>& ThreadQueue();
    // Sends one line to the server.
    bool Send(const LogComponent* component, int level, const BSTR& line);

    ComPtr<IQVRLogger_CALDER> logger_;
    std::unique_ptr<Stream> marshalled_;
    std::atomic<bool> loggingOn_;
    std::atomic<bool> multithreading_;
    std::atomic<bool> serverReady_; // logger_ and marshalled_ are set (once, in Initialize)
    const std::uint64_t id_;        // tells this logger's per-thread queues from an earlier one's
    CriticalSection streamLock_;
};
