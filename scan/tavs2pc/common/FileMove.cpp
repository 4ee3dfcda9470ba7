// Files moved into place whole.
#include "FileMove.h"

#include <plat/replacefile.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace s2pc {

fs::path CopyBeside(const fs::path& from, const fs::path& folder, const std::string& prefix, std::string& why)
{
    std::string name = (folder / ("." + prefix + "-XXXXXX.part")).string();
    const int out = ::mkstemps(name.data(), 5);
    if (out < 0) {
        why = std::strerror(errno);
        return {};
    }
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = in >= 0;
    int error = ok ? 0 : errno;
    std::uint64_t copied = 0;
    char block[65536];
    while (ok) {
        const ssize_t n = ::read(in, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            error = ok ? 0 : errno;
            break;
        }
        if (!plat::writeAll(out, std::string_view(block, static_cast<std::size_t>(n)))) {
            ok = false;
            error = errno;
            break;
        }
        copied += static_cast<std::uint64_t>(n);
    }
    if (ok && ::fsync(out) != 0) {
        ok = false;
        error = errno;
    }
    if (::close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    std::error_code ec;
    if (ok && (fs::file_size(from, ec) != copied || fs::file_size(name, ec) != copied)) {
        ok = false;
        error = EIO;
    }
    if (in >= 0)
        ::close(in);
    if (!ok) {
        why = std::strerror(error ? error : EIO);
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

} // namespace s2pc
