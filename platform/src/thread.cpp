// Thread numbers.
#include "plat/thread.h"

#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat {

// The kernel's number of the calling thread.
DWORD currentThreadId()
{
    return static_cast<DWORD>(::syscall(SYS_gettid));
}

// The thread's entry in this process's task list, not a zombie.
bool threadIsRunning(DWORD tid)
{
    if (tid == 0)
        return false;
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' &&
           line[close + 2] != 'X';
}

} // namespace plat
