#include "SettingsFileCheck.h"

#include <sys/stat.h>
#include <unistd.h>

namespace logging {

namespace {

// Whether a file-system object belongs to this user or root and only its owner (or group) may write it.
bool ownedAndClosed(const std::filesystem::path& p, bool wantDirectory, std::string* why)
{
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) {
        if (why)
            *why = p.string() + ": cannot be read";
        return false;
    }
    if (wantDirectory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
        if (why)
            *why = p.string() + (wantDirectory ? ": not a folder" : ": not a regular file");
        return false;
    }
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        if (why)
            *why = p.string() + ": belongs to another user";
        return false;
    }
    if (st.st_mode & S_IWOTH) {
        if (why)
            *why = p.string() + ": writable by other users";
        return false;
    }
    return true;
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
