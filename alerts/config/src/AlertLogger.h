// The process's one door to the alert history: the history database, the history-log settings
// of alertsettings.xml and the named history mutex "QVRAlertLogger", which serialises the history
// between the threads and processes of this user. Results are those of IAlertHistoryLog_CALDER;
// no database error leaves it.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "AlertHistoryDatabase.h"

class Mutex;

class AlertLogger {
public:
    static constexpr const wchar_t* kMutexName = L"QVRAlertLogger";
    static constexpr std::uint32_t kWaitMs = 1000;
    static constexpr std::uint32_t kShrinkWaitMs = 3000;

    // The process's logger, made on first use over the user's files; null while it cannot be made
    // (a later call tries again).
    static AlertLogger* GetInstance();

    // A logger over the given files (the history mutex is the named one all the same); throws
    // Win32Exception when the mutex cannot be made.
    AlertLogger(const std::filesystem::path& settingsFile, const std::filesystem::path& historyFile);
    ~AlertLogger();

    HRESULT LogAlert(const AlertHistoryLOG_* record);
    HRESULT GetAlertLog(const BSTR& ipOrPort, const BSTR& modelName, ALERTTYPE type, BSTR* content);
    HRESULT GetFileInfo(BSTR* size, BSTR* created, BSTR* accessed, BSTR* modified);
    HRESULT DeleteAllAlertHistoryLogs();
    HRESULT GetDeviceCount(short* count);
    HRESULT GetAlertLogForDeviceIndex(short index, BSTR* content);
    HRESULT ChangeDBSize(short sizeKB);
    HRESULT DeleteAlertLogsForPrinter(const BSTR& ipOrPort, const BSTR& modelName);
    HRESULT CheckLogExists(short* exists);

    // The local time now as the history stores it, "%04d-%02d-%02d %02d:%02d:%02d".
    static std::wstring Timestamp();

private:
    void ReloadLogSettings();
    template <class F> HRESULT underMutex(std::uint32_t waitMs, F operation);

    std::filesystem::path settingsFile_;
    bool logEnabled_ = true;
    std::wstring sizeLimit_ = L"100";
    std::mutex dbLock_; // one caller of the connection at a time within the process
    AlertHistoryDatabase db_;
    std::unique_ptr<Mutex> mutex_;
};
