// Threads.
#pragma once

#include "plat/types.h"

namespace plat {

// The kernel's number of the calling thread: unique among the threads running in the system.
DWORD currentThreadId();

} // namespace plat
