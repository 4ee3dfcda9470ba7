#include "CSQLiteQuery.h"

#include <sqlite3.h>

#include <cstring>
#include <utility>

#include "CSQLiteException.h"

// A query positioned on the first row (or at its end).
CSQLiteQuery::CSQLiteQuery(sqlite3* db, sqlite3_stmt* statement, bool eof, bool ownsStatement)
    : db_(db), statement_(statement), eof_(eof), columns_(sqlite3_column_count(statement)),
      owns_(ownsStatement)
{
}

// Finalizes an owned statement; errors are dropped.
CSQLiteQuery::~CSQLiteQuery()
{
    release();
}

// Takes the other query's statement.
CSQLiteQuery::CSQLiteQuery(CSQLiteQuery&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)), eof_(other.eof_),
      columns_(other.columns_), owns_(other.owns_)
{
}

// Lets go of its own statement, then takes the other's.
CSQLiteQuery& CSQLiteQuery::operator=(CSQLiteQuery&& other) noexcept
{
    if (this != &other) {
        release();
        db_ = other.db_;
        statement_ = std::exchange(other.statement_, nullptr);
        eof_ = other.eof_;
        columns_ = other.columns_;
        owns_ = other.owns_;
    }
    return *this;
}

// Finalizes quietly when owned.
void CSQLiteQuery::release() noexcept
{
    if (statement_ && owns_)
        sqlite3_finalize(statement_);
    statement_ = nullptr;
}

// Throws once the statement is gone.
void CSQLiteQuery::checkStatement() const
{
    if (statement_ == nullptr)
        throw CSQLiteException(CSQLiteException::kCodeError, "STATEMENT POINTER IS NULL");
}

// Throws for a column outside the result.
void CSQLiteQuery::checkField(int column) const
{
    checkStatement();
    if (column < 0 || column > columns_ - 1)
        throw CSQLiteException(CSQLiteException::kCodeError, "Field Index is invalid");
}

// The statement's column count.
int CSQLiteQuery::numFields() const
{
    checkStatement();
    return columns_;
}

// Exact, case-sensitive comparison of the column names.
int CSQLiteQuery::fieldIndex(const std::string& name) const
{
    checkStatement();
    for (int i = 0; i < columns_; ++i) {
        const char* n = sqlite3_column_name(statement_, i);
        if (n && name == n)
            return i;
    }
    throw CSQLiteException(CSQLiteException::kCodeError, "Field name not found");
}

// The column's name.
const char* CSQLiteQuery::fieldName(int column) const
{
    checkField(column);
    return sqlite3_column_name(statement_, column);
}

// The value's type in this row.
int CSQLiteQuery::fieldDataType(int column) const
{
    checkField(column);
    return sqlite3_column_type(statement_, column);
}

// Whether the value is NULL.
bool CSQLiteQuery::fieldIsNull(int column) const
{
    return fieldDataType(column) == SQLITE_NULL;
}

// The value as text.
const char* CSQLiteQuery::fieldValue(int column) const
{
    checkField(column);
    return reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
}

// The value as a number, or the default for NULL.
int CSQLiteQuery::getIntField(int column, int nullValue) const
{
    return fieldIsNull(column) ? nullValue : sqlite3_column_int(statement_, column);
}

int CSQLiteQuery::getIntField(const std::string& name, int nullValue) const
{
    return getIntField(fieldIndex(name), nullValue);
}

// The value as a floating-point number, or the default for NULL.
double CSQLiteQuery::getFloatField(int column, double nullValue) const
{
    return fieldIsNull(column) ? nullValue : sqlite3_column_double(statement_, column);
}

// The value as text, or the default for NULL.
std::string CSQLiteQuery::getStringField(int column, const std::string& nullValue) const
{
    const char* text = fieldIsNull(column) ? nullptr : fieldValue(column);
    return text ? std::string(text) : nullValue;
}

std::string CSQLiteQuery::getStringField(const std::string& name, const std::string& nullValue) const
{
    return getStringField(fieldIndex(name), nullValue);
}

// Whether the rows are through.
bool CSQLiteQuery::eof() const
{
    checkStatement();
    return eof_;
}

// sqlite3_step.
void CSQLiteQuery::nextRow()
{
    checkStatement();
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_DONE) {
        eof_ = true;
    } else if (rc != SQLITE_ROW) {
        const std::string message = sqlite3_errmsg(db_);
        if (owns_)
            sqlite3_finalize(statement_);
        else
            sqlite3_reset(statement_);
        statement_ = nullptr;
        throw CSQLiteException(rc, message);
    }
}

// sqlite3_finalize of an owned statement.
void CSQLiteQuery::finalize()
{
    if (statement_ && owns_) {
        const int rc = sqlite3_finalize(statement_);
        statement_ = nullptr;
        if (rc != SQLITE_OK)
            throw CSQLiteException(rc, sqlite3_errmsg(db_));
    }
    statement_ = nullptr;
}
