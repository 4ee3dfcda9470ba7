// Key files: a key of a fixed size kept in a file of this user, made once from the system's random
// generator (exclusively, mode 0600, its folders 0700, never through a link). A file that is not this
// user's own 0600 regular file of exactly the key's size is refused.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

namespace plat {

// The key in the file, never making one; nothing when it is absent (err ENOENT), refused (EPERM) or
// unreadable.
std::optional<std::vector<unsigned char>> readKeyFile(const std::filesystem::path& p, std::size_t size, int& err);

// The key in the file, made first when there is none; another process's key made at the same time
// wins. Nothing when the file is refused or cannot be made.
std::optional<std::vector<unsigned char>> loadKeyFile(const std::filesystem::path& p, std::size_t size);

} // namespace plat
