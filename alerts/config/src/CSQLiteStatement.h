// A prepared statement with bound parameters (numbered from 1), run as a change or as a query.
// Move-only: the moved-from statement holds none.
#pragma once

#include <string>
#include <string_view>

#include "CSQLiteQuery.h"

class CSQLiteStatement {
public:
    CSQLiteStatement() = default;
    CSQLiteStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
    ~CSQLiteStatement();
    CSQLiteStatement(CSQLiteStatement&& other) noexcept;
    CSQLiteStatement& operator=(CSQLiteStatement&& other) noexcept;
    CSQLiteStatement(const CSQLiteStatement&) = delete;
    CSQLiteStatement& operator=(const CSQLiteStatement&) = delete;

    // Steps to the end: the rows changed; the statement is reset for the next run.
    int execDML();
    // A query over this statement, which stays this object's.
    CSQLiteQuery execQuery();
    // UTF-8 text (copied by SQLite), a wide text as UTF-8, numbers and NULL.
    void bind(int param, std::string_view utf8);
    void bind(int param, std::wstring_view text);
    void bind(int param, int value);
    void bind(int param, double value);
    void bindNull(int param);
    void reset();
    void finalize();

private:
    void checkStatement() const;
    void checkBind(int rc, const char* what) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};
