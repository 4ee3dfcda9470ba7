#include "CSQLiteTable.h"

#include <sqlite3.h>

#include <cstdlib>
#include <utility>

#include "CSQLiteException.h"
#include "plat/cnumbers.h"

namespace {

constexpr int kCodeError = CSQLiteException::kCodeError;

} // namespace

// Takes over sqlite3_get_table's result.
CSQLiteTable::CSQLiteTable(char** results, int rows, int columns)
    : results_(results), rows_(rows), columns_(columns)
{
}

// Frees the result.
CSQLiteTable::~CSQLiteTable()
{
    finalize();
}

// Takes the other table's result.
CSQLiteTable::CSQLiteTable(CSQLiteTable&& other) noexcept
    : results_(std::exchange(other.results_, nullptr)), rows_(other.rows_), columns_(other.columns_),
      row_(other.row_)
{
}

// Frees its own result, then takes the other's.
CSQLiteTable& CSQLiteTable::operator=(CSQLiteTable&& other) noexcept
{
    if (this != &other) {
        finalize();
        results_ = std::exchange(other.results_, nullptr);
        rows_ = other.rows_;
        columns_ = other.columns_;
        row_ = other.row_;
    }
    return *this;
}

// Throws without a result.
void CSQLiteTable::checkResults() const
{
    if (results_ == nullptr)
        throw CSQLiteException(kCodeError, "Results pointer is NULL");
}

int CSQLiteTable::numFields() const
{
    checkResults();
    return columns_;
}

int CSQLiteTable::numRows() const
{
    checkResults();
    return rows_;
}

// The name in the first row of the result.
const char* CSQLiteTable::fieldName(int column) const
{
    checkResults();
    if (column < 0 || column > columns_ - 1)
        throw CSQLiteException(kCodeError, "Field index is not valid");
    return results_[column];
}

// The entry at (current row + 1) x columns + column.
const char* CSQLiteTable::fieldValue(int column) const
{
    checkResults();
    if (column < 0 || column > columns_ - 1)
        throw CSQLiteException(kCodeError, "Invalid Field Index");
    if (row_ < 0 || row_ > rows_ - 1)
        throw CSQLiteException(kCodeError, "Invalid row index");
    return results_[(row_ + 1) * columns_ + column];
}

// Exact, case-sensitive comparison of the names.
int CSQLiteTable::columnOf(const std::string& name) const
{
    checkResults();
    for (int i = 0; i < columns_; ++i)
        if (results_[i] && name == results_[i])
            return i;
    throw CSQLiteException(kCodeError, "Field name not found");
}

const char* CSQLiteTable::fieldValue(const std::string& name) const
{
    return fieldValue(columnOf(name));
}

// Decimal text to a number.
int CSQLiteTable::getIntField(int column, int nullValue) const
{
    const char* v = fieldValue(column);
    return v ? std::atoi(v) : nullValue;
}

int CSQLiteTable::getIntField(const std::string& name, int nullValue) const
{
    return getIntField(columnOf(name), nullValue);
}

double CSQLiteTable::getFloatField(int column, double nullValue) const
{
    const char* v = fieldValue(column);
    plat::CNumbers c; // SQLite writes C conventions
    return v ? std::atof(v) : nullValue;
}

std::string CSQLiteTable::getStringField(int column, const std::string& nullValue) const
{
    const char* v = fieldValue(column);
    return v ? std::string(v) : nullValue;
}

std::string CSQLiteTable::getStringField(const std::string& name, const std::string& nullValue) const
{
    return getStringField(columnOf(name), nullValue);
}

// A row of the result.
void CSQLiteTable::setRow(int row)
{
    checkResults();
    if (row < 0 || row > rows_ - 1)
        throw CSQLiteException(kCodeError, "Invalid row index");
    row_ = row;
}

// sqlite3_free_table.
void CSQLiteTable::finalize()
{
    if (results_)
        sqlite3_free_table(results_);
    results_ = nullptr;
}
