// The spooler companion's application: its start-up, the mode of its command line and the work each
// mode hands on, the local server's run when the bus starts it, and its end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CSplCmdLine.h"
#include "plat/types.h"

// The work of each mode, a seam the tests record.
class TandryCommands {
public:
    virtual ~TandryCommands() = default;
    virtual void Register();
    // The deleted task's number, or -1.
    virtual std::int32_t Unregister();
    virtual void SelfCheck();
    virtual void DeleteFaxTask(const std::wstring& argument);
    virtual void DeleteScanTask(const std::wstring& argument);
    virtual void ScanInstanceId(std::int32_t taskId, const std::wstring& instanceId);
    virtual void FaxInstanceId(std::int32_t taskId, const std::wstring& instanceId);
    virtual void ScanTaskToStatus(std::int32_t taskId);
    virtual void StatusTaskToScan(std::int32_t taskId, const std::wstring& instanceId);
    virtual void FaxTaskToStatus(std::int32_t taskId);
    virtual void StatusTaskToFax(std::int32_t taskId, const std::wstring& instanceId);
    // Serves the class on the session bus until a notification quits the loop; false when the
    // class cannot be served.
    virtual bool Serve();
    virtual HRESULT RegisterServer(bool perUser, const std::filesystem::path& program);
    virtual HRESULT UnregisterServer(bool perUser, const std::filesystem::path& program);
};

class CTandryApp {
public:
    static constexpr std::uint64_t kDeleteWaitMs = 2000;

    CTandryApp(TandryCommands& commands, std::filesystem::path program)
        : commands_(commands), program_(std::move(program))
    {
    }

    // InitInstance, the server's loop when the bus started the program, then ExitInstance; the exit
    // code: 0 when start-up did its work, 1 when it did not.
    int Run(const std::vector<std::wstring>& args);

    const CSplCmdLine& CommandLine() const { return cmdLine_; }

private:
    // Parses the command line and does the mode's work; whether to run the server's loop goes to
    // `serve`.
    bool InitInstance(const std::vector<std::wstring>& args, bool& serve);
    void ActOnMode();
    void ExitInstance();

    TandryCommands& commands_;
    std::filesystem::path program_;
    CCommandLineInfo info_;
    CSplCmdLine cmdLine_;
    bool locked_ = false;
};
