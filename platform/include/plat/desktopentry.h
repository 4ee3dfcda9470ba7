// Desktop entries (the freedesktop Desktop Entry format): the Exec line of an argument vector, string
// values, the autostart folder of the machine and the writing of one entry.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

// The Exec value that runs the argument vector (the program first): arguments that hold a reserved
// character are quoted, "%" is doubled, and the value is escaped as every string value is.
std::string desktopExecValue(const std::vector<std::string>& argv);
// A string value with backslash, line feed, carriage return and tab escaped.
std::string desktopStringValue(std::string_view text);
// The machine's autostart folder: "autostart" in the first folder of $XDG_CONFIG_DIRS, else in
// /etc/xdg.
std::filesystem::path machineAutostartDir();
// Whether a text can name an entry file of a folder: not empty, no "/" nor zero, not "." or "..".
bool isDesktopEntryName(std::string_view name);
// Writes "[Desktop Entry]" with the keys and their values (as they are: escape them first) to the
// file `name`.desktop of the folder, made when missing, replacing an older one at once; false with
// the reason in `error` when the name cannot name a file or the file cannot be written.
bool writeDesktopEntry(const std::filesystem::path& folder, std::string_view name,
                       const std::vector<std::pair<std::string, std::string>>& keys,
                       std::string* error = nullptr);

} // namespace plat
