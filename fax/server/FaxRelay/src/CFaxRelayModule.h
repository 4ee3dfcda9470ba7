// The fax server's module object: its pipe, its worker and the data they share under the server
// lock (tasks, last change), its settings and traces, and the program's run as a service, a plain
// process or in emulation mode.
#pragma once

#include "FaxRelayRecords.h"
#include "TrayControl.h"

#include <faxcommon/FaxCredentials.h>
#include <faxcommon/PipeServer.h>

#include <plat/registry.h>

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace faxrelay {

inline constexpr wchar_t kServiceName[] = L"Calder Network Fax Server";
inline constexpr char kUnitName[] = "faxrelay.service";
inline constexpr wchar_t kAppId[] = L"{5E41DA15-416A-440B-8D20-FE8292CD9847}";
inline constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\CALDER\\PC Fax\\FaxRelay";
inline constexpr DWORD kPortPipeTimeoutMs = 120000;

class CFaxRelayModule {
public:
    static constexpr const char* kPipeOwnerName = "CFaxRelayModule";

    CFaxRelayModule();
    ~CFaxRelayModule();
    CFaxRelayModule(const CFaxRelayModule&) = delete;
    CFaxRelayModule& operator=(const CFaxRelayModule&) = delete;

    // --- settings and traces
    static DWORD ReadRegistryDword(HKEY root, const wchar_t* subKey, const wchar_t* valueName, DWORD defaultValue,
                                   REGSAM access, HRESULT* result);
    static bool IsTracePackageOn();
    static bool IsTraceTrackListOn();
    static bool IsTraceMessagesOn();
    // One trace line of at most 1024 characters.
    static void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Writes a backtrace of a crash into the "CALDER PC Fax" folder (0700) of the temporary folder.
    static void InstallCrashHandler();

    // --- requests on the pipe
    HRESULT OnMessage(const faxpipe::PipeCaller& caller, std::string& request, faxpipe::PipeReply& reply);
    // Whether the caller is the service's own user or root (the port monitor, an administrator).
    static bool IsPrivileged(const faxpipe::PipeCaller& caller);

    // --- tasks and worker
    std::uint32_t QueueTask(FaxRelayTask task);
    FaxRelayTask GetTaskCopy(std::uint32_t taskId);
    FaxRelayTask TakeNextTask();
    HRESULT RunTask(FaxRelayTask& task);
    HRESULT StartWorker();
    void StopWorker();
    SYSTEMTIME LastChange();
    void SetLastChange();

    // --- the program
    // The command line: a registration switch's result (true), or false when the program runs.
    bool ParseCommandLine(const std::vector<std::string>& args, int& exitCode);
    int Start();
    HRESULT RegisterAppId(bool perUser, bool service);
    HRESULT UnregisterAppId(bool perUser);
    HRESULT Install();
    HRESULT Uninstall();
    faxpipe::CPipeServerT<CFaxRelayModule>& pipeServer() { return pipe_; }
    // Ends the run's loop (the tray's "Exit", a stop request).
    void Quit();
    bool emulation() const { return emulation_; }
    void setTrayFactory(std::function<std::unique_ptr<ITrayControl>()> make) { makeTray_ = std::move(make); }

private:
    HRESULT StartSend(const faxpipe::PipeCaller& caller, std::string& request);
    HRESULT StartResend(const faxpipe::PipeCaller& caller, std::string& request);
    HRESULT StartQueryJournal(const faxpipe::PipeCaller& caller, std::string& request);
    HRESULT QueryProgress(const faxpipe::PipeCaller& caller, std::string& request);
    void CancelSend(const faxpipe::PipeCaller& caller, std::uint32_t taskId);
    HRESULT GetJournal(const faxpipe::PipeCaller& caller, std::string& request, faxpipe::PipeReply& reply);
    HRESULT QueryChanges(std::string& request);
    HRESULT ReadPortSettings(const std::wstring& port, FaxRelayTask& task);
    HRESULT CallPortPipe(const wchar_t* server, const wchar_t* port, const std::string& request, std::string& reply,
                         DWORD timeoutMs);
    static HRESULT DecodeCredentials(const FaxCredentials& record, bool extended, std::wstring& account,
                                     std::wstring& password);
    void WorkerThread();
    int Run();
    void Event(int priority, const std::string& text);

    std::recursive_mutex lock_; // the server lock
    std::list<FaxRelayTask> tasks_;
    std::uint32_t lastTaskId_ = 0;
    SYSTEMTIME lastChange_;

    std::thread worker_;
    std::atomic<bool> stopWorker_{false};
    std::mutex wakeLock_;
    std::condition_variable wake_;

    faxpipe::CPipeServerT<CFaxRelayModule> pipe_{*this};
    bool emulation_ = false;
    bool isService_ = false;
    std::atomic<bool> quit_{false};
    std::function<std::unique_ptr<ITrayControl>()> makeTray_;
    std::unique_ptr<ITrayControl> tray_;
};

} // namespace faxrelay
