// Writing, reading and making zone layout files.
#include "ZoneFile.h"

#include "plat/folders.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// The line's text without its line end, at most 199 characters.
std::string_view nextLine(std::string_view& text)
{
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line.substr(0, 199);
}

// Two integers of a coordinate line; 0 for what cannot be read.
void readPair(std::string_view line, LONG& a, LONG& b)
{
    const std::string copy(line);
    int x = 0, y = 0;
    if (std::sscanf(copy.c_str(), "%i %i", &x, &y) < 2)
        x = y = 0;
    a = x;
    b = y;
}

} // namespace

std::string zoneFileText(LONG count, const tagRCGN_WINDOW* windows)
{
    static const char* const kinds[] = {nullptr, "TEXT", "GRAPHIC", "TABLE"};
    char line[128];
    std::snprintf(line, sizeof line, "WDW ASCII %i\r\n", static_cast<int>(count));
    std::string text = line;
    for (LONG i = 0; windows && i < count; ++i) {
        const tagRCGN_WINDOW& w = windows[i];
        if (w.Type < RCGN_ZONE_TEXT || w.Type > RCGN_ZONE_TABLE)
            continue;
        std::snprintf(line, sizeof line, " %s 2 %i\r\n  %i %i\r\n  %i %i\r\n", kinds[w.Type],
                      static_cast<int>(i + 1), static_cast<int>(w.Left), static_cast<int>(w.Top),
                      static_cast<int>(w.Width), static_cast<int>(w.Height));
        text += line;
    }
    return text;
}

bool parseZoneText(std::string_view text, LONG size, tagRCGN_WINDOW* out, LONG* count)
{
    *count = 0;
    for (LONG i = 0; out && i < size; ++i)
        out[i].Type = RCGN_ZONE_NONE;
    if (nextLine(text).substr(0, 9) != "WDW ASCII")
        return false;
    while (!text.empty() && *count < size && out) {
        const std::string_view head = nextLine(text);
        LONG type = RCGN_ZONE_NONE;
        if (head.starts_with(" TEXT"))
            type = RCGN_ZONE_TEXT;
        else if (head.starts_with(" GRAPHIC"))
            type = RCGN_ZONE_GRAPHIC;
        else if (head.starts_with(" TABLE"))
            type = RCGN_ZONE_TABLE;
        else
            break;
        tagRCGN_WINDOW& w = out[*count];
        w.SizeOf = sizeof(tagRCGN_WINDOW);
        w.Type = type;
        readPair(nextLine(text), w.Left, w.Top);
        readPair(nextLine(text), w.Width, w.Height);
        ++*count;
    }
    return true;
}

// mkstemp in the temporary folder; the file is the caller's to delete.
std::filesystem::path makeZoneFile()
{
    std::string name = (plat::tempDir() / "wdwXXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return {};
    ::close(fd);
    return name;
}
