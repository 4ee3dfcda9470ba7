// One line to the status monitor's logger, for the windows' own files.
#pragma once

#include "statusmon/Logger.h"

// Logs one formatted line.
template <class... Args> void logLine(const wchar_t* format, Args... args)
{
    Logger::Instance()->WriteUserLog(format, args...);
}
