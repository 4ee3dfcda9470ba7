#include "SettingsFileCheck.h"

#include <plat/files.h>

namespace logging {

namespace {

// Whether a file-system object belongs to this user or root and only its owner (or group) may write it.
bool ownedAndClosed(const std::filesystem::path& p, bool wantDirectory, std::string* why)
{
    const char* problem = ": cannot be read";
    switch (plat::checkOwnership(p, wantDirectory ? plat::FileKind::directory : plat::FileKind::regular)) {
    case plat::FileTrust::trusted:
        return true;
    case plat::FileTrust::unreadable:
        problem = ": cannot be read";
        break;
    case plat::FileTrust::wrongKind:
        problem = wantDirectory ? ": not a folder" : ": not a regular file";
        break;
    case plat::FileTrust::foreignOwner:
        problem = ": belongs to another user";
        break;
    case plat::FileTrust::writableByOthers:
        problem = ": writable by other users";
        break;
    }
    if (why)
        *why = p.string() + problem;
    return false;
}

} // namespace

// Checks the file and the folder that holds it.
bool IsTrustedSettingsFile(const std::filesystem::path& file, std::string* why)
{
    if (file.empty()) {
        if (why)
            *why = "no settings file";
        return false;
    }
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(file, ec);
    if (ec) {
        if (why)
            *why = file.string() + ": " + ec.message();
        return false;
    }
    return ownedAndClosed(real, false, why) && ownedAndClosed(real.parent_path(), true, why);
}

} // namespace logging
