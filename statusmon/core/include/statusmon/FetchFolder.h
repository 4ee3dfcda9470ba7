// The folder of this process for the files fetched from devices.
#pragma once

#include <filesystem>

// "Brisel.<pid>" in the user's runtime folder, mode 0700, made at the first call (an existing one
// is taken only when it is this user's own folder, not a link) and removed with its files when the
// process ends normally; empty when it cannot be had.
std::filesystem::path FetchFolder();
// Removes the folder with its files now, for an end that skips the normal one; a later call of
// FetchFolder makes it again.
void RemoveFetchFolder();
