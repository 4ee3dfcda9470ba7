// Files moved into place whole: a copy to another file system is written beside its target under a
// name of its own and named only once it is whole, so a cut copy never stands under a final name.
#pragma once

#include <filesystem>
#include <string>

namespace s2pc {

// Copies `from` whole to a new file ".<prefix>-XXXXXX.part" in `folder`, written and brought to
// disk; its path, or empty (with why, and nothing left) when it cannot be made whole.
std::filesystem::path CopyBeside(const std::filesystem::path& from, const std::filesystem::path& folder,
                                 const std::string& prefix, std::string& why);

// Moves `from` to `to`, replacing a file there, across file systems too (through CopyBeside); the
// source goes only once the target is whole. False (with why) leaves the source and any file at
// `to` as they were.
bool MoveReplacing(const std::filesystem::path& from, const std::filesystem::path& to, std::string& why);

} // namespace s2pc
