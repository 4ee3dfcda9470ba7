// The one exception of the SQLite access layer: a result code and a readable text. The layer's own
// errors carry code 1001 (CSQLiteException::kCodeError).
#pragma once

#include <string>

class CSQLiteException {
public:
    static constexpr int kCodeError = 1001;

    // The code and the message (empty when there is none); sqlite3's own message text, when given,
    // is taken over and freed.
    CSQLiteException(int code, const std::string& message);
    CSQLiteException(int code, char* sqliteMessage, bool ownedBySqlite);

    int errorCode() const { return code_; }
    // "Error Code : <message>[<code>]: <code's name>".
    const std::string& errorMessage() const { return text_; }
    // The name of a result code: the SQLite names for 0 to 25, 100 and 101, "CODE ERROR" for
    // 1001, "UNIDENTIFIED ERROR" for any other.
    static const char* errorCodeAsString(int code);

private:
    void format(const std::string& message);

    int code_;
    std::string text_;
};
