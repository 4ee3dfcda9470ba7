// Reading a file whole, for every reader of the library.
#pragma once

#include <filesystem>
#include <string>

namespace FileUtil {

// The whole content of a regular file; false (bytes empty) for a missing one, a folder or another
// entry that is no regular file, or one whose read fails: never an exception.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

} // namespace FileUtil
