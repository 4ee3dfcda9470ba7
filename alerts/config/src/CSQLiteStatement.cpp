#include "CSQLiteStatement.h"

#include <sqlite3.h>

#include <utility>

#include "CSQLiteException.h"
#include "plat/text.h"

// Finalizes quietly.
CSQLiteStatement::~CSQLiteStatement()
{
    if (statement_)
        sqlite3_finalize(statement_);
}

// Takes the other statement.
CSQLiteStatement::CSQLiteStatement(CSQLiteStatement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr))
{
}

// Finalizes its own, then takes the other.
CSQLiteStatement& CSQLiteStatement::operator=(CSQLiteStatement&& other) noexcept
{
    if (this != &other) {
        if (statement_)
            sqlite3_finalize(statement_);
        db_ = other.db_;
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

// Throws without a statement.
void CSQLiteStatement::checkStatement() const
{
    if (statement_ == nullptr)
        throw CSQLiteException(CSQLiteException::kCodeError, "Statement pointer is null");
}

// Throws a binding's failure.
void CSQLiteStatement::checkBind(int rc, const char* what) const
{
    if (rc != SQLITE_OK)
        throw CSQLiteException(rc, what);
}

// sqlite3_step to the end.
int CSQLiteStatement::execDML()
{
    checkStatement();
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_DONE) {
        const int changes = sqlite3_changes(db_);
        const int reset = sqlite3_reset(statement_);
        if (reset != SQLITE_OK)
            throw CSQLiteException(reset, sqlite3_errmsg(db_));
        return changes;
    }
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_reset(statement_);
    throw CSQLiteException(rc, message);
}

// The first step of a query that does not own the statement.
CSQLiteQuery CSQLiteStatement::execQuery()
{
    checkStatement();
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
        return CSQLiteQuery(db_, statement_, rc == SQLITE_DONE, false);
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_reset(statement_);
    throw CSQLiteException(rc, message);
}

void CSQLiteStatement::bind(int param, std::string_view utf8)
{
    checkStatement();
    checkBind(
        sqlite3_bind_text(statement_, param, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT),
        "Unable to bind string value");
}

// As UTF-8, so every character is kept.
void CSQLiteStatement::bind(int param, std::wstring_view text)
{
    bind(param, std::string_view(plat::toUtf8(text)));
}

void CSQLiteStatement::bind(int param, int value)
{
    checkStatement();
    checkBind(sqlite3_bind_int(statement_, param, value), "Unable to bind integer value");
}

void CSQLiteStatement::bind(int param, double value)
{
    checkStatement();
    checkBind(sqlite3_bind_double(statement_, param, value), "Unable to bind float/double value");
}

void CSQLiteStatement::bindNull(int param)
{
    checkStatement();
    checkBind(sqlite3_bind_null(statement_, param), "Unable to bind NULL value");
}

// sqlite3_reset, keeping the bindings.
void CSQLiteStatement::reset()
{
    checkStatement();
    const int rc = sqlite3_reset(statement_);
    if (rc != SQLITE_OK)
        throw CSQLiteException(rc, sqlite3_errmsg(db_));
}

// sqlite3_finalize.
void CSQLiteStatement::finalize()
{
    if (statement_ == nullptr)
        return;
    const int rc = sqlite3_finalize(statement_);
    statement_ = nullptr;
    if (rc != SQLITE_OK)
        throw CSQLiteException(rc, sqlite3_errmsg(db_));
}
