// A shim of hard links and rename flags for the tests of one program: the test sets the errors a
// folder's file system gives (0: the system's answer), as a FUSE mount of exFAT or FAT gives EPERM
// for link and EINVAL for renameat2 with flags. Included in one source file of the test program.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <dlfcn.h>
#include <unistd.h>

namespace linkshim {

inline std::atomic<int> linkError{0}, renameError{0};
inline std::atomic<int> refused{0}; // the calls the shim refused

} // namespace linkshim

extern "C" int link(const char* from, const char* to) noexcept
{
    if (const int error = linkshim::linkError.load()) {
        ++linkshim::refused;
        errno = error;
        return -1;
    }
    using Fn = int (*)(const char*, const char*);
    static const Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "link"));
    return real(from, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned flags) noexcept
{
    if (const int error = linkshim::renameError.load(); error && flags != 0) {
        ++linkshim::refused;
        errno = error;
        return -1;
    }
    using Fn = int (*)(int, const char*, int, const char*, unsigned);
    static const Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "renameat2"));
    return real(fromFolder, from, toFolder, to, flags);
}
