// Files moved into place whole: a copy to another file system is written beside its target under a
// name of its own and named only once it is whole, so a cut copy never stands under a final name.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace s2pc {

// Copies `from` whole to a new file ".<prefix>-XXXXXXXXXXXX.part" in `folder`, written and brought
// to disk, with the mode a file made there gets; its path, or empty (with why, and nothing left) when
// it cannot be made whole.
std::filesystem::path CopyBeside(const std::filesystem::path& from, const std::filesystem::path& folder,
                                 const std::string& prefix, std::string& why);

// Moves `from` to `to`, replacing a file there, across file systems too (through CopyBeside); the
// source goes only once the target is whole. False (with why) leaves the source and any file at
// `to` as they were.
bool MoveReplacing(const std::filesystem::path& from, const std::filesystem::path& to, std::string& why);

// Moves `from` to the first free name of nameOf(1), nameOf(2), ... (all in one folder, which is
// made), never replacing a file: by a hard link, else (a file system without them) a rename that
// replaces nothing, else (nor rename flags) a name created exclusively that the file is copied into;
// across file systems through CopyBeside first. The name used in `placed`; false (with the reason,
// and `from` where it was) when it cannot be moved.
bool MoveNoReplace(const std::filesystem::path& from, const std::function<std::filesystem::path(int)>& nameOf,
                   std::filesystem::path& placed, std::string& why);

} // namespace s2pc
