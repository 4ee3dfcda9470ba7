// A forward-only query over one statement, positioned on its current row. It finalizes the
// statement at its end when it owns it (a query run by the connection), else leaves it to the
// statement that made it. Move-only: the moved-from query holds no statement.
#pragma once

#include <string>

struct sqlite3;
struct sqlite3_stmt;

class CSQLiteQuery {
public:
    CSQLiteQuery() = default;
    CSQLiteQuery(sqlite3* db, sqlite3_stmt* statement, bool eof, bool ownsStatement);
    ~CSQLiteQuery();
    CSQLiteQuery(CSQLiteQuery&& other) noexcept;
    CSQLiteQuery& operator=(CSQLiteQuery&& other) noexcept;
    CSQLiteQuery(const CSQLiteQuery&) = delete;
    CSQLiteQuery& operator=(const CSQLiteQuery&) = delete;

    int numFields() const;
    // The index of the column with exactly that name; throws "Field name not found".
    int fieldIndex(const std::string& name) const;
    const char* fieldName(int column) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int fieldDataType(int column) const;
    bool fieldIsNull(int column) const;
    bool fieldIsNull(const std::string& name) const { return fieldIsNull(fieldIndex(name)); }
    // The value as UTF-8 text; null for NULL.
    const char* fieldValue(int column) const;
    const char* fieldValue(const std::string& name) const { return fieldValue(fieldIndex(name)); }
    int getIntField(int column, int nullValue = 0) const;
    int getIntField(const std::string& name, int nullValue = 0) const;
    double getFloatField(int column, double nullValue = 0.0) const;
    std::string getStringField(int column, const std::string& nullValue = "") const;
    std::string getStringField(const std::string& name, const std::string& nullValue = "") const;

    bool eof() const;
    // The next row, or the end; any other step result finalizes and throws.
    void nextRow();
    // Finalizes an owned statement (throwing on an error code) and lets go of it.
    void finalize();

private:
    void checkStatement() const;
    void checkField(int column) const;
    void release() noexcept;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    bool eof_ = true;
    int columns_ = 0;
    bool owns_ = true;
};
