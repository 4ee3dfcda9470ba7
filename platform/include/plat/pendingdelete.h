// Files deleted at the next start: a file that cannot be deleted now goes on this user's list of
// pending deletions (a 0600 file in the user's data folder), which the next start of a program that
// asks for it works through. Only files are ever deleted this way, never folders.
#pragma once

#include <filesystem>

namespace plat {

// Deletes the file now; when it exists and cannot be deleted, puts it on the list. True when it is
// gone or listed.
bool deleteFileOrAtRestart(const std::filesystem::path& file);
// Puts an absolute path on the list (once); false when it cannot be listed.
bool deleteAtRestart(const std::filesystem::path& file);
// Deletes every listed file that can be deleted now and keeps the others listed; the number of files
// still listed.
std::size_t runPendingDeletes();
// The list's file.
std::filesystem::path pendingDeleteList();

} // namespace plat
