// Thread numbers.
#include "plat/thread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace plat {

// The kernel's number of the calling thread.
DWORD currentThreadId()
{
    return static_cast<DWORD>(::syscall(SYS_gettid));
}

} // namespace plat
