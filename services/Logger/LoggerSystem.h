// What the logger needs of the system: local time, thread numbers, environment expansion, paths.
#pragma once

#include <filesystem>
#include <string>

namespace loggersys {

// A local time of day with milliseconds.
struct LocalTime {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
    int hour = 0;  // 0..23
    int minute = 0;
    int second = 0;
    int millis = 0;
};

// The local time now (from the process's wall clock).
LocalTime localNow();

// The calling thread's number.
unsigned long currentThreadId();

// Expands %NAME% references from the environment; %APPDATA% falls back to the user's data folder
// when the variable is not set. Unknown names stay as written. The result is cut to `maxChars`.
std::wstring expandEnvironment(const std::wstring& text, std::size_t maxChars);

// A file-system path for a stored path text, with "\" taken as a folder separator.
std::filesystem::path toPath(const std::wstring& text);

// The folder followed by the base name, with one "\\" between them.
std::wstring joinBase(const std::wstring& folder, const std::wstring& base);

} // namespace loggersys
