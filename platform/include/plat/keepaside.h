// Keeping a damaged file: it is moved out of the way so a fresh file never overwrites what it held.
#pragma once

#include <filesystem>

namespace plat {

// Renames the file to "<name>.damaged", or "<name>.damaged-N" (N from 2) when that name is taken,
// without replacing anything. The new path; empty when there is no file or it cannot be moved.
std::filesystem::path keepAside(const std::filesystem::path& file);

} // namespace plat
