// Files moved into place whole.
#include "FileMove.h"

#include <plat/replacefile.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace s2pc {

namespace {

// Creates a new file ".<prefix>-<random>.part" in the folder with the mode a file made there gets
// (the umask and the folder's default access apply); its descriptor and name, or -1.
int CreateBeside(const fs::path& folder, const std::string& prefix, std::string& name)
{
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int i = 0; i < 100; ++i) {
        char tail[32];
        std::snprintf(tail, sizeof tail, "%08x%04x", random(), counter++ & 0xFFFF);
        name = (folder / ("." + prefix + "-" + tail + ".part")).string();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Copies the file whole into the open descriptor and brings it to disk; 0, or the error.
int CopyInto(const fs::path& from, int out, const fs::path& written)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    int error = 0;
    std::uint64_t copied = 0;
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(in, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n == 0 ? 0 : errno;
            break;
        }
        if (!plat::writeAll(out, std::string_view(block, static_cast<std::size_t>(n)))) {
            error = errno ? errno : EIO;
            break;
        }
        copied += static_cast<std::uint64_t>(n);
    }
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    ::close(in);
    std::error_code ec;
    if (error == 0 && (fs::file_size(from, ec) != copied || fs::file_size(written, ec) != copied))
        error = EIO;
    return error;
}

// Whether the error says the file system has no hard links.
bool NoHardLinks(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

} // namespace

fs::path CopyBeside(const fs::path& from, const fs::path& folder, const std::string& prefix, std::string& why)
{
    std::string name;
    const int out = CreateBeside(folder, prefix, name);
    if (out < 0) {
        why = std::strerror(errno);
        return {};
    }
    int error = CopyInto(from, out, name);
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        why = std::strerror(error);
        ::unlink(name.c_str());
        return {};
    }
    return name;
}

bool MoveReplacing(const fs::path& from, const fs::path& to, std::string& why)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec)
        return true;
    const fs::path copy = CopyBeside(from, to.parent_path(), "s2pc", why);
    if (copy.empty())
        return false;
    fs::rename(copy, to, ec);
    if (ec) {
        why = ec.message();
        fs::remove(copy, ec);
        return false;
    }
    fs::remove(from, ec);
    return true;
}

bool MoveNoReplace(const fs::path& from, const std::function<fs::path(int)>& nameOf, fs::path& placed,
                   std::string& why)
{
    std::error_code ec;
    const fs::path folder = nameOf(1).parent_path();
    fs::create_directories(folder, ec);
    // Across file systems the file is copied whole to a name of its own in the target's folder
    // first, and named from there as below: a cut copy never stands under a final name.
    fs::path copy;
    bool noLinks = false, noFlags = false;
    const auto done = [&](const fs::path& candidate) {
        if (!copy.empty()) {
            ::unlink(copy.c_str());
            fs::remove(from, ec);
        }
        placed = candidate;
        return true;
    };
    const auto fail = [&](int error) {
        why = std::strerror(error);
        if (!copy.empty())
            ::unlink(copy.c_str());
        return false;
    };
    for (int n = 1; n <= 1000; ++n) {
        const fs::path candidate = nameOf(n);
        const fs::path& source = copy.empty() ? from : copy;
        int error = 0;
        if (!noLinks) {
            // A hard link never replaces a name; the source goes once the link stands.
            if (::link(source.c_str(), candidate.c_str()) == 0) {
                ::unlink(source.c_str());
                return done(candidate);
            }
            error = errno;
        } else if (!noFlags) {
            // A file system without hard links takes the file by a rename that replaces nothing.
            if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0)
                return done(candidate);
            error = errno;
        } else {
            // Nor rename flags: the name is created exclusively and the file copied into it; a copy
            // that does not complete goes again.
            const int out =
                ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (out >= 0) {
                error = CopyInto(source, out, candidate);
                if (::close(out) != 0 && error == 0)
                    error = errno;
                if (error == 0) {
                    ::unlink(source.c_str());
                    return done(candidate);
                }
                ::unlink(candidate.c_str());
                return fail(error);
            }
            error = errno;
        }
        if (error == EEXIST)
            continue;
        if (error == EXDEV && copy.empty()) {
            copy = CopyBeside(from, folder, "s2pc", why);
            if (copy.empty())
                return false;
        } else if (!noLinks && NoHardLinks(error)) {
            noLinks = true;
        } else if (noLinks && !noFlags &&
                   (error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP)) {
            noFlags = true;
        } else {
            return fail(error);
        }
        --n; // the same name again, the next way
    }
    if (!copy.empty())
        ::unlink(copy.c_str());
    why = "no free name";
    return false;
}

} // namespace s2pc
