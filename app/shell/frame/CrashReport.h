// The crash report: on a fatal signal, a text backtrace into a file of a private folder (0700).
#pragma once

#include <filesystem>

namespace CrashReport {

// Makes (or checks) the folder and installs the handler for the fatal signals; false when the
// folder cannot be made private, and nothing is installed then.
bool Install(const std::filesystem::path& folder);

} // namespace CrashReport
