// Files only their owner may read: logs and the like.
#pragma once

#include <cstdio>
#include <filesystem>

namespace plat {

// Opens the file for appending (emptied first when truncate), made 0600 when new and turned 0600
// when it is this user's; a link at p is refused. Null on failure.
std::FILE* openPrivateFile(const std::filesystem::path& p, bool truncate);

} // namespace plat
