#include "plat/desktopentry.h"

#include <cstdlib>
#include <cstring>
#include <system_error>

#include "plat/replacefile.h"

namespace plat {
namespace {

// The characters that make an Exec argument quoted.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// An argument of the Exec line, before the value's own escaping.
std::string execArgument(const std::string& arg)
{
    std::string out;
    const bool quote = arg.empty() || arg.find_first_of(kReserved) != std::string::npos;
    if (quote)
        out += '"';
    for (char c : arg) {
        if (c == '%') {
            out += "%%";
            continue;
        }
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        out += c;
    }
    if (quote)
        out += '"';
    return out;
}

} // namespace

// The arguments joined by blanks, then escaped as a string.
std::string desktopExecValue(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& arg : argv) {
        if (!line.empty())
            line += ' ';
        line += execArgument(arg);
    }
    return desktopStringValue(line);
}

// The escapes of the format's string values.
std::string desktopStringValue(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The first absolute folder of the list, else the default.
std::filesystem::path machineAutostartDir()
{
    std::filesystem::path base = "/etc/xdg";
    if (const char* dirs = std::getenv("XDG_CONFIG_DIRS"); dirs != nullptr && *dirs != '\0') {
        const std::string_view list(dirs);
        const std::string_view first = list.substr(0, list.find(':'));
        if (!first.empty() && first.front() == '/')
            base = std::string(first);
    }
    return base / "autostart";
}

bool isDesktopEntryName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// The group and its keys, one per line, in one replacement of the file.
bool writeDesktopEntry(const std::filesystem::path& folder, std::string_view name,
                       const std::vector<std::pair<std::string, std::string>>& keys, std::string* error)
{
    auto fail = [&](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    if (!isDesktopEntryName(name))
        return fail("not a file name: " + std::string(name));
    std::string text = "[Desktop Entry]\n";
    for (const auto& [key, value] : keys) {
        if (key.empty() || key.find_first_of("=[]\n") != std::string::npos ||
            value.find_first_of("\n\r") != std::string::npos)
            return fail("not a key line: " + key);
        text += key + "=" + value + "\n";
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    int errorNumber = 0;
    if (!replaceFile(folder / (std::string(name) + ".desktop"), text, 0644, &errorNumber))
        return fail(std::string("cannot write the entry: ") + std::strerror(errorNumber));
    return true;
}

} // namespace plat
