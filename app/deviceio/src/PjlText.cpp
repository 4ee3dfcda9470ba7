#include "deviceio/PjlText.h"

#include "plat/text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

const char kPjlUel[] = "\x1b%-12345X";

namespace pjl {

// The common command form.
std::string Command(const std::string& line)
{
    return std::string(kPjlUel) + "@PJL\r\n" + line + "\r\n" + kPjlUel;
}

// The short command form.
std::string ShortCommand(const std::string& line)
{
    return std::string(kPjlUel) + line + "\r\n" + kPjlUel;
}

// Reads a decimal field.
std::int64_t Number(const char* field, std::size_t length)
{
    if (!field)
        return 0;
    std::size_t i = 0;
    while (i < length && field[i] == ' ')
        ++i;
    std::int64_t v = 0;
    for (; i < length && field[i] >= '0' && field[i] <= '9'; ++i) {
        if (v > (INT64_MAX - 9) / 10)
            break;
        v = v * 10 + (field[i] - '0');
    }
    return v;
}

// Maps the FMU field of an INFO STATUS answer.
int StatusOf(const char* answer, std::size_t length)
{
    static const char echo[] = "@PJL INFO STATUS";
    if (!answer || length < 16 || std::memcmp(answer, echo, 16) != 0)
        return 3;
    std::string text(answer, length);
    text = text.substr(0, text.find('\f'));
    std::size_t at = text.find("FMU=");
    if (at == std::string::npos)
        return 3;
    std::string value = plat::toUpperAscii(text.substr(at + 4, 4));
    if (value == "GOOD")
        return 3;
    if (value == "BUSY")
        return 2;
    return 0;
}

// Groups the digits by three from the right.
std::wstring InsertComma(std::uint64_t value)
{
    std::wstring digits = value ? std::to_wstring(value) : L"";
    std::wstring out;
    int counter = 1;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++counter) {
        if (counter > 1 && counter % 3 == 1)
            out.insert(out.begin(), L',');
        out.insert(out.begin(), *it);
    }
    return out.empty() ? L"0" : out;
}

// Converts a name for a command line; refuses control characters.
bool ResourceName(const std::wstring& name, std::string& out)
{
    for (wchar_t c : name)
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            return false;
    out = plat::toCodePage(name);
    return true;
}

// Fills the font entries whose 26-byte records arrived.
std::vector<FONT_INFO> FontTable(const unsigned char* answer, std::size_t length, std::size_t count)
{
    std::vector<FONT_INFO> table;
    if (!answer || length < 2)
        return table;
    std::size_t whole = std::min(count, (length - 2) / 26);
    table.resize(whole);
    for (std::size_t i = 0; i < whole; ++i) {
        const unsigned char* r = answer + 2 + 26 * i;
        table[i].type = r[0];
        table[i].ID = static_cast<std::uint16_t>((r[1] << 8) | r[2]);
        std::memcpy(table[i].typeface, r + 3, 20);
        std::memcpy(table[i].symbolset, r + 23, 3);
    }
    return table;
}

// Reads the identifiers that arrived behind the enabled one and the count.
std::vector<std::uint16_t> MacroTable(const unsigned char* answer, std::size_t length, std::size_t count)
{
    std::vector<std::uint16_t> table;
    if (!answer || length < 4)
        return table;
    std::size_t whole = std::min({count, (length - 4) / 2, std::size_t(2046)});
    for (std::size_t i = 0; i < whole; ++i)
        table.push_back(static_cast<std::uint16_t>((answer[4 + 2 * i] << 8) | answer[5 + 2 * i]));
    return table;
}

// Walks the listing's lines up to its form feed.
void ListingNames(const char* listing, std::size_t length, int kind, std::vector<_LIST_INFO>& out)
{
    if (!listing)
        return;
    static const std::string marker = " TYPE=FILE ";
    std::size_t at = 0;
    while (at < length && listing[at] != '\f') {
        const char* lf = static_cast<const char*>(std::memchr(listing + at, '\n', length - at));
        std::size_t end = lf ? static_cast<std::size_t>(lf - listing) : length;
        std::string line(listing + at, end - at);
        std::size_t m = line.find(marker);
        if (m != std::string::npos)
            out.push_back(_LIST_INFO{plat::fromCodePage(line.substr(0, m)), kind});
        at = end + 1;
    }
}

} // namespace pjl
