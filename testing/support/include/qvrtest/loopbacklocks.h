// The lock files that keep loopback addresses apart between the tests, the benchmarks and
// scripts/run of one user: /tmp/qvr-loopback-locks-<uid>, a folder of that user's alone (mode 0700,
// not a link), each lock opened without following a link. A folder another user made at that name
// is refused, never used.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qvrtest {

// The user's lock folder below the base folder, made when missing; throws std::runtime_error when it
// is a link, another user's or open to others.
inline std::string loopbackLockFolder(const std::string& base = "/tmp")
{
    const std::string dir = base + "/qvr-loopback-locks-" + std::to_string(::geteuid());
    ::mkdir(dir.c_str(), 0700);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        throw std::runtime_error("the loopback lock folder " + dir +
                                 " is not this user's own private folder (remove it)");
    return dir;
}

// Opens (making it when missing) the lock file of that name in the user's lock folder, never
// through a link: a descriptor, or -1.
inline int openLoopbackLock(const std::string& name, const std::string& base = "/tmp")
{
    return ::open((loopbackLockFolder(base) + "/" + name).c_str(),
                  O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

} // namespace qvrtest
