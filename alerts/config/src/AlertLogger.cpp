#include "AlertLogger.h"

#include <cstdio>

#include "MutexHold.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "plat/clock.h"
#include "plat/text.h"
#include "plat/trace.h"

namespace {

std::mutex g_instanceLock;
std::unique_ptr<AlertLogger> g_instance;

// AlertSetting/alertsettings.xml in the suite's data folder.
std::filesystem::path settingsFile()
{
    return std::filesystem::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "AlertSetting" /
           "alertsettings.xml";
}

} // namespace

// Made once under the lock; a failure is traced and leaves none.
AlertLogger* AlertLogger::GetInstance()
{
    std::lock_guard<std::mutex> l(g_instanceLock);
    if (!g_instance) {
        try {
            g_instance = std::make_unique<AlertLogger>(settingsFile(), AlertHistoryDatabase::DefaultFile());
        } catch (...) {
            plat::trace("AlertLogger::GetInstance: the history cannot be opened");
        }
    }
    return g_instance.get();
}

// The database opened, the settings at their defaults and the history mutex.
AlertLogger::AlertLogger(const std::filesystem::path& settings, const std::filesystem::path& history)
    : settingsFile_(settings), db_(history), mutex_(std::make_unique<Mutex>(false, kMutexName))
{
}

AlertLogger::~AlertLogger() = default;

// The local time of the clock in force.
std::wstring AlertLogger::Timestamp()
{
    const plat::LocalTime t = plat::localNow();
    wchar_t text[32];
    std::swprintf(text, 32, L"%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

// alertsettings.xml's history-log settings; its defaults when it does not load.
void AlertLogger::ReloadLogSettings()
{
    MsXmlWrapper xml(plat::fromUtf8(settingsFile_.string()), true);
    if (!xml.IsLoaded()) {
        logEnabled_ = true;
        sizeLimit_ = L"100";
        return;
    }
    std::wstring text;
    logEnabled_ = xml.SelectText(L"/alertsettings/alertlogsetting/enabled", text) == 0 && text == L"1";
    std::wstring limit;
    if (xml.SelectText(L"/alertsettings/alertlogsetting/filesize", limit) == 0)
        sizeLimit_ = limit;
}

// The operation under the history mutex and the connection's lock: S_OK when it succeeded, E_FAIL
// when it failed or the mutex was not obtained.
template <class F> HRESULT AlertLogger::underMutex(std::uint32_t waitMs, F operation)
{
    MutexHold held(*mutex_, waitMs);
    if (!held.ok())
        return E_FAIL;
    std::lock_guard<std::mutex> l(dbLock_);
    return operation() ? S_OK : E_FAIL;
}

// Stamped before the wait; stored under the mutex.
HRESULT AlertLogger::LogAlert(const AlertHistoryLOG_* record)
{
    if (record == nullptr)
        return E_POINTER;
    AlertLogEntry entry;
    entry.toner = record->ALERTTYPE == ALERT_TONER;
    entry.errorType = record->ERRORTYPE;
    entry.message = record->strMessage.str();
    entry.modelName = record->modelName.str();
    entry.ipOrPort = record->ipOrPort.str();
    entry.timestamp = Timestamp();
    return underMutex(kWaitMs, [&] {
        ReloadLogSettings();
        return db_.LogAlert(entry, logEnabled_, sizeLimit_);
    });
}

// The device's history of the type.
HRESULT AlertLogger::GetAlertLog(const BSTR& ipOrPort, const BSTR& modelName, ALERTTYPE type, BSTR* content)
{
    if (content == nullptr)
        return E_POINTER;
    std::wstring xml;
    const HRESULT hr =
        underMutex(kWaitMs, [&] { return db_.GetLogForDevice(ipOrPort.str(), modelName.str(), type, xml); });
    if (SUCCEEDED(hr))
        *content = BSTR(xml);
    return hr;
}

// Size and times of the history file.
HRESULT AlertLogger::GetFileInfo(BSTR* size, BSTR* created, BSTR* accessed, BSTR* modified)
{
    if (!size || !created || !accessed || !modified)
        return E_POINTER;
    std::wstring s, c, a, m;
    const HRESULT hr = underMutex(kWaitMs, [&] { return db_.GetFileInfo(s, c, a, m); });
    if (SUCCEEDED(hr)) {
        *size = BSTR(s);
        *created = BSTR(c);
        *accessed = BSTR(a);
        *modified = BSTR(m);
    }
    return hr;
}

// Both tables emptied.
HRESULT AlertLogger::DeleteAllAlertHistoryLogs()
{
    return underMutex(kWaitMs, [&] { return db_.DeleteAll(); });
}

// -1 when the mutex is busy, 0 on an error; always S_OK.
HRESULT AlertLogger::GetDeviceCount(short* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = -1;
    underMutex(kWaitMs, [&] {
        *count = static_cast<short>(db_.GetDeviceCount());
        return true;
    });
    return S_OK;
}

// The n-th device's history.
HRESULT AlertLogger::GetAlertLogForDeviceIndex(short index, BSTR* content)
{
    if (content == nullptr)
        return E_POINTER;
    std::wstring xml;
    const HRESULT hr = underMutex(kWaitMs, [&] { return db_.GetLogForDeviceIndex(index, xml); });
    if (SUCCEEDED(hr))
        *content = BSTR(xml);
    return hr;
}

// The shrink, waiting longer for the mutex.
HRESULT AlertLogger::ChangeDBSize(short sizeKB)
{
    return underMutex(kShrinkWaitMs, [&] { return db_.ShrinkToSize(sizeKB); });
}

// One device's rows and its row.
HRESULT AlertLogger::DeleteAlertLogsForPrinter(const BSTR& ipOrPort, const BSTR& modelName)
{
    return underMutex(kWaitMs, [&] { return db_.DeletePrinterLogs(ipOrPort.str(), modelName.str()); });
}

// Without the history mutex; 0 on an error; always S_OK.
HRESULT AlertLogger::CheckLogExists(short* exists)
{
    if (exists == nullptr)
        return E_POINTER;
    std::lock_guard<std::mutex> l(dbLock_);
    *exists = db_.CheckLogExists() ? 1 : 0;
    return S_OK;
}
