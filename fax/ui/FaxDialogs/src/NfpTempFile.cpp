// The dialogs' temporary files.
#include "NfpTempFile.h"

#include <plat/folders.h>

#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// The folder the dialogs' folders go in: the user's runtime folder, else the temporary folder.
std::filesystem::path baseFolder()
{
    try {
        return plat::runtimeDir();
    } catch (const std::runtime_error&) {
        std::error_code ec;
        return std::filesystem::temp_directory_path(ec);
    }
}

// Whether the name is one of the dialogs' folders ("nfp" and six characters).
bool isNfpFolderName(const std::string& name)
{
    return name.size() == 9 && name.compare(0, 3, "nfp") == 0;
}

// Removes this user's folders of the dialogs that no living object holds locked.
void removeLeftFolders(const std::filesystem::path& base)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        if (!isNfpFolderName(it->path().filename().string()))
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code removed;
            std::filesystem::remove_all(it->path(), removed);
        }
        ::close(fd);
    }
}

} // namespace

NfpTempFile::NfpTempFile()
{
    const std::filesystem::path base = baseFolder();
    if (base.empty())
        return;
    removeLeftFolders(base);
    // Another program's sweep may take a folder in the moment before its lock: it is made again.
    for (int attempt = 0; attempt < 3 && folder_.empty(); ++attempt) {
        std::string folder = (base / "nfpXXXXXX").string();
        if (!::mkdtemp(folder.data()))
            return;
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            lock_ = fd;
            folder_ = folder;
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    if (folder_.empty())
        return;
    std::string file = (folder_ / "nfpXXXXXX.tmp").string();
    const int fd = ::mkstemps(file.data(), 4);
    if (fd < 0)
        return;
    ::close(fd);
    path_ = file;
}

NfpTempFile::~NfpTempFile()
{
    std::error_code ec;
    if (!folder_.empty())
        std::filesystem::remove_all(folder_, ec);
    if (lock_ >= 0)
        ::close(lock_);
}
