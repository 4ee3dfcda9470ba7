// The in-memory entries of the books: one legacy record and one user-based record.
#pragma once

#include <cstdint>

// Widths of the record fields, terminator included.
constexpr int kRecordNameWidth = 128;
constexpr int kRecordFieldWidth = 512;

// One entry of a legacy phone book or e-mail book.
struct BookRecord {
    std::uint8_t kind = 0; // 1: group
    std::uint8_t faxJobLock = 0;
    char name[kRecordNameWidth] = {};
    char number[kRecordFieldWidth] = {}; // a group's member bitmap
    std::int32_t memberCount = 0;
};

// One entry of the user-based book.
struct UserBookRecord {
    std::uint8_t kind = 0; // 1: group in use
    std::uint8_t faxJobLock = 0;
    char name[kRecordNameWidth] = {};
    char number[kRecordFieldWidth] = {};
    char email[kRecordFieldWidth] = {}; // a group's member bitmap
    std::int32_t memberCount = 0;
};
