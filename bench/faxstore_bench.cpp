// One job's reservation, update and release in a store of 1,000 job records, through the engine
// object as the fax server does it, next to an UPDATE of one 1240-byte row by key in a transaction of
// its own in SQLite (WAL, synchronous NORMAL) on a table of 1,000 such rows.
#include "CFaxCore.h"
#include "bench_home.h"

#include "plat/folders.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRecords = 1000;

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s failed\n", what);
        std::abort();
    }
}

// The engine over a store filled with 1,000 job records; their identifiers.
struct Store {
    ComPtr<CFaxCore> core;
    std::vector<DWORD> ids;
    Store()
    {
        qvrbench::useTemporaryHome();
        core = plat::com::makeObject<CFaxCore>();
        Check(core->LockJobStorage(0, 1000) == S_OK, "reserving the job file");
        for (int i = 0; i < kRecords; ++i) {
            DWORD id = 0;
            Check(core->CreateEmptyJobRecord(&id) == S_OK, "creating a job");
            ids.push_back(id);
        }
        core->UnlockJobStorage(0);
    }
};

Store& TheStore()
{
    static Store store;
    return store;
}

void BM_FaxStoreReserveUpdateRelease(benchmark::State& state)
{
    Store& s = TheStore();
    JobRecord job{};
    std::size_t n = 0;
    for (auto _ : state) {
        const DWORD id = s.ids[n++ * 7919 % s.ids.size()];
        if (s.core->LockJobStorage(id, 1000) != S_OK)
            std::abort();
        job.SentPages = static_cast<std::int32_t>(n);
        if (s.core->SetJobRecord(id, reinterpret_cast<LONG_PTR>(&job), JOB_RECORD_SIZE) != S_OK)
            std::abort();
        if (s.core->UnlockJobStorage(id) != S_OK)
            std::abort();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FaxStoreReserveUpdateRelease)->Unit(benchmark::kMicrosecond);

void BM_SqliteUpdateOneRow(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    const std::string file = (plat::userDataDir() / "jobs.sqlite").string();
    std::remove(file.c_str());
    sqlite3* db = nullptr;
    Check(sqlite3_open(file.c_str(), &db) == SQLITE_OK, "opening");
    Check(sqlite3_exec(db,
                       "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                       "CREATE TABLE jobs(id INTEGER PRIMARY KEY, rec BLOB NOT NULL);",
                       nullptr, nullptr, nullptr) == SQLITE_OK,
          "creating");
    std::vector<unsigned char> record(JOB_RECORD_SIZE, 0);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO jobs VALUES(?, ?)", -1, &insert, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRecords; ++i) {
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_blob(insert, 2, record.data(), static_cast<int>(record.size()), SQLITE_STATIC);
        Check(sqlite3_step(insert) == SQLITE_DONE, "inserting");
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "UPDATE jobs SET rec = ? WHERE id = ?", -1, &update, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    std::size_t n = 0;
    for (auto _ : state) {
        record[44] = static_cast<unsigned char>(++n);
        Check(sqlite3_step(begin) == SQLITE_DONE, "begin");
        sqlite3_reset(begin);
        sqlite3_bind_blob(update, 1, record.data(), static_cast<int>(record.size()), SQLITE_STATIC);
        sqlite3_bind_int(update, 2, static_cast<int>(n * 7919 % kRecords));
        Check(sqlite3_step(update) == SQLITE_DONE, "update");
        sqlite3_reset(update);
        Check(sqlite3_step(commit) == SQLITE_DONE, "commit");
        sqlite3_reset(commit);
    }
    sqlite3_finalize(begin);
    sqlite3_finalize(update);
    sqlite3_finalize(commit);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteUpdateOneRow)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
