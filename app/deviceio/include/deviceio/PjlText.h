// PJL command framing and the readers of the answers that both PJL transports share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The PJL exit sequence: ESC "%-12345X".
extern const char kPjlUel[];
constexpr std::size_t kPjlUelLength = 9;

// One entry of the PCL font table.
struct FONT_INFO {
    std::uint8_t type = 0;
    std::uint16_t ID = 0;
    char typeface[21] = {};
    char symbolset[4] = {};
};

// One entry of the resource list: a PostScript font (kind 0) or form (kind 1).
struct _LIST_INFO {
    std::wstring name;
    int kind = 0;
};

namespace pjl {

// UEL, "@PJL\r\n", the command line and "\r\n", UEL.
std::string Command(const std::string& line);
// UEL, the command line and "\r\n", UEL.
std::string ShortCommand(const std::string& line);
// A 16-character decimal field: leading blanks skipped, up to the first non-digit.
std::int64_t Number(const char* field, std::size_t length = 16);
// The status an INFO STATUS answer gives: 3 ready, 2 busy, 0 not ready.
int StatusOf(const char* answer, std::size_t length);
// The value with a comma between each group of three digits; "0" for 0.
std::wstring InsertComma(std::uint64_t value);
// The 8-bit form of a resource name; false when it holds a control character (a line end would
// start a command of its own) and must not be sent.
bool ResourceName(const std::wstring& name, std::string& out);
// The entries of an FSFONTINFO answer that arrived whole (at most `count`).
std::vector<FONT_INFO> FontTable(const unsigned char* answer, std::size_t length, std::size_t count);
// The identifiers of an FSMACROINFO answer that arrived whole (at most `count`, and at most 2046).
std::vector<std::uint16_t> MacroTable(const unsigned char* answer, std::size_t length, std::size_t count);
// Appends the names of the " TYPE=FILE " lines of a directory listing, with the kind.
void ListingNames(const char* listing, std::size_t length, int kind, std::vector<_LIST_INFO>& out);

} // namespace pjl
