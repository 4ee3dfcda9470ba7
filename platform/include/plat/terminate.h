// Whether the process was told to end (SIGTERM or SIGINT), for a long run on a thread whose loop
// does not turn while it runs: the run reads the flag and ends as its own cancel would.
#pragma once

#include <atomic>

namespace plat {

// Set once a terminate signal came to a program whose handler notes it (quitLoopOnTerminate's); it
// stays set, the program is ending.
const std::atomic<bool>& terminateRequested();
// Sets the flag; async-signal-safe.
void noteTerminateRequested();

} // namespace plat
