// Threads.
#pragma once

#include "plat/types.h"

namespace plat {

// The kernel's number of the calling thread: unique among the threads running in the system.
DWORD currentThreadId();
// Whether a thread of this process with that number is running. False for 0.
bool threadIsRunning(DWORD tid);

} // namespace plat
