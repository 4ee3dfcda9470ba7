#include "SingleInstanceLock.h"

#include "plat/folders.h"
#include "plat/text.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

// Releases a lock still held.
SingleInstanceLock::~SingleInstanceLock()
{
    Release();
}

// Opens the lock file (never through a link) and tries the exclusive lock until the time-out.
bool SingleInstanceLock::Acquire(const std::wstring& name, int timeoutMs)
{
    Release();
    failure_.clear();
    if (name.empty() || name.find_first_of(L"/\\") != std::wstring::npos) {
        failure_ = "the lock's name is not a file name";
        return false;
    }
    std::filesystem::path path;
    try {
        path = plat::runtimeDir() / plat::toUtf8(name);
    } catch (const std::exception& e) {
        failure_ = e.what();
        return false;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        failure_ = "the lock file " + path.string() + " cannot be opened: " + std::strerror(errno);
        return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fd);
    return false;
}

// Closing the file drops the lock.
void SingleInstanceLock::Release()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// Builds the lock name from the program path and the user.
std::wstring SingleInstanceLock::MutexName(const std::filesystem::path& program, const std::wstring& user)
{
    std::wstring name = plat::fromUtf8(program.string());
    for (wchar_t& c : name)
        if (c == L'/' || c == L'\\')
            c = L'_';
    return plat::toLowerAscii(name + L"_" + user + L"_mutex");
}
