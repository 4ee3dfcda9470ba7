// The CSV files of the address book: the user-based form with its individual and group sections,
// and the legacy phone-book form that is also the device's own upload and download format.
#pragma once

#include <cstdint>
#include <string>

class AddressBookTransfer;

class AddressBookCsv {
public:
    static bool Export(AddressBookTransfer& book, const std::wstring& viewType, std::string& out);
    static bool WriteLegacy(AddressBookTransfer& book, std::string& out);
    static bool WriteUserBased(AddressBookTransfer& book, std::string& out);
    // Imports a file; on failure the book is as it was before.
    static bool ImportBook(AddressBookTransfer& book, const std::wstring& viewType, const std::wstring& path,
                           std::wstring& report);
    static bool Import(AddressBookTransfer& book, const std::wstring& path, std::wstring& report);
    // "1;3;5" as "[1][3][5]"; "" as "[]".
    static std::wstring ToBracketList(const std::wstring& text);
    // Sets bit n of the bitmap for every "<n>" item with 0 <= n < limit.
    static void ReadBracketMembers(const std::string& text, char* bitmap, int limit);

    // Reads user-based CSV text (the file's bytes, in the encoding they are in) into the emptied book;
    // false, with the first refused row ("Refused Row") and their count ("Rejected Rows") in the
    // report, when a row cannot be held as it stands.
    static bool ImportText(AddressBookTransfer& book, const std::string& text, std::wstring& report);
    // Reads legacy CSV text into the zeroed phone-book records, each row in the record its number
    // names; false for a text without the "Index" header line or with a row the book cannot hold,
    // which `report` names ("Refused Row"). An import (a user's file) is read in its encoding and
    // checked as the popup checks entries, its group members entries of the book.
    static bool ReadLegacyText(AddressBookTransfer& book, const std::string& text, std::wstring* report = nullptr,
                               bool import = false);

};
