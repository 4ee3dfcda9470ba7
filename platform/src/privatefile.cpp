// Files for their owner alone.
#include "plat/privatefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

// Opens with O_NOFOLLOW and O_APPEND; an existing file of this user loses every right of the others.
std::FILE* openPrivateFile(const std::filesystem::path& p, bool truncate)
{
    const int fd = ::open(
        p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | (truncate ? O_TRUNC : 0), 0600);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        (void)::fchmod(fd, st.st_mode & 0700);
    std::FILE* f = ::fdopen(fd, "ab");
    if (f == nullptr)
        ::close(fd);
    return f;
}

} // namespace plat
