#include "AlertHistoryDatabase.h"
#include "AlertLogger.h"
#include "CSQLiteDB.h"
#include "Localization/MUIHelper.h"

#include "plat/library.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "qvrtest/child.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

const std::wstring kDay = L"2024-03-10";

// An alert of the day at the given second.
AlertLogEntry entry(const std::wstring& ipOrPort, bool toner, ERRORTYPE type, const std::wstring& message,
                    int second = 0, const std::wstring& model = L"QL-1100")
{
    wchar_t ts[32];
    std::swprintf(ts, 32, L"%ls 12:%02d:%02d", kDay.c_str(), second / 60, second % 60);
    return {toner, type, message, ts, model, ipOrPort};
}

// The history file of the test's home.
fs::path historyFile()
{
    return AlertHistoryDatabase::DefaultFile();
}

// A second connection's answer to a count.
int countOf(const std::string& sql, const fs::path& file = historyFile())
{
    CSQLiteDB db;
    db.open(file);
    return db.execScalar(sql);
}

// Runs statements on a second connection.
void run(const std::string& sql)
{
    CSQLiteDB db;
    db.open(historyFile());
    db.execDML(sql);
}

// Rows of one device added on a second connection, each with its own timestamp (seconds from
// `first`), until the file holds `kb` KB.
void fillTo(int kb, int first = 0, int printerId = 1)
{
    CSQLiteDB db;
    db.open(historyFile());
    db.execDML("INSERT OR IGNORE INTO device VALUES (" + std::to_string(printerId) + ",'','10.0.0." +
               std::to_string(printerId) + "','QL','');");
    for (int i = first; db.fileSize() < static_cast<std::uint64_t>(kb) * 1024; i += 10) {
        db.execDML("BEGIN;");
        for (int k = i; k < i + 10; ++k) {
            char ts[32];
            std::snprintf(ts, sizeof ts, "2024-03-09 %02d:%02d:%02d", k / 3600, k / 60 % 60, k % 60);
            db.execDML("INSERT INTO errordata (printerid,errordesc,severity,errortype,datentime) VALUES (" +
                       std::to_string(printerId) + ",'" + std::string(400, 'x') + "','error','device','" +
                       ts + "');");
        }
        db.execDML("COMMIT;");
    }
}

// An epoch second of a local time in the zone in force.
std::int64_t localEpoch(int y, int mo, int d, int h, int mi, int s)
{
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

// A history record for LogAlert.
AlertHistoryLOG_ record(const wchar_t* message, const wchar_t* device, ALERTTYPE type = ALERT_TONER,
                        ERRORTYPE error = ALERT_WARNING)
{
    AlertHistoryLOG_ r;
    r.ALERTTYPE = type;
    r.ERRORTYPE = error;
    r.strMessage = BSTR(message);
    r.modelName = BSTR(L"QL-1100");
    r.ipOrPort = BSTR(device);
    return r;
}

} // namespace

TEST(AlertHistory, FirstAlertMakesTheFolderFileTablesAndRows)
{
    ASSERT_FALSE(fs::exists(historyFile().parent_path()));
    AlertHistoryDatabase db;
    EXPECT_TRUE(db.LogAlert(entry(L"10.0.0.5", false, ALERT_ERROR, L"Paper jam"), true, L""));
    EXPECT_TRUE(fs::is_regular_file(historyFile()));
    EXPECT_EQ(
        countOf("SELECT count(*) FROM device WHERE serialno='' AND porttype='' AND modelname='QL-1100'"), 1);
    EXPECT_EQ(countOf("SELECT count(*) FROM errordata WHERE severity='error' AND errortype='device' AND "
                      "datentime='2024-03-10 12:00:00'"),
              1);
}

TEST(AlertHistory, RepeatsAreStoredOnceAndNothingToStoreIsNoSuccess)
{
    AlertHistoryDatabase db;
    struct Step {
        AlertLogEntry alert;
        bool stored;
    } steps[] = {
        {entry(L"A", true, ALERT_WARNING, L"Toner low", 0), true},
        {entry(L"A", true, ALERT_WARNING, L"Toner low", 1), false},
        {entry(L"B", true, ALERT_WARNING, L"Toner low", 2), true},
        {entry(L"A", false, ALERT_ERROR, L"Paper jam", 3), true},
        {entry(L"A", false, ALERT_ERROR, L"Paper jam", 4), false},
        {entry(L"A", false, ALERT_ERROR, L"Cover open", 5), true},
        {entry(L"A", false, ALERT_ERROR, L"Paper jam", 6), true},
        // A warning repeats only for its own device.
        {entry(L"A", false, ALERT_WARNING, L"Drum near end", 7), true},
        {entry(L"A", false, ALERT_WARNING, L"Drum near end", 8), false},
        {entry(L"B", false, ALERT_WARNING, L"Drum near end", 9), true},
        // Nothing to store: an empty message (the device row is made), a new device without a model.
        {entry(L"C", false, ALERT_ERROR, L"", 10), false},
        {entry(L"D", false, ALERT_ERROR, L"No paper", 11, L""), false},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(db.LogAlert(steps[i].alert, true, L"100"), steps[i].stored) << "step " << i;
    EXPECT_EQ(countOf("SELECT count(*) FROM errordata"), 7);
    EXPECT_EQ(db.GetDeviceCount(), 3);
    std::wstring xml;
    EXPECT_TRUE(db.GetLogForDevice(L"C", L"QL-1100", ALERT_ALL, xml));
    EXPECT_EQ(xml, L"<ALERTHISTORY LastRow=\"7\"></ALERTHISTORY>");
    EXPECT_FALSE(db.GetLogForDevice(L"D", L"", ALERT_ALL, xml));
    EXPECT_TRUE(db.GetLogForDevice(L"B", L"QL-1100", ALERT_TONER, xml));
    EXPECT_EQ(xml, L"<ALERTHISTORY LastRow=\"7\"><Log Date=\"2024-03-10\" Severity=\"warning\" "
                   L"Description=\"Toner low\" Timestamp=\"2024:03:10:12:00:02\" Row=\"2\" Model=\"QL-1100\" "
                   L"ipOrPort=\"B\"/></ALERTHISTORY>");
}

TEST(AlertHistory, ARepeatComparesWithTheRowWrittenLastWhenTheClockWentBack)
{
    AlertHistoryDatabase db;
    // The wall clock is set back between the first two alerts: the device's return to its first
    // state is a new alert, though an older time stamp than the first row's.
    EXPECT_TRUE(db.LogAlert(entry(L"A", false, ALERT_ERROR, L"Paper jam", 40), true, L"100"));
    EXPECT_TRUE(db.LogAlert(entry(L"A", false, ALERT_ERROR, L"Cover open", 10), true, L"100"));
    EXPECT_TRUE(db.LogAlert(entry(L"A", false, ALERT_ERROR, L"Paper jam", 20), true, L"100"));
    EXPECT_FALSE(db.LogAlert(entry(L"A", false, ALERT_ERROR, L"Paper jam", 21), true, L"100"));
    EXPECT_EQ(countOf("SELECT count(*) FROM errordata WHERE errordesc='Paper jam'"), 2);
}

TEST(AlertHistory, AFullFileDropsTheOldestRowsByItsLimitBeforeTheInsert)
{
    struct Case {
        int limitKB, dropped;
    } cases[] = {{7, 1}, {50, 2}, {99, 3}, {100, 4}, {5, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limitKB);
        fs::remove(historyFile());
        AlertHistoryDatabase db;
        fillTo(c.limitKB);
        const int before = countOf("SELECT count(*) FROM errordata");
        ASSERT_TRUE(
            db.LogAlert(entry(L"10.0.0.9", false, ALERT_ERROR, L"Fresh"), true, std::to_wstring(c.limitKB)));
        EXPECT_EQ(countOf("SELECT count(*) FROM errordata"), before - c.dropped + 1);
        EXPECT_EQ(countOf("SELECT count(*) FROM errordata WHERE datentime < '2024-03-09 00:00:0" +
                          std::to_string(c.dropped) + "'"),
                  0);
    }
    // Rows sharing the oldest time all go, even beyond the count.
    fs::remove(historyFile());
    AlertHistoryDatabase db;
    fillTo(7, 10);
    for (int i = 0; i < 3; ++i)
        run("INSERT INTO errordata (printerid,errordesc,severity,errortype,datentime) VALUES "
            "(1,'same','error','device','2024-03-01 00:00:00')");
    const int before = countOf("SELECT count(*) FROM errordata");
    ASSERT_TRUE(db.LogAlert(entry(L"10.0.0.9", false, ALERT_ERROR, L"Fresh"), true, L"7"));
    EXPECT_EQ(countOf("SELECT count(*) FROM errordata"), before - 3 + 1);
}

TEST(AlertHistory, ShrinkStopsWithinTheLimitAndDropsDevicesLeftWithoutRows)
{
    AlertHistoryDatabase db;
    fillTo(20, 0, 1);
    fillTo(40, 1000, 2);
    const std::uint64_t size = db.GetFileSize();
    EXPECT_FALSE(db.ShrinkToSize(static_cast<int>(size / 1024) + 1)) << "within the limit: nothing removed";
    EXPECT_TRUE(db.ShrinkToSize(22));
    EXPECT_LE(db.GetFileSize(), 22u * 1024);
    EXPECT_GT(db.GetFileSize(), 16u * 1024) << "it stopped once within";
    EXPECT_EQ(countOf("SELECT count(*) FROM device WHERE printerid=1"), 0);
    EXPECT_EQ(countOf("SELECT count(*) FROM device WHERE printerid=2"), 1);
    // An empty history above a tiny limit: the pass removes nothing and the loop ends.
    EXPECT_TRUE(db.DeleteAll());
    EXPECT_FALSE(db.ShrinkToSize(1));
    EXPECT_FALSE(db.CheckLogExists());
}

// A file of the tables without row ids gets them at its open, each row's its rowid, nothing lost;
// from then on a compaction renumbers nothing and an emptied table gives no id again.
TEST(AlertHistory, AFileWithoutRowIdsIsNumberedInPlaceAndNoIdIsGivenTwice)
{
    fs::create_directories(historyFile().parent_path());
    run("CREATE TABLE device(printerid INTEGER PRIMARY KEY AUTOINCREMENT,serialno TEXT,iporport "
        "TEXT,modelname "
        "TEXT,porttype TEXT);CREATE TABLE errordata(printerid INTEGER NOT NULL,errordesc TEXT,severity "
        "TEXT,errortype TEXT,datentime TIMESTAMP DEFAULT (strftime('%Y-%m-%d %H:%M:%S','now', "
        "'localtime')),FOREIGN KEY(printerid) REFERENCES device(printerid));"
        "INSERT INTO device VALUES (1,'','10.0.0.5','QL-1100',''),(2,'','10.0.0.6','QL-1100','');"
        "INSERT INTO errordata VALUES (1,'Paper jam','error','device','2024-03-10 12:00:05'),"
        "(2,'Fuser','error','device','2024-03-10 12:00:01'),(1,'Cover open','error','device','2024-03-10 "
        "12:00:02');");
    {
        AlertHistoryDatabase db;
        std::wstring xml;
        ASSERT_TRUE(db.GetLogForDeviceIndex(1, xml));
        EXPECT_NE(xml.find(L"<ALERTHISTORY LastRow=\"3\">"), std::wstring::npos) << plat::toUtf8(xml);
        EXPECT_NE(xml.find(L"Description=\"Paper jam\" Timestamp=\"2024:03:10:12:00:05\" Row=\"1\""),
                  std::wstring::npos);
        EXPECT_NE(xml.find(L"Description=\"Cover open\" Timestamp=\"2024:03:10:12:00:02\" Row=\"3\""),
                  std::wstring::npos);
        EXPECT_EQ(countOf("SELECT count(*) FROM errordata WHERE logid=rowid"), 3);
        ASSERT_TRUE(db.DeletePrinterLogs(L"10.0.0.6", L"QL-1100"));
        ASSERT_TRUE(db.LogAlert(entry(L"10.0.0.5", false, ALERT_ERROR, L"Toner low", 9), true, L"100"));
    }
    EXPECT_EQ(countOf("SELECT count(*) FROM errordata"), 3);
    EXPECT_EQ(countOf("SELECT logid FROM errordata WHERE errordesc='Cover open'"), 3) << "not renumbered";
    EXPECT_EQ(countOf("SELECT logid FROM errordata WHERE errordesc='Toner low'"), 4);
    AlertHistoryDatabase again;
    ASSERT_TRUE(again.DeleteAll());
    ASSERT_TRUE(again.LogAlert(entry(L"10.0.0.5", false, ALERT_ERROR, L"Paper jam", 10), true, L"100"));
    EXPECT_EQ(countOf("SELECT logid FROM errordata"), 5);
}

TEST(AlertHistory, DamagedFilesAreKeptAsideForAFreshHistory)
{
    struct Case {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"a table without the history's columns",
         [] { run("CREATE TABLE device(printerid INTEGER PRIMARY KEY, x TEXT);"); }},
        {"garbage", [] { std::ofstream(historyFile(), std::ios::binary) << std::string(4096, '\x5a'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(historyFile().parent_path());
        fs::create_directories(historyFile().parent_path());
        c.make();
        AlertHistoryDatabase db;
        EXPECT_TRUE(fs::exists(historyFile().string() + ".damaged"));
        EXPECT_TRUE(db.LogAlert(entry(L"10.0.0.5", false, ALERT_ERROR, L"Paper jam"), true, L"100"));
        EXPECT_EQ(countOf("SELECT count(*) FROM errordata"), 1);
    }
}

TEST(AlertHistory, DamageFoundLaterIsKeptAsideAndTheAlertStillWritten)
{
    AlertHistoryDatabase db;
    ASSERT_TRUE(db.LogAlert(entry(L"10.0.0.5", false, ALERT_ERROR, L"Paper jam"), true, L"100"));
    // Another writer spoils the file under the open connection.
    {
        std::fstream f(historyFile(), std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(0);
        f << std::string(100, '\x5a');
    }
    EXPECT_TRUE(db.LogAlert(entry(L"10.0.0.5", false, ALERT_ERROR, L"Cover open", 1), true, L"100"));
    EXPECT_TRUE(fs::exists(historyFile().string() + ".damaged"));
    EXPECT_EQ(countOf("SELECT count(*) FROM errordata"), 1);
    EXPECT_TRUE(db.LogAlert(entry(L"10.0.0.5", false, ALERT_ERROR, L"Paper jam", 2), true, L"100"));
    EXPECT_EQ(countOf("SELECT count(*) FROM errordata"), 2);
}

TEST(AlertHistory, ABusyOrUnopenableFileIsLeftWhereItIs)
{
    {
        AlertHistoryDatabase db;
        ASSERT_TRUE(db.LogAlert(entry(L"10.0.0.5", false, ALERT_ERROR, L"Paper jam"), true, L"100"));
    }
    // Another connection holds the file past the time-out: the open fails, nothing is moved.
    {
        CSQLiteDB holder;
        holder.open(historyFile());
        holder.execDML("BEGIN EXCLUSIVE;");
        AlertHistoryDatabase busy(historyFile(), 50);
        EXPECT_FALSE(busy.LogAlert(entry(L"10.0.0.5", false, ALERT_ERROR, L"Cover open", 1), true, L"100"));
        EXPECT_FALSE(fs::exists(historyFile().string() + ".damaged"));
        holder.execDML("COMMIT;");
        // Once free, the same object opens and writes.
        EXPECT_TRUE(busy.LogAlert(entry(L"10.0.0.5", false, ALERT_ERROR, L"Cover open", 1), true, L"100"));
    }
    EXPECT_EQ(countOf("SELECT count(*) FROM errordata"), 2);
    // A folder in the file's place cannot be opened: it stays.
    fs::remove_all(historyFile().parent_path());
    fs::create_directories(historyFile());
    AlertHistoryDatabase folder;
    EXPECT_FALSE(folder.LogAlert(entry(L"10.0.0.5", false, ALERT_ERROR, L"Paper jam"), true, L"100"));
    EXPECT_TRUE(fs::is_directory(historyFile()));
    EXPECT_FALSE(fs::exists(historyFile().string() + ".damaged"));
}

TEST(AlertHistory, WithLoggingOffANewDayEmptiesTheHistoryUnderEveryConnection)
{
    AlertHistoryDatabase first;
    AlertHistoryDatabase second;
    ASSERT_TRUE(first.LogAlert(entry(L"A", false, ALERT_ERROR, L"Paper jam"), false, L"100"));
    ASSERT_TRUE(second.LogAlert(entry(L"A", false, ALERT_ERROR, L"Cover open"), false, L"100"));
    AlertLogEntry next = entry(L"B", false, ALERT_ERROR, L"No toner");
    next.timestamp = L"2024-03-11 00:00:01";
    ASSERT_TRUE(second.LogAlert(next, false, L"100"));
    EXPECT_EQ(countOf("SELECT count(*) FROM errordata"), 1);
    // The first connection still works on the same file and sees the reset.
    EXPECT_EQ(first.GetDeviceCount(), 1);
    next.message = L"Cover open";
    EXPECT_TRUE(first.LogAlert(next, false, L"100"));
    EXPECT_EQ(countOf("SELECT count(*) FROM errordata"), 2);
    // With logging on nothing is reset.
    next.timestamp = L"2024-03-12 08:00:00";
    next.message = L"Paper jam";
    EXPECT_TRUE(first.LogAlert(next, true, L"100"));
    EXPECT_EQ(countOf("SELECT count(*) FROM errordata"), 3);
}

TEST(AlertHistory, TheDayOfARepeatIsTheLocalDayAcrossMidnight)
{
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    const std::int64_t start = localEpoch(2024, 3, 10, 23, 59, 58) * 1000;
    qvrtest::ScopedFakeClock clock(static_cast<std::uint64_t>(start - 1'700'000'000'000));
    AlertLogger logger(qvrtest::currentHome().tmp() / "none.xml", historyFile());
    AlertHistoryLOG_ low = record(L"Toner low", L"10.0.0.5");
    EXPECT_EQ(logger.LogAlert(&low), S_OK);
    EXPECT_EQ(logger.LogAlert(&low), E_FAIL) << "the same local day";
    clock->advance(3000); // 00:00:01 local, still the 10th in UTC
    EXPECT_EQ(logger.LogAlert(&low), S_OK) << "a new local day";
    clock->advance(8 * 3600 * 1000); // 08:00:01 local
    EXPECT_EQ(logger.LogAlert(&low), E_FAIL);
    EXPECT_EQ(countOf("SELECT count(*) FROM errordata WHERE DATE(datentime)='2024-03-11'"), 1);
    ::unsetenv("TZ");
    ::tzset();
}

TEST(AlertHistory, HistoryXmlStaysWellFormedAndIndexesAreChecked)
{
    AlertHistoryDatabase db;
    const std::wstring text = L"Tray \"2\" & <3> \u00e9";
    ASSERT_TRUE(db.LogAlert(entry(L"10.0.0.5", false, ALERT_ERROR, L"Paper jam", 1), true, L"100"));
    ASSERT_TRUE(db.LogAlert(entry(L"10.0.0.5", false, ALERT_OTHER, text, 2), true, L"100"));
    ASSERT_TRUE(db.LogAlert(entry(L"10.0.0.5", false, ALERT_ERROR, L"Cover open", 3), true, L"100"));
    std::wstring xml;
    ASSERT_TRUE(db.GetLogForDeviceIndex(1, xml));
    // The row with markup and a letter beyond ASCII is escaped between rows of plain text.
    auto row = [](const std::wstring& description, int second) {
        return L"<Log Date=\"2024-03-10\" Severity=\"error\" Description=\"" + description +
               L"\" Timestamp=\"2024:03:10:12:00:0" + std::to_wstring(second) + L"\" Row=\"" +
               std::to_wstring(second) + L"\" Model=\"QL-1100\" ipOrPort=\"10.0.0.5\"/>";
    };
    EXPECT_EQ(xml, L"<ALERTHISTORY LastRow=\"3\">" + row(L"Paper jam", 1) +
                       row(L"Tray &quot;2&quot; &amp; &lt;3&gt; \u00e9", 2) + row(L"Cover open", 3) +
                       L"</ALERTHISTORY>");
    plat::xml::ParseResult r = plat::xml::parseMemory(plat::toUtf8(xml));
    ASSERT_TRUE(r) << r.firstError();
    xmlNode* log = plat::xml::selectSingle(r.doc.get(), "/ALERTHISTORY/Log[2]");
    EXPECT_EQ(plat::fromUtf8(plat::xml::attributeOr(log, "Description")), text);
    EXPECT_EQ(plat::xml::attributeOr(log, "Severity"), "error");
    EXPECT_FALSE(db.GetLogForDeviceIndex(0, xml));
    EXPECT_FALSE(db.GetLogForDeviceIndex(2, xml));
    EXPECT_TRUE(db.DeletePrinterLogs(L"10.0.0.5", L"QL-1100"));
    EXPECT_EQ(db.GetDeviceCount(), 0);
}

TEST(AlertHistory, FileSizesAndDatesInBothForms)
{
    struct Size {
        std::uint64_t bytes;
        const wchar_t* text;
    } sizes[] = {{0, L"0 bytes."}, {1024, L"1024 bytes."}, {1025, L"1.00 KB."}, {1536, L"1.50 KB."}};
    for (const Size& s : sizes)
        EXPECT_EQ(AlertHistoryDatabase::SizeText(s.bytes), s.text);
    struct Time {
        int hour, minute;
        const wchar_t* text;
    } times[] = {{0, 5, L"10.03.2024. AM 00.05"},
                 {11, 59, L"10.03.2024. AM 11.59"},
                 {12, 0, L"10.03.2024. PM 12.00"},
                 {13, 7, L"10.03.2024. PM 01.07"},
                 {23, 59, L"10.03.2024. PM 11.59"}};
    for (const Time& t : times)
        EXPECT_EQ(AlertHistoryDatabase::FallbackFileTime(2024, 3, 10, t.hour, t.minute), t.text);

    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::int64_t when = localEpoch(2024, 3, 10, 13, 7, 9);
    {
        MUIHelper none;
        EXPECT_EQ(AlertHistoryDatabase::FormatFileTime(none, when), L"10.03.2024. PM 01.07");
    }
    // With the multilingual library beside the localization server: its date and time.
    const fs::path suite = qvrtest::currentHome().root() / "suite";
    fs::create_directories(suite);
    fs::copy_file(QVR_ORVELMUI, suite / MUIHelper::kLibraryName);
    fs::copy_file(QVR_TEST_LOCALIZATION, suite / MUIHelper::kLocalizationName);
    plat::SharedLibrary server;
    ASSERT_TRUE(server.load(suite / MUIHelper::kLocalizationName)) << server.error();
    ::setenv("LC_TIME", "C", 1);
    MUIHelper mui;
    ASSERT_TRUE(mui.IsLoaded());
    EXPECT_EQ(AlertHistoryDatabase::FormatFileTime(mui, when), L"03/10/24 13:07:09");

    AlertHistoryDatabase db;
    ASSERT_TRUE(db.LogAlert(entry(L"10.0.0.5", false, ALERT_ERROR, L"Paper jam"), true, L"100"));
    std::wstring size, created, accessed, modified;
    ASSERT_TRUE(db.GetFileInfo(size, created, accessed, modified));
    EXPECT_EQ(size, AlertHistoryDatabase::SizeText(db.GetFileSize()));
    EXPECT_NE(modified.find(L'/'), std::wstring::npos) << plat::toUtf8(modified);
    ::unsetenv("TZ");
    ::tzset();
}

// One of two processes logging 200 alerts of its own device.
TEST(AlertHistoryChild, DISABLED_Logger)
{
    const std::string role = qvrtest::childRole();
    AlertLogger* logger = AlertLogger::GetInstance();
    ASSERT_NE(logger, nullptr);
    const std::wstring device = plat::fromUtf8(role);
    int stored = 0;
    for (int i = 0; i < 200; ++i) {
        const std::wstring message = device + L" alert " + std::to_wstring(i);
        AlertHistoryLOG_ r = record(message.c_str(), device.c_str(), ALERT_DEVICE, ALERT_ERROR);
        stored += logger->LogAlert(&r) == S_OK ? 1 : 0;
    }
    EXPECT_EQ(stored, 200);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(AlertHistory, TwoProcessesLoggingAtOnceKeepEveryAlertOnce)
{
    qvrtest::Child a, b;
    ASSERT_TRUE(a.startSelf("AlertHistoryChild.DISABLED_Logger", {{"QVR_CHILD_ROLE", "10.0.0.1"}}));
    ASSERT_TRUE(b.startSelf("AlertHistoryChild.DISABLED_Logger", {{"QVR_CHILD_ROLE", "10.0.0.2"}}));
    const qvrtest::ChildResult ra = a.finish(60000), rb = b.finish(60000);
    EXPECT_TRUE(ra.ok()) << ra.describe();
    EXPECT_TRUE(rb.ok()) << rb.describe();
    EXPECT_EQ(countOf("SELECT count(*) FROM errordata"), 400);
    EXPECT_EQ(countOf("SELECT count(DISTINCT errordesc) FROM errordata"), 400);
    EXPECT_EQ(countOf("SELECT count(*) FROM device"), 2);
}
