// A whole result read at once (sqlite3_get_table): column names, then the rows, with a current
// row (0 at first). Move-only: the moved-from table holds no result.
#pragma once

#include <string>

class CSQLiteTable {
public:
    CSQLiteTable() = default;
    CSQLiteTable(char** results, int rows, int columns);
    ~CSQLiteTable();
    CSQLiteTable(CSQLiteTable&& other) noexcept;
    CSQLiteTable& operator=(CSQLiteTable&& other) noexcept;
    CSQLiteTable(const CSQLiteTable&) = delete;
    CSQLiteTable& operator=(const CSQLiteTable&) = delete;

    int numFields() const;
    int numRows() const;
    const char* fieldName(int column) const;
    // The current row's value (UTF-8 text, null for NULL).
    const char* fieldValue(int column) const;
    const char* fieldValue(const std::string& name) const;
    bool fieldIsNull(int column) const { return fieldValue(column) == nullptr; }
    bool fieldIsNull(const std::string& name) const { return fieldValue(name) == nullptr; }
    // Decimal text as a number, or the default for NULL.
    int getIntField(int column, int nullValue = 0) const;
    int getIntField(const std::string& name, int nullValue = 0) const;
    double getFloatField(int column, double nullValue = 0.0) const;
    std::string getStringField(int column, const std::string& nullValue = "") const;
    std::string getStringField(const std::string& name, const std::string& nullValue = "") const;
    // Moves to a row; throws "Invalid row index" outside 0 to rows-1.
    void setRow(int row);
    // Frees the result.
    void finalize();

private:
    void checkResults() const;
    int columnOf(const std::string& name) const;

    char** results_ = nullptr;
    int rows_ = 0;
    int columns_ = 0;
    int row_ = 0;
};
