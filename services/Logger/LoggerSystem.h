// What the logger needs of the system: local time, thread numbers, environment expansion, paths.
#pragma once

#include "plat/clock.h"
#include "plat/env.h"
#include "plat/thread.h"

#include <filesystem>
#include <string>

namespace loggersys {

// A local time of day with milliseconds, and the local time now from the clock in force.
using LocalTime = plat::LocalTime;
using plat::localNow;

// The calling thread's number, as the log lines show it.
inline unsigned long currentThreadId()
{
    return plat::currentThreadId();
}

// Expands %NAME% references from the environment (see plat::expandEnvironment).
using plat::expandEnvironment;

// A file-system path for a stored path text, with "\" taken as a folder separator.
std::filesystem::path toPath(const std::wstring& text);

// The folder followed by the base name, with one "\\" between them.
std::wstring joinBase(const std::wstring& folder, const std::wstring& base);

// The name of a log level (CRITICAL, ERROR, WARNING, API, INFO); empty for any other number.
std::wstring levelName(int level);

} // namespace loggersys
