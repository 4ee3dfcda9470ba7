// File trust checks.
#include "plat/files.h"

#include <sys/stat.h>
#include <unistd.h>

namespace plat {

// Reads the object's status and checks its kind, owner and write rights.
FileTrust checkOwnership(const std::filesystem::path& p, FileKind kind)
{
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0)
        return FileTrust::unreadable;
    if (kind == FileKind::directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        return FileTrust::wrongKind;
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return FileTrust::foreignOwner;
    if (st.st_mode & S_IWOTH)
        return FileTrust::writableByOthers;
    return FileTrust::trusted;
}

} // namespace plat
