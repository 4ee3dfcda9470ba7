#include "CSQLiteDB.h"

#include <sqlite3.h>

#include <system_error>

#include "CSQLiteBuffer.h"
#include "CSQLiteException.h"

// Closes quietly; a busy connection is left as SQLite keeps it.
CSQLiteDB::~CSQLiteDB()
{
    close();
}

// Throws without a connection.
void CSQLiteDB::checkDB() const
{
    if (db_ == nullptr)
        throw CSQLiteException(CSQLiteException::kCodeError, "Database is not open");
}

// sqlite3_open_v2 (read, write, create) and the busy timeout.
void CSQLiteDB::open(const std::filesystem::path& file)
{
    close();
    path_ = file;
    const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        throw CSQLiteException(rc, db_ ? sqlite3_errmsg(db_) : "cannot open");
    setBusyTimeout(busyTimeoutMs_);
}

// sqlite3_close; busy keeps the connection.
bool CSQLiteDB::close()
{
    if (db_ == nullptr)
        return true;
    if (sqlite3_close(db_) == SQLITE_BUSY)
        return false;
    db_ = nullptr;
    return true;
}

// Stores and applies the timeout.
void CSQLiteDB::setBusyTimeout(int ms)
{
    busyTimeoutMs_ = ms;
    if (db_)
        sqlite3_busy_timeout(db_, ms);
}

// sqlite3_exec without a callback.
int CSQLiteDB::execDML(const std::string& sql)
{
    checkDB();
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK)
        throw CSQLiteException(rc, error, true);
    return sqlite3_changes(db_);
}

// sqlite3_prepare_v2 of one statement.
sqlite3_stmt* CSQLiteDB::prepare(const std::string& sql)
{
    checkDB();
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
    if (rc != SQLITE_OK)
        throw CSQLiteException(rc, sqlite3_errmsg(db_));
    if (statement == nullptr)
        throw CSQLiteException(CSQLiteException::kCodeError, "Statement pointer is null");
    return statement;
}

// Prepared and stepped once; a row or the end gives the query, else it throws.
CSQLiteQuery CSQLiteDB::execQuery(const std::string& sql)
{
    sqlite3_stmt* statement = prepare(sql);
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
        return CSQLiteQuery(db_, statement, rc == SQLITE_DONE, true);
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
    throw CSQLiteException(rc, message);
}

// The first value, as a decimal number.
int CSQLiteDB::execScalar(const std::string& sql)
{
    CSQLiteQuery q = execQuery(sql);
    if (q.eof() || q.numFields() < 1)
        throw CSQLiteException(CSQLiteException::kCodeError, "Query has no return data");
    return q.getIntField(0);
}

// A table of that name in sqlite_master (the name quoted, so any name is only a name).
bool CSQLiteDB::tableExists(const std::string& table)
{
    CSQLiteBuffer sql;
    sql.format("select count(*) from sqlite_master where type='table' and name=%Q", table.c_str());
    return execScalar(sql.text()) > 0;
}

// sqlite3_get_table.
CSQLiteTable CSQLiteDB::getTable(const std::string& sql)
{
    checkDB();
    char** results = nullptr;
    int rows = 0, columns = 0;
    char* error = nullptr;
    const int rc = sqlite3_get_table(db_, sql.c_str(), &results, &rows, &columns, &error);
    if (rc != SQLITE_OK) {
        if (results)
            sqlite3_free_table(results);
        throw CSQLiteException(rc, error, true);
    }
    return CSQLiteTable(results, rows, columns);
}

// A prepared statement.
CSQLiteStatement CSQLiteDB::compileStatement(const std::string& sql)
{
    sqlite3_stmt* statement = prepare(sql);
    return CSQLiteStatement(db_, statement);
}

// sqlite3_last_insert_rowid.
std::int64_t CSQLiteDB::lastRowId()
{
    checkDB();
    return sqlite3_last_insert_rowid(db_);
}

// Keeps the path.
bool CSQLiteDB::fileExists(const std::filesystem::path& file)
{
    path_ = file;
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

// The size on disk.
std::uint64_t CSQLiteDB::fileSize() const
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path_, ec);
    return ec ? 0 : size;
}

// Removes the file.
bool CSQLiteDB::deleteFile()
{
    std::error_code ec;
    return std::filesystem::remove(path_, ec) && !ec;
}

// A new, empty file in place of the old one.
void CSQLiteDB::recreate()
{
    close();
    deleteFile();
    open(path_);
}
