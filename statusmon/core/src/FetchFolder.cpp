#include "statusmon/FetchFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "plat/folders.h"

namespace {

// Removes the folder at exit.
struct Folder {
    std::filesystem::path path;
    ~Folder()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

// Whether the path is a real folder of this user, closed to the others.
bool ownFolder(const std::filesystem::path& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

std::mutex g_lock;
Folder g_folder;

} // namespace

// The process's own folder, made once.
std::filesystem::path FetchFolder()
{
    Folder& folder = g_folder;
    std::lock_guard<std::mutex> l(g_lock);
    if (!folder.path.empty() && ownFolder(folder.path))
        return folder.path;
    std::filesystem::path dir;
    try {
        dir = plat::runtimeDir() / ("Brisel." + std::to_string(getpid()));
    } catch (const std::exception&) {
        return {};
    }
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!ownFolder(dir))
        return {};
    folder.path = dir;
    return dir;
}

// Only a folder this process made.
void RemoveFetchFolder()
{
    std::lock_guard<std::mutex> l(g_lock);
    std::error_code ec;
    if (!g_folder.path.empty() && ownFolder(g_folder.path))
        std::filesystem::remove_all(g_folder.path, ec);
    g_folder.path.clear();
}
