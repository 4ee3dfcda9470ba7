// Whether a logger settings file named in the shared configuration may be used by this user.
#pragma once

#include <filesystem>
#include <string>

namespace logging {

// True when the file and its folder belong to this user or to root and others cannot write them,
// so no other user can choose where this user's log goes. `why` says what failed.
bool IsTrustedSettingsFile(const std::filesystem::path& file, std::string* why);

} // namespace logging
