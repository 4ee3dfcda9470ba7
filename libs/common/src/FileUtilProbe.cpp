// FileUtil's probe of whether a file can be created at a path the user chose.
#include "common/FileUtil.h"

#include <plat/text.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace FileUtil {

namespace {

constexpr DWORD kDiskFull = 112;      // ERROR_DISK_FULL
constexpr DWORD kInvalidName = 123;   // ERROR_INVALID_NAME
constexpr DWORD kNameTooLong = 206;   // ERROR_FILENAME_EXCED_RANGE
constexpr DWORD kGeneralFailure = 31; // ERROR_GEN_FAILURE

// The system error number of a failed file call.
DWORD errorOf(int error)
{
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
        return kDiskFull;
    case ENAMETOOLONG:
        return kNameTooLong;
    case EINVAL:
    case EILSEQ:
        return kInvalidName;
    default:
        return kGeneralFailure;
    }
}

// Creates and removes a probe file; the errno of the failure, 0 when it could be created.
int probe(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? EISDIR : EEXIST;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    ::unlink(path.c_str());
    return 0;
}

} // namespace

// The probe with its folder made and removed again when it was missing.
bool CanCreateFile(const std::wstring& path, DWORD& lastError, std::wstring& message)
{
    std::string file = plat::toUtf8(path);
    std::size_t slash = file.rfind('/');
    // A bare file name lies in the current folder.
    std::string folder = slash == std::string::npos ? std::string()
                         : slash == 0               ? "/"
                                                    : file.substr(0, slash);
    bool madeFolder = false;
    std::error_code ec;
    if (!folder.empty() && !fs::exists(fs::path(folder), ec))
        madeFolder = fs::create_directories(fs::path(folder), ec) && !ec;
    int error = file.empty() ? ENOENT : probe(file);
    if (madeFolder)
        fs::remove_all(fs::path(folder), ec);
    lastError = errorOf(error);
    message = plat::fromUtf8(std::strerror(error));
    return lastError == ERROR_SUCCESS;
}

} // namespace FileUtil
