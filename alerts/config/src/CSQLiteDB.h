// One connection to an SQLite database file: opened with a busy timeout (60000 ms by default),
// running statements, queries, scalars and whole tables, and the file operations around it.
// Every failure throws CSQLiteException. The file keeps SQLite's rollback journal, so what the
// database holds is what the file's size shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "CSQLiteQuery.h"
#include "CSQLiteStatement.h"
#include "CSQLiteTable.h"

struct sqlite3;

class CSQLiteDB {
public:
    static constexpr int kDefaultBusyTimeoutMs = 60000;

    CSQLiteDB() = default;
    // Closes the connection unless SQLite answers busy.
    ~CSQLiteDB();
    CSQLiteDB(const CSQLiteDB&) = delete;
    CSQLiteDB& operator=(const CSQLiteDB&) = delete;

    // Opens or creates the file and sets the busy timeout; a failure throws (the handle SQLite
    // returned is kept, so close still applies).
    void open(const std::filesystem::path& file);
    // True with no connection afterwards; false, the connection kept, when SQLite answers busy.
    bool close();
    bool isOpen() const { return db_ != nullptr; }
    void setBusyTimeout(int ms);
    int busyTimeout() const { return busyTimeoutMs_; }

    // Runs one or more statements: the rows the last one changed.
    int execDML(const std::string& sql);
    // The query positioned on its first row.
    CSQLiteQuery execQuery(const std::string& sql);
    // The first column of the first row as a number; "Query has no return data" without one.
    int execScalar(const std::string& sql);
    bool tableExists(const std::string& table);
    CSQLiteTable getTable(const std::string& sql);
    CSQLiteStatement compileStatement(const std::string& sql);
    std::int64_t lastRowId();

    // The file's path, as last given to open or fileExists.
    const std::filesystem::path& path() const { return path_; }
    // Keeps the path; whether such a file exists.
    bool fileExists(const std::filesystem::path& file);
    // The file's size in bytes; 0 when it cannot be read.
    std::uint64_t fileSize() const;
    // Removes the file by its path.
    bool deleteFile();
    // Removes the file, then opens a new one.
    void recreate();

private:
    void checkDB() const;
    sqlite3_stmt* prepare(const std::string& sql);

    sqlite3* db_ = nullptr;
    int busyTimeoutMs_ = kDefaultBusyTimeoutMs;
    std::filesystem::path path_;
};
