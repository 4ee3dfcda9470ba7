// Checks on files the suite trusts.
#pragma once

#include <filesystem>

namespace plat {

// What an object is expected to be.
enum class FileKind { regular, directory };

// What a trust check found.
enum class FileTrust {
    trusted,
    unreadable,       // it does not exist or its status cannot be read
    wrongKind,        // not a regular file or not a folder, as asked
    foreignOwner,     // it belongs to a user other than this one (the effective user) and root
    writableByOthers, // users other than its owner and group may write it
};

// Checks that the object at p (links followed) is of that kind, belongs to this user or root, and is
// not writable by other users.
FileTrust checkOwnership(const std::filesystem::path& p, FileKind kind);

} // namespace plat
