// The machine a set-up writes for: with $QVR_SETUP_ROOT naming the root folder of another machine
// (an image being set up), what the set-up registers names its files as that machine sees them.
#pragma once

#include <filesystem>

namespace plat {

// A file's path as the machine being set up sees it: a path inside $QVR_SETUP_ROOT loses the
// folder's prefix; any other path, and every path without the variable, is given back as it is.
std::filesystem::path setupMachinePath(const std::filesystem::path& path);

} // namespace plat
