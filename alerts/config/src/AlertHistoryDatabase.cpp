#include "AlertHistoryDatabase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <iterator>
#include <string_view>

#include <sqlite3.h>

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "CSQLiteBuffer.h"
#include "CSQLiteException.h"
#include "CSQLiteTransaction.h"
#include "Localization/MUIHelper.h"
#include "common/FileUtil.h"
#include "common/XmlText.h"
#include "plat/clock.h"
#include "plat/keepaside.h"
#include "plat/text.h"
#include "plat/trace.h"

namespace fs = std::filesystem;

namespace {

const char* const kCreateDevice = "CREATE TABLE device(printerid INTEGER PRIMARY KEY AUTOINCREMENT,serialno "
                                  "TEXT,iporport TEXT,modelname TEXT,porttype TEXT);";
const char* const kCreateErrorData =
    "CREATE TABLE errordata(printerid INTEGER NOT NULL,errordesc TEXT,severity TEXT,errortype "
    "TEXT,datentime TIMESTAMP DEFAULT (strftime('%Y-%m-%d %H:%M:%S','now', 'localtime')),logid INTEGER "
    "PRIMARY KEY AUTOINCREMENT,FOREIGN KEY(printerid) REFERENCES device(printerid));";
// A file made before the rows had their own id: the table is made anew with each row's id its rowid,
// so the order of events stays and no VACUUM renumbers it.
const char* const kUpgradeErrorData =
    "INSERT INTO errordata(printerid,errordesc,severity,errortype,datentime,logid) SELECT "
    "printerid,errordesc,severity,errortype,datentime,rowid FROM errordata_unnumbered ORDER BY rowid;"
    "DROP TABLE errordata_unnumbered;";
const char* const kHasLogId = "SELECT count(*) FROM pragma_table_info('errordata') WHERE name='logid';";
// The greatest row id ever given (AUTOINCREMENT never gives one again).
const char* const kLastLogId = "SELECT COALESCE((SELECT seq FROM sqlite_sequence WHERE name='errordata'),0);";
const char* const kFindDevice = "SELECT printerid FROM device WHERE modelname=? AND iporport=? LIMIT 1;";
const char* const kAddDevice =
    "INSERT INTO device('serialno','iporport','modelname','porttype') VALUES (?,?,?,?)";
const char* const kAddEntry =
    "INSERT INTO errordata (printerid,errordesc,severity,errortype,datentime) VALUES (?,?,?,?,?);";
const char* const kTonerToday =
    "SELECT count(*) FROM errordata WHERE errordesc=? AND DATE(datentime) = ? AND  "
    "errortype=? AND printerid=?;";
const char* const kWarningToday =
    "SELECT count(*) FROM errordata WHERE DATE(datentime) = ? AND errordesc = ? AND "
    "severity = ? AND printerid = ?";
// The latest row is the last written (its row id), whatever the wall clock said when it was.
const char* const kSameAsLatest = "SELECT count(*) FROM errordata WHERE printerid=? AND errortype=? AND "
                                  "rowid=(SELECT MAX(rowid) FROM "
                                  "errordata WHERE printerid=? AND errortype=?) AND errordesc=?;";
const char* const kTrimOldest =
    "DELETE FROM errordata WHERE datentime IN(SELECT datentime from errordata ORDER BY datentime LIMIT ?);";
const char* const kTrimFour =
    "DELETE FROM errordata WHERE datentime IN(SELECT datentime from errordata ORDER BY datentime LIMIT 4);";
const char* const kOrphanDevices =
    "DELETE FROM device WHERE printerid NOT IN(SELECT DISTINCT printerid FROM errordata);";
const char* const kDeviceColumns = "SELECT printerid,serialno,iporport,modelname,porttype FROM device LIMIT 0;";
const char* const kEntryColumns =
    "SELECT printerid,errordesc,severity,errortype,datentime FROM errordata LIMIT 0;";
const char* const kCountDevices = "SELECT count(*) FROM device";
const char* const kAnyEntry = "SELECT count(*) FROM errordata;";
const char* const kListDevices = "SELECT printerid,modelname,iporport FROM device";
const char* const kClearEntries = "DELETE FROM errordata;";
const char* const kClearDevices = "DELETE FROM device;";
const char* const kDeleteEntriesOfOne = "DELETE FROM errordata WHERE printerid = ?;";
const char* const kDeleteOneDevice = "DELETE FROM device WHERE printerid = ?;";

const char* const kToner = "toner";
const char* const kDevice = "device";
const char* const kWarning = "warning";
const char* const kError = "error";

// yyyymmdd of a "yyyy-mm-dd..." text; 0 when it is not one.
int dayNumber(const std::wstring& timestamp)
{
    int y = 0, m = 0, d = 0;
    if (std::swscanf(timestamp.c_str(), L"%4d-%2d-%2d", &y, &m, &d) != 3)
        return 0;
    return y * 10000 + m * 100 + d;
}

// Today's local yyyymmdd.
int today()
{
    const plat::LocalTime t = plat::localNow();
    return t.year * 10000 + t.month * 100 + t.day;
}

// The leading decimal digits of a limit ("100" when empty).
int limitOf(const std::wstring& text)
{
    const std::wstring limit = text.empty() ? L"100" : text;
    int value = 0;
    for (wchar_t c : limit) {
        if (c < L'0' || c > L'9' || value > 2'000'000)
            break;
        value = value * 10 + (c - L'0');
    }
    return value;
}

// A UTF-8 value as wide text.
std::wstring wide(const char* utf8)
{
    return utf8 ? plat::fromUtf8(utf8) : std::wstring();
}

// Appends ` name="value"`, the value escaped as an attribute.
void appendAttribute(std::wstring& out, std::wstring_view name, std::wstring_view value)
{
    out += L' ';
    out += name;
    out += L"=\"";
    XmlText::AppendEscapedAttribute(out, value);
    out += L'"';
}

// Appends a column's value escaped as an attribute's (nothing for NULL); plain ASCII is widened in
// place, other text goes through its wide form. With `stamp`, every "-" and blank of the value is
// written as ":".
void appendValue(std::wstring& out, const char* utf8, bool stamp = false)
{
    if (utf8 == nullptr)
        return;
    wchar_t ascii[128];
    std::size_t size = 0;
    bool plain = true, markup = false;
    for (; utf8[size] != '\0' && plain; ++size) {
        const unsigned char c = static_cast<unsigned char>(utf8[size]);
        plain = c < 0x80 && size < std::size(ascii);
        markup = markup || c == '&' || c == '<' || c == '>' || c == '"';
        ascii[size & 127] = stamp && (c == '-' || c == ' ') ? L':' : static_cast<wchar_t>(c);
    }
    if (plain && !markup)
        return void(out.append(ascii, size));
    if (plain)
        return XmlText::AppendEscapedAttribute(out, std::wstring_view(ascii, size));
    std::wstring text = wide(utf8);
    if (stamp)
        for (wchar_t& c : text)
            c = c == L'-' || c == L' ' ? L':' : c;
    XmlText::AppendEscapedAttribute(out, text);
}

// Widens `size` bytes of a column's text at `to`, with `Stamp` every "-" and blank as ":"; false
// when the text is not ASCII without a markup character, which then goes through its wide form.
template <bool Stamp> bool putAscii(wchar_t* to, const char* text, std::size_t size)
{
    unsigned other = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        other |= static_cast<unsigned>(c >= 0x80) | (c == '&') | (c == '<') | (c == '>') | (c == '"');
        to[i] = Stamp && (c == '-' || c == ' ') ? L':' : static_cast<wchar_t>(c);
    }
    return other == 0;
}

// Writes the text at `to`; the end of what was written.
wchar_t* put(wchar_t* to, std::wstring_view text)
{
    return std::copy(text.begin(), text.end(), to);
}

} // namespace

// AlertHistory/Alerthisory.db in the suite's data folder.
fs::path AlertHistoryDatabase::DefaultFile()
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / kAlertHistoryFolder / kAlertHistoryFileName;
}

// Opens the file at once.
AlertHistoryDatabase::AlertHistoryDatabase(const fs::path& file, int busyTimeoutMs)
    : file_(file), busyTimeoutMs_(busyTimeoutMs)
{
    open();
}

// "%d:%s" to the trace; damage (SQLITE_CORRUPT, SQLITE_NOTADB) is noted for keeping the file aside.
void AlertHistoryDatabase::report(const CSQLiteException& e)
{
    plat::tracef("%d:%s", e.errorCode(), e.errorMessage().c_str());
    const int primary = e.errorCode() & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        damaged_ = true;
}

// The folder, the file and both tables (a missing one is made). A damaged file, or one whose tables
// lack the history's columns, is kept aside for a new one; a file that cannot be opened or stays
// busy is left as it is, and the next operation tries again.
void AlertHistoryDatabase::open()
{
    for (int round = 0; round < 2; ++round) {
        std::error_code ec;
        fs::create_directories(file_.parent_path(), ec);
        damaged_ = false;
        open_ = false;
        try {
            db_.setBusyTimeout(busyTimeoutMs_);
            db_.open(file_);
            struct stat st {};
            if (::stat(file_.c_str(), &st) == 0) {
                dev_ = st.st_dev;
                ino_ = st.st_ino;
            }
            const bool fresh = st.st_size == 0;
            if (fresh || !db_.tableExists("errordata") || !db_.tableExists("device"))
                createTables(fresh ? std::optional<int>(today()) : std::nullopt);
            for (const char* columns : {kDeviceColumns, kEntryColumns}) {
                try {
                    db_.execQuery(columns);
                } catch (const CSQLiteException& e) {
                    report(e);
                    damaged_ = damaged_ || (e.errorCode() & 0xff) == SQLITE_ERROR;
                }
            }
            if (!damaged_)
                numberRows();
            open_ = !damaged_;
        } catch (const CSQLiteException& e) {
            report(e);
        }
        if (!damaged_)
            return;
        keepAside();
    }
}

// Closes the file and moves it (with its journal) out of the way, unless another connection did
// so first and the path already names another file.
void AlertHistoryDatabase::keepAside()
{
    db_.close();
    open_ = false;
    damaged_ = false;
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0 || st.st_dev != dev_ || st.st_ino != ino_)
        return;
    plat::tracef("AlertHistoryDatabase: %s is kept aside", plat::keepAside(file_).c_str());
    const fs::path journal = file_.string() + "-journal";
    std::error_code ec;
    if (fs::exists(journal, ec))
        plat::keepAside(journal);
}

// Opens again when the last open failed or damage was found since.
bool AlertHistoryDatabase::usable()
{
    if (damaged_)
        keepAside();
    if (!open_)
        open();
    return open_;
}

// The missing tables, created by whichever connection comes first; a new file also gets the day
// of the last reset.
void AlertHistoryDatabase::createTables(std::optional<int> resetDay)
{
    if (resetDay)
        db_.execDML("PRAGMA page_size=1024;");
    CSQLiteTransaction t(db_);
    if (!db_.tableExists("device"))
        db_.execDML(kCreateDevice);
    if (!db_.tableExists("errordata"))
        db_.execDML(kCreateErrorData);
    if (resetDay)
        db_.execDML("PRAGMA user_version=" + std::to_string(*resetDay) + ";");
    t.commit();
}

// Gives a file of unnumbered rows its row ids, once, by whichever connection comes first.
void AlertHistoryDatabase::numberRows()
{
    if (db_.execScalar(kHasLogId) > 0)
        return;
    CSQLiteTransaction t(db_);
    if (db_.execScalar(kHasLogId) > 0)
        return;
    db_.execDML("ALTER TABLE errordata RENAME TO errordata_unnumbered;");
    db_.execDML(kCreateErrorData);
    db_.execDML(kUpgradeErrorData);
    t.commit();
    plat::trace("AlertHistoryDatabase: the history's rows were given their row ids");
}

// The device row's printerid; 0 when there is none.
int AlertHistoryDatabase::findDevice(const std::wstring& modelName, const std::wstring& ipOrPort)
{
    CSQLiteStatement s = db_.compileStatement(kFindDevice);
    s.bind(1, std::wstring_view(modelName));
    s.bind(2, std::wstring_view(ipOrPort));
    CSQLiteQuery q = s.execQuery();
    return q.eof() ? 0 : q.getIntField(0);
}

// Whether the alert repeats one stored: the same toner text or warning for the device today, or
// the same text as the device's device alert written last.
bool AlertHistoryDatabase::isDuplicate(const AlertLogEntry& entry, int printerId, const std::wstring& day)
{
    if (printerId == 0)
        return false;
    CSQLiteStatement s;
    if (entry.toner) {
        s = db_.compileStatement(kTonerToday);
        s.bind(1, std::wstring_view(entry.message));
        s.bind(2, std::wstring_view(day));
        s.bind(3, std::string_view(kToner));
        s.bind(4, printerId);
    } else if (entry.errorType == ALERT_WARNING) {
        s = db_.compileStatement(kWarningToday);
        s.bind(1, std::wstring_view(day));
        s.bind(2, std::wstring_view(entry.message));
        s.bind(3, std::string_view(kWarning));
        s.bind(4, printerId);
    } else {
        s = db_.compileStatement(kSameAsLatest);
        s.bind(1, printerId);
        s.bind(2, std::string_view(kDevice));
        s.bind(3, printerId);
        s.bind(4, std::string_view(kDevice));
        s.bind(5, std::wstring_view(entry.message));
    }
    CSQLiteQuery q = s.execQuery();
    return !q.eof() && q.getIntField(0) > 0;
}

// Empties both tables when the last reset was on another day; true when it did.
bool AlertHistoryDatabase::resetIfNewDay(int day)
{
    if (db_.execScalar("PRAGMA user_version;") == day)
        return false;
    db_.execDML(kClearEntries);
    db_.execDML(kClearDevices);
    db_.execDML("PRAGMA user_version=" + std::to_string(day) + ";");
    return true;
}

// VACUUM, after a commit; its failure is only reported.
void AlertHistoryDatabase::compact()
{
    try {
        db_.execDML("VACUUM;");
    } catch (const CSQLiteException& e) {
        report(e);
    }
}

// The alert, once more on a new file when the write found the file damaged.
bool AlertHistoryDatabase::LogAlert(const AlertLogEntry& entry, bool logEnabled,
                                    const std::wstring& sizeLimitKB)
{
    const bool stored = logAlertOnce(entry, logEnabled, sizeLimitKB);
    return stored || !damaged_ ? stored : logAlertOnce(entry, logEnabled, sizeLimitKB);
}

// The tests, the trim of a full file, the device row and the entry, in one transaction.
bool AlertHistoryDatabase::logAlertOnce(const AlertLogEntry& entry, bool logEnabled,
                                        const std::wstring& sizeLimitKB)
{
    if (!usable())
        return false;
    const int limitKB = limitOf(sizeLimitKB);
    const bool full = fs::exists(file_) && db_.fileSize() >= static_cast<std::uint64_t>(limitKB) * 1024;
    const std::wstring day = entry.timestamp.substr(0, 10);
    try {
        CSQLiteTransaction t(db_);
        const bool reset = !logEnabled && resetIfNewDay(dayNumber(entry.timestamp));
        int printerId = findDevice(entry.modelName, entry.ipOrPort);
        if (isDuplicate(entry, printerId, day))
            return reset ? (t.commit(), false) : false;
        const bool trim = full && logEnabled;
        if (trim) {
            CSQLiteStatement s = db_.compileStatement(kTrimOldest);
            s.bind(1, TrimCountFor(limitKB));
            s.execDML();
            db_.execDML(kOrphanDevices);
            printerId = findDevice(entry.modelName, entry.ipOrPort);
        }
        if (printerId == 0 && !entry.modelName.empty()) {
            CSQLiteStatement s = db_.compileStatement(kAddDevice);
            s.bind(1, std::string_view(""));
            s.bind(2, std::wstring_view(entry.ipOrPort));
            s.bind(3, std::wstring_view(entry.modelName));
            s.bind(4, std::string_view(""));
            s.execDML();
            printerId = findDevice(entry.modelName, entry.ipOrPort);
        }
        const bool store = printerId != 0 && !entry.message.empty();
        if (store) {
            CSQLiteStatement s = db_.compileStatement(kAddEntry);
            s.bind(1, printerId);
            s.bind(2, std::wstring_view(entry.message));
            s.bind(3, std::string_view(entry.errorType == ALERT_WARNING ? kWarning : kError));
            s.bind(4, std::string_view(entry.toner ? kToner : kDevice));
            s.bind(5, std::wstring_view(entry.timestamp));
            s.execDML();
        }
        t.commit();
        if (trim || reset)
            compact();
        return store;
    } catch (const CSQLiteException& e) {
        report(e);
        return false;
    }
}

// 7 -> 1, 8..50 -> 2, 51..99 -> 3, else 4.
int AlertHistoryDatabase::TrimCountFor(int limitKB)
{
    if (limitKB == 7)
        return 1;
    if (limitKB >= 8 && limitKB <= 50)
        return 2;
    if (limitKB >= 51 && limitKB <= 99)
        return 3;
    return 4;
}

// "<ALERTHISTORY LastRow=...>" (the greatest row id given so far), one Log element per row in result
// order with its row id as Row, "</ALERTHISTORY>"; the rows are stepped through, not copied first.
std::wstring AlertHistoryDatabase::historyXml(const std::string& sql, const std::wstring& modelName,
                                              const std::wstring& ipOrPort)
{
    // The last id is read before the rows: every row up to it is among them.
    const int last = db_.execScalar(kLastLogId);
    CSQLiteQuery rows = db_.execQuery(sql);
    const int date = rows.fieldIndex("date"), severity = rows.fieldIndex("severity"),
              description = rows.fieldIndex("errordesc"), stamp = rows.fieldIndex("datentime"),
              id = rows.fieldIndex("logid");
    // The device's two attributes are the same in every row: escaped once.
    std::wstring tail;
    appendAttribute(tail, L"Model", modelName);
    appendAttribute(tail, L"ipOrPort", ipOrPort);
    tail += L"/>";
    static constexpr std::wstring_view kDate = L"<Log Date=\"", kSeverity = L"\" Severity=\"",
                                       kDescription = L"\" Description=\"", kStamp = L"\" Timestamp=\"",
                                       kRow = L"\" Row=\"", kEnd = L"\"";
    std::wstring xml;
    xml.reserve(lastXmlSize_);
    xml += L"<ALERTHISTORY LastRow=\"" + std::to_wstring(last) + L"\">";
    static constexpr std::size_t kFixed =
        kDate.size() + kSeverity.size() + kDescription.size() + kStamp.size() + kRow.size() + kEnd.size();
    for (; !rows.eof(); rows.nextRow()) {
        const char* values[] = {rows.fieldValue(date), rows.fieldValue(severity),
                                rows.fieldValue(description), rows.fieldValue(stamp), rows.fieldValue(id)};
        std::size_t sizes[5];
        for (int i = 0; i < 5; ++i)
            sizes[i] = values[i] != nullptr ? std::strlen(values[i]) : 0;
        // A row of ASCII texts without markup is written in place, sized once; any other row is
        // taken back and appended value by value.
        const std::size_t at = xml.size();
        xml.resize(at + kFixed + sizes[0] + sizes[1] + sizes[2] + sizes[3] + sizes[4] + tail.size());
        wchar_t* p = put(xml.data() + at, kDate);
        bool plain = putAscii<false>(p, values[0], sizes[0]);
        p = put(p + sizes[0], kSeverity);
        plain = putAscii<false>(p, values[1], sizes[1]) && plain;
        p = put(p + sizes[1], kDescription);
        plain = putAscii<false>(p, values[2], sizes[2]) && plain;
        p = put(p + sizes[2], kStamp);
        plain = putAscii<true>(p, values[3], sizes[3]) && plain;
        p = put(p + sizes[3], kRow);
        putAscii<false>(p, values[4], sizes[4]);
        p = put(p + sizes[4], kEnd);
        put(p, tail);
        if (plain)
            continue;
        xml.resize(at);
        xml += kDate;
        appendValue(xml, values[0]);
        xml += kSeverity;
        appendValue(xml, values[1]);
        xml += kDescription;
        appendValue(xml, values[2]);
        xml += kStamp;
        appendValue(xml, values[3], true);
        xml += kRow;
        appendValue(xml, values[4]);
        xml += kEnd;
        xml += tail;
    }
    xml += L"</ALERTHISTORY>";
    lastXmlSize_ = xml.size();
    return xml;
}

// The device's rows of the type (all rows for ALERT_ALL or any other value).
bool AlertHistoryDatabase::GetLogForDevice(const std::wstring& ipOrPort, const std::wstring& modelName,
                                           ALERTTYPE type, std::wstring& xml)
{
    if (!usable())
        return false;
    try {
        const int printerId = findDevice(modelName, ipOrPort);
        if (printerId == 0)
            return false;
        CSQLiteBuffer sql;
        if (type == ALERT_DEVICE || type == ALERT_TONER)
            sql.format(
                "SELECT DATE(datentime) as date,* FROM errordata WHERE printerid = %d AND errortype=%Q",
                printerId, type == ALERT_DEVICE ? kDevice : kToner);
        else
            sql.format("SELECT DATE(datentime) as date,* FROM errordata WHERE printerid = %d", printerId);
        xml = historyXml(sql.text(), modelName, ipOrPort);
        return true;
    } catch (const CSQLiteException& e) {
        report(e);
        return false;
    }
}

// Row n-1 of the device list, with all its rows.
bool AlertHistoryDatabase::GetLogForDeviceIndex(int index, std::wstring& xml)
{
    if (!usable())
        return false;
    try {
        CSQLiteTable devices = db_.getTable(kListDevices);
        if (devices.numFields() == 0 || index < 1 || index > devices.numRows())
            return false;
        devices.setRow(index - 1);
        const int printerId = devices.getIntField("printerid");
        if (printerId == 0)
            return false;
        CSQLiteBuffer sql;
        sql.format("SELECT DATE(datentime) as date,* FROM errordata WHERE printerid = %d", printerId);
        xml = historyXml(sql.text(), wide(devices.fieldValue("modelname")),
                         wide(devices.fieldValue("iporport")));
        return true;
    } catch (const CSQLiteException& e) {
        report(e);
        return false;
    }
}

// count(*) of the device table.
int AlertHistoryDatabase::GetDeviceCount()
{
    if (!usable())
        return 0;
    try {
        return db_.execScalar(kCountDevices);
    } catch (const CSQLiteException& e) {
        report(e);
        return 0;
    }
}

// Deletions in one transaction, then the compaction; false on an error.
template <class F> bool AlertHistoryDatabase::deleteAndCompact(F deletions)
{
    if (!usable())
        return false;
    try {
        CSQLiteTransaction t(db_);
        deletions();
        t.commit();
    } catch (const CSQLiteException& e) {
        report(e);
        return false;
    }
    compact();
    return true;
}

// Both tables emptied.
bool AlertHistoryDatabase::DeleteAll()
{
    return deleteAndCompact([this] {
        db_.execDML(kClearEntries);
        db_.execDML(kClearDevices);
    });
}

// The device's rows and its row.
bool AlertHistoryDatabase::DeletePrinterLogs(const std::wstring& ipOrPort, const std::wstring& modelName)
{
    return deleteAndCompact([&] {
        const int printerId = findDevice(modelName, ipOrPort);
        for (const char* sql : {kDeleteEntriesOfOne, kDeleteOneDevice}) {
            CSQLiteStatement s = db_.compileStatement(sql);
            s.bind(1, printerId);
            s.execDML();
        }
    });
}

// Passes of "trim four" until within the limit or nothing more goes; then devices without rows.
bool AlertHistoryDatabase::ShrinkToSize(int sizeKB)
{
    if (!usable())
        return false;
    const std::uint64_t limit = static_cast<std::uint64_t>(sizeKB < 0 ? 0 : sizeKB) * 1024;
    bool ran = false, removed = false, failed = false;
    for (std::uint64_t size = GetFileSize(); size > limit; size = GetFileSize()) {
        ran = true;
        int changes = 0;
        try {
            CSQLiteTransaction t(db_);
            changes = db_.execDML(kTrimFour);
            t.commit();
        } catch (const CSQLiteException& e) {
            report(e);
            failed = true;
            break;
        }
        if (changes == 0)
            break;
        removed = true;
        compact();
    }
    try {
        if (db_.execDML(kOrphanDevices) > 0)
            compact();
    } catch (const CSQLiteException& e) {
        report(e);
    }
    return ran && removed && !failed;
}

// Whether errordata has a row.
bool AlertHistoryDatabase::CheckLogExists()
{
    if (!usable())
        return false;
    try {
        return db_.execScalar(kAnyEntry) > 0;
    } catch (const CSQLiteException& e) {
        report(e);
        return false;
    }
}

// The file's size; 0 when it cannot be read.
std::uint64_t AlertHistoryDatabase::GetFileSize()
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file_, ec);
    return ec ? 0 : size;
}

// Bytes, or KB with two decimals.
std::wstring AlertHistoryDatabase::SizeText(std::uint64_t bytes)
{
    if (bytes <= 1024)
        return std::to_wstring(bytes) + L" bytes.";
    wchar_t text[64];
    std::swprintf(text, 64, L"%.2f KB.", static_cast<double>(bytes) / 1024.0);
    return text;
}

// The fallback date and time form.
std::wstring AlertHistoryDatabase::FallbackFileTime(int year, int month, int day, int hour, int minute)
{
    const bool pm = hour >= 12;
    const int shown = hour > 12 ? hour - 12 : hour;
    wchar_t text[64];
    std::swprintf(text, 64, L"%02d.%02d.%4d. %ls %02d.%02d", day, month, year, pm ? L"PM" : L"AM", shown,
                  minute);
    return text;
}

// The multilingual library's date (and time), else the fallback form.
std::wstring AlertHistoryDatabase::FormatFileTime(MUIHelper& mui, std::int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    std::wstring date;
    if (mui.ConvertDate(date, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)) {
        std::wstring time;
        if (mui.ConvertTime(time, local.tm_hour, local.tm_min, local.tm_sec))
            date += L" " + time;
        return date;
    }
    return FallbackFileTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                            local.tm_min);
}

// The size text and the creation, access and change times of the open file.
bool AlertHistoryDatabase::GetFileInfo(std::wstring& size, std::wstring& created, std::wstring& accessed,
                                       std::wstring& modified)
{
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct statx info {};
    const bool known = ::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &info) == 0;
    ::close(fd);
    if (!known) {
        struct stat st {};
        if (::stat(file_.c_str(), &st) != 0)
            return false;
        info.stx_size = static_cast<std::uint64_t>(st.st_size);
    }
    size = SizeText(info.stx_size);
    created.clear();
    accessed.clear();
    modified.clear();
    if (!known)
        return true;
    MUIHelper mui;
    if (info.stx_mask & STATX_BTIME)
        created = FormatFileTime(mui, info.stx_btime.tv_sec);
    accessed = FormatFileTime(mui, info.stx_atime.tv_sec);
    modified = FormatFileTime(mui, info.stx_mtime.tv_sec);
    return true;
}
