// The scan-to-PC program's folder.
#include "ProgramFolder.h"

#include <plat/folders.h>

#include <mutex>

namespace s2pc {
namespace {

std::mutex g_lock;
std::filesystem::path g_folder;

} // namespace

// The program's folder, or the one set with SetProgramFolder.
std::filesystem::path ProgramFolder()
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_folder.empty())
            return g_folder;
    }
    return plat::programDir();
}

// Sets the folder ProgramFolder answers; an empty path restores the program's own.
void SetProgramFolder(const std::filesystem::path& folder)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_folder = folder;
}

} // namespace s2pc
