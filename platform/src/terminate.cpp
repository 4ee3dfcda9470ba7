#include "plat/terminate.h"

namespace plat {
namespace {

// Set from a signal handler: a lock-free atomic is async-signal-safe.
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> g_terminate{false};

} // namespace

const std::atomic<bool>& terminateRequested()
{
    return g_terminate;
}

void noteTerminateRequested()
{
    g_terminate.store(true);
}

} // namespace plat
