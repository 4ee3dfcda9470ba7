// The alert program's logger: lines go to the logger server named by the "alertlogsettings" entry;
// each thread keeps its own stack of open functions.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "Logger/IQVRLogger_CALDER.h"
#include "alertbase/ILogger.h"

namespace Alert {

class SingletonLogger final : public ILogger {
public:
    // The process-wide logger, created on first call.
    static SingletonLogger* Instance();
    // Deletes the logger once the calls under way through Instance's holds have ended.
    static void DestroyInstance();

    // Reads the settings and creates the logger server; true only when logging is on and it was created.
    bool Initialize();

    bool Write(const std::wstring& component, int level, const std::wstring& text) override;
    bool Log(const std::wstring& component, int level, const std::wstring& message) override;
    bool FunctionEntry(const std::wstring& component, const std::wstring& name) override;
    bool FunctionExit(const std::wstring& component, const std::wstring& name) override;
    bool FunctionLog(const std::wstring& component, const std::wstring& name,
                     const std::wstring& message) override;

    // The calling thread's open functions, oldest first.
    std::deque<std::wstring> OpenFunctions();
    // The text of a level: CRITICAL, ERROR, WARNING, API, INFO, else LOG.
    static std::wstring LevelText(int level);

    SingletonLogger();
    ~SingletonLogger();
    SingletonLogger(const SingletonLogger&) = delete;
    SingletonLogger& operator=(const SingletonLogger&) = delete;

private:
    // Drops the calling thread's stack once it is empty.
    void DropEmptyStack();
    std::deque<std::wstring>* StackWithTop(const std::wstring& name);

    ComPtr<IQVRLogger_CALDER> server_;
    // The copy other threads call through after a wrong-thread answer.
    ComPtr<IQVRLogger_CALDER> marshalled_;
    std::atomic<bool> loggingOn_{false};
    std::atomic<bool> multithreading_{false};
    std::atomic<bool> serverReady_{false};
    std::map<std::thread::id, std::deque<std::wstring>> stacks_;
    std::mutex stackLock_;
    std::mutex streamLock_;
};

} // namespace Alert
