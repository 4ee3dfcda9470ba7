// The alert history of all devices in one SQLite file (AlertHistory/Alerthisory.db): a device
// table and an errordata table. An alert is stored unless it repeats one already stored; the file
// is kept near a size limit by dropping the oldest entries; one device's history comes back as XML.
//
// Each operation's writes are one transaction, and a compaction (VACUUM) follows the commit of
// every deletion. "Today" is the local date of the alert's own timestamp. With logging off, the
// history is emptied at the first alert of a new day: both tables are emptied in one transaction
// and the day is kept in the file's user_version, so the connections of other processes stay
// valid. A missing table is made. A file SQLite finds damaged (SQLITE_CORRUPT, SQLITE_NOTADB), at
// open or by any later call, or whose tables lack the history's columns, is kept aside and a new one
// made (an alert whose write found the damage is written again to the new file); a file that cannot
// be opened, or stays busy past the time-out, is left as it is. Database errors never leave: they
// are traced ("%d:%s") and give the operation's failure. Each row has its id (logid, AUTOINCREMENT),
// in the order the rows were written: no VACUUM or emptied table gives an id again, and a file made
// before the ids has them added at its open, its rows kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

#include "AlertLogEntry.h"
#include "CSQLiteDB.h"

class MUIHelper;

class AlertHistoryDatabase {
public:
    // The history file of the suite's data folder.
    static std::filesystem::path DefaultFile();

    // Opens (or makes) the file; a failure leaves the object closed, each operation then opening
    // again first. `busyTimeoutMs` bounds each wait for another connection's lock.
    explicit AlertHistoryDatabase(const std::filesystem::path& file = DefaultFile(),
                                  int busyTimeoutMs = CSQLiteDB::kDefaultBusyTimeoutMs);

    // True when the alert was stored; false for a duplicate, an alert with nothing to store (an
    // empty message, or a new device without a model name) or an error.
    bool LogAlert(const AlertLogEntry& entry, bool logEnabled, const std::wstring& sizeLimitKB);
    // The history XML of the device's rows of that type; false when no device row matches or on
    // an error.
    bool GetLogForDevice(const std::wstring& ipOrPort, const std::wstring& modelName, ALERTTYPE type,
                         std::wstring& xml);
    // The history XML of the n-th device row (from 1).
    bool GetLogForDeviceIndex(int index, std::wstring& xml);
    // The number of device rows; 0 on an error.
    int GetDeviceCount();
    bool DeleteAll();
    bool DeletePrinterLogs(const std::wstring& ipOrPort, const std::wstring& modelName);
    // Drops the four oldest timestamps' rows until the file is within `sizeKB` KB; true when
    // rows were removed and no pass failed, false when none ran, a pass failed or nothing went.
    bool ShrinkToSize(int sizeKB);
    bool CheckLogExists();
    std::uint64_t GetFileSize();
    // " bytes." or " KB." size and the three file times; false when the file cannot be opened.
    bool GetFileInfo(std::wstring& size, std::wstring& created, std::wstring& accessed,
                     std::wstring& modified);

    // How many rows a full file's trim takes for a limit in KB: 7 gives 1, 8 to 50 give 2, 51 to
    // 99 give 3, any other 4.
    static int TrimCountFor(int limitKB);
    // The date and time texts of a file time, in local time, through the multilingual library.
    static std::wstring FormatFileTime(MUIHelper& mui, std::int64_t seconds);
    // "<n> bytes." up to 1024 bytes, else the KB with two decimals and " KB.".
    static std::wstring SizeText(std::uint64_t bytes);
    // The fallback form "%02d.%02d.%4d. %s %02d.%02d" (day, month, year, AM/PM, hour, minute).
    static std::wstring FallbackFileTime(int year, int month, int day, int hour, int minute);

private:
    void open();
    void keepAside();
    bool usable();
    void createTables(std::optional<int> resetDay);
    void numberRows();
    bool logAlertOnce(const AlertLogEntry& entry, bool logEnabled, const std::wstring& sizeLimitKB);
    int findDevice(const std::wstring& modelName, const std::wstring& ipOrPort);
    bool isDuplicate(const AlertLogEntry& entry, int printerId, const std::wstring& today);
    bool resetIfNewDay(int today);
    std::wstring historyXml(const std::string& sql, const std::wstring& modelName,
                            const std::wstring& ipOrPort);
    void compact();
    template <class F> bool deleteAndCompact(F deletions);
    void report(const class CSQLiteException& e);

    std::filesystem::path file_;
    int busyTimeoutMs_;
    CSQLiteDB db_;
    bool open_ = false;
    bool damaged_ = false;
    std::size_t lastXmlSize_ = 0; // room the next history XML is given first
    // The file the connection opened, so a file another process already put aside stays put.
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};
