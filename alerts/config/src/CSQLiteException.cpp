#include "CSQLiteException.h"

#include <sqlite3.h>

#include <cstdio>

// The text from a message of our own.
CSQLiteException::CSQLiteException(int code, const std::string& message) : code_(code)
{
    format(message);
}

// The text from sqlite3's message, which is freed when it was sqlite3's.
CSQLiteException::CSQLiteException(int code, char* sqliteMessage, bool ownedBySqlite) : code_(code)
{
    format(sqliteMessage ? sqliteMessage : "");
    if (ownedBySqlite && sqliteMessage)
        sqlite3_free(sqliteMessage);
}

// "Error Code : %s[%d]: %s" with the message, the code and its name.
void CSQLiteException::format(const std::string& message)
{
    text_ = "Error Code : " + message + "[" + std::to_string(code_) + "]: " + errorCodeAsString(code_);
}

// The result-code names.
const char* CSQLiteException::errorCodeAsString(int code)
{
    static const char* const names[] = {
        "SQLITE_OK",       "SQLITE_ERROR",   "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",
        "SQLITE_BUSY",     "SQLITE_LOCKED",  "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
        "SQLITE_IOERR",    "SQLITE_CORRUPT", "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",
        "SQLITE_PROTOCOL", "SQLITE_EMPTY",   "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
        "SQLITE_MISMATCH", "SQLITE_MISUSE",  "SQLITE_NOLFS",    "SQLITE_AUTH",     "SQLITE_FORMAT",
        "SQLITE_RANGE"};
    if (code >= 0 && code < static_cast<int>(sizeof names / sizeof names[0]))
        return names[code];
    if (code == SQLITE_ROW)
        return "SQLITE_ROW";
    if (code == SQLITE_DONE)
        return "SQLITE_DONE";
    if (code == kCodeError)
        return "CODE ERROR";
    return "UNIDENTIFIED ERROR";
}
