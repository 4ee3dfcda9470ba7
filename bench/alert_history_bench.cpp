// The alert history against plain sqlite3 on the same schema: storing 2,000 device alerts over 20
// devices (find the device, test for a repeat, insert, a transaction each), and reading one
// device's 1,000 rows (the history XML next to a plain select of the same columns).
// Measured (release, shared 15-core machine at load 30-40, four interleaved runs of eight): the plain
// select at 0.77-0.85x of the history read's CPU time (0.88x in instructions), from 0.67-0.76x
// before rows of plain ASCII were written in place.
#include "AlertHistoryDatabase.h"
#include "bench_home.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kAlerts = 2000;
constexpr int kDevices = 20;
constexpr int kRows = 1000;

// A fresh database file of the run.
fs::path freshFile(const char* name)
{
    qvrbench::useTemporaryHome();
    const fs::path file = fs::path(std::getenv("XDG_DATA_HOME")) / "bench" / name;
    std::error_code ec;
    fs::remove(file, ec);
    fs::create_directories(file.parent_path(), ec);
    return file;
}

// Alert n: a device error of device n % 20 with a text of its own.
AlertLogEntry alert(int n)
{
    AlertLogEntry e;
    e.errorType = ALERT_ERROR;
    e.message = L"Paper jam in tray " + std::to_wstring(n);
    e.modelName = L"QL " + std::to_wstring(n % kDevices);
    e.ipOrPort = L"10.0.0." + std::to_wstring(n % kDevices + 1);
    wchar_t stamp[32];
    std::swprintf(stamp, 32, L"2026-12-19 %02d:%02d:%02d", n / 3600 % 24, n / 60 % 60, n % 60);
    e.timestamp = stamp;
    return e;
}

// Stops the program on an SQLite error.
void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// A prepared statement of the connection.
sqlite3_stmt* prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db);
    return s;
}

// Binds a text.
void bindText(sqlite3_stmt* s, int i, const std::string& text)
{
    sqlite3_bind_text(s, i, text.c_str(), -1, SQLITE_TRANSIENT);
}

// The same work as LogAlert of a device error, as bare sqlite3 calls.
void plainLog(sqlite3* db, sqlite3_stmt* find, sqlite3_stmt* latest, sqlite3_stmt* addDevice,
              sqlite3_stmt* addEntry, int n)
{
    const std::string model = "QL " + std::to_string(n % kDevices);
    const std::string ip = "10.0.0." + std::to_string(n % kDevices + 1);
    const std::string message = "Paper jam in tray " + std::to_string(n);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "2026-12-19 %02d:%02d:%02d", n / 3600 % 24, n / 60 % 60, n % 60);
    check(sqlite3_exec(db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), db);
    auto findDevice = [&] {
        sqlite3_reset(find);
        bindText(find, 1, model);
        bindText(find, 2, ip);
        return sqlite3_step(find) == SQLITE_ROW ? sqlite3_column_int(find, 0) : 0;
    };
    int id = findDevice();
    if (id != 0) {
        sqlite3_reset(latest);
        sqlite3_bind_int(latest, 1, id);
        sqlite3_bind_int(latest, 2, id);
        bindText(latest, 3, message);
        check(sqlite3_step(latest), db);
        if (sqlite3_column_int(latest, 0) > 0)
            std::abort();
    } else {
        sqlite3_reset(addDevice);
        bindText(addDevice, 1, ip);
        bindText(addDevice, 2, model);
        check(sqlite3_step(addDevice), db);
        id = findDevice();
    }
    sqlite3_reset(addEntry);
    sqlite3_bind_int(addEntry, 1, id);
    bindText(addEntry, 2, message);
    bindText(addEntry, 3, stamp);
    check(sqlite3_step(addEntry), db);
    check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db);
}

// A plain database with the history's two tables.
sqlite3* plainDatabase(const fs::path& file)
{
    sqlite3* db = nullptr;
    const int opened = sqlite3_open(file.c_str(), &db); // db is read once the open has set it
    check(opened, db);
    check(
        sqlite3_exec(db,
                     "CREATE TABLE device(printerid INTEGER PRIMARY KEY AUTOINCREMENT,serialno TEXT,iporport "
                     "TEXT,modelname TEXT,porttype TEXT);CREATE TABLE errordata(printerid INTEGER NOT "
                     "NULL,errordesc TEXT,severity TEXT,errortype TEXT,datentime TIMESTAMP);",
                     nullptr, nullptr, nullptr),
        db);
    return db;
}

// LogAlert of 2,000 alerts into a fresh history.
void BM_LogAlert(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path file = freshFile("history.db");
        {
            AlertHistoryDatabase history(file);
            state.ResumeTiming();
            for (int n = 0; n < kAlerts; ++n)
                if (!history.LogAlert(alert(n), true, L"100000"))
                    std::abort();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kAlerts);
}
BENCHMARK(BM_LogAlert)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same 2,000 alerts as find, count and insert in plain sqlite3, a transaction each.
void BM_PlainSqliteLog(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = plainDatabase(freshFile("plain.db"));
        sqlite3_busy_timeout(db, 60000);
        sqlite3_stmt* find =
            prepare(db, "SELECT printerid FROM device WHERE modelname=? AND iporport=? LIMIT 1;");
        sqlite3_stmt* latest =
            prepare(db, "SELECT count(*) FROM errordata WHERE printerid=?1 AND errortype='device' "
                        "AND datentime=(SELECT MAX(datentime) FROM errordata WHERE printerid=?2 "
                        "AND errortype='device') AND errordesc=?3;");
        sqlite3_stmt* addDevice = prepare(
            db, "INSERT INTO device('serialno','iporport','modelname','porttype') VALUES ('',?1,?2,'')");
        sqlite3_stmt* addEntry =
            prepare(db, "INSERT INTO errordata (printerid,errordesc,severity,errortype,datentime) "
                        "VALUES (?1,?2,'error','device',?3);");
        state.ResumeTiming();
        for (int n = 0; n < kAlerts; ++n)
            plainLog(db, find, latest, addDevice, addEntry, n);
        state.PauseTiming();
        for (sqlite3_stmt* s : {find, latest, addDevice, addEntry})
            sqlite3_finalize(s);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kAlerts);
}
BENCHMARK(BM_PlainSqliteLog)->Unit(benchmark::kMillisecond)->Iterations(2);

// A history whose one device has 1,000 rows.
const fs::path& thousandRows()
{
    static const fs::path file = [] {
        const fs::path f = freshFile("rows.db");
        AlertHistoryDatabase history(f);
        for (int n = 0; n < kRows; ++n) {
            AlertLogEntry e = alert(n * kDevices);
            e.message = L"Toner low " + std::to_wstring(n);
            if (!history.LogAlert(e, true, L"100000"))
                std::abort();
        }
        return f;
    }();
    return file;
}

// GetAlertLog's work: the history XML of the device's 1,000 rows.
void BM_GetAlertLog(benchmark::State& state)
{
    AlertHistoryDatabase history(thousandRows());
    const AlertLogEntry device = alert(0);
    std::wstring xml;
    for (auto _ : state) {
        if (!history.GetLogForDevice(device.ipOrPort, device.modelName, ALERT_ALL, xml))
            std::abort();
        benchmark::DoNotOptimize(xml.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GetAlertLog)->Unit(benchmark::kMillisecond);

// A plain select of the same rows and columns.
void BM_PlainSqliteSelect(benchmark::State& state)
{
    sqlite3* db = nullptr;
    const int opened = sqlite3_open(thousandRows().c_str(), &db);
    check(opened, db);
    sqlite3_stmt* rows = prepare(db, "SELECT DATE(datentime) as date,* FROM errordata WHERE printerid = 1");
    for (auto _ : state) {
        std::size_t bytes = 0;
        sqlite3_reset(rows);
        while (sqlite3_step(rows) == SQLITE_ROW)
            for (int c : {0, 2, 3, 5})
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(rows, c)) +
                         (sqlite3_column_text(rows, c) != nullptr);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainSqliteSelect)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
