// Keeping a damaged file aside under a name of its own.
#include "plat/keepaside.h"

#include "plat/fileaccess.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <unistd.h>

namespace plat {

namespace {

// The n-th name to keep the file under: "<name>.damaged", then "<name>.damaged-2" and on.
std::filesystem::path asideName(const std::filesystem::path& file, int n)
{
    std::filesystem::path aside = file;
    aside += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
    return aside;
}

// Where the file system takes no rename flags (exFAT and FAT through FUSE, network mounts): the file
// copied whole into a name created exclusively, then removed.
std::filesystem::path copyAside(const std::filesystem::path& file)
{
    UserFile source;
    if (source.open(file, {static_cast<std::uint32_t>(::geteuid()), static_cast<std::uint32_t>(::getegid())},
                    kFileRead) != ERROR_SUCCESS)
        return {};
    for (int n = 1; n <= 1000; ++n) {
        const std::filesystem::path aside = asideName(file, n);
        const DWORD copied = source.copyTo(aside, true);
        if (copied == ERROR_FILE_EXISTS)
            continue;
        if (copied != ERROR_SUCCESS)
            return {};
        ::unlink(file.c_str());
        return aside;
    }
    return {};
}

} // namespace

// Tries each name, taken only when free.
std::filesystem::path keepAside(const std::filesystem::path& file)
{
    for (int n = 1; n <= 1000; ++n) {
        const std::filesystem::path aside = asideName(file, n);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
            return copyAside(file);
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace plat
