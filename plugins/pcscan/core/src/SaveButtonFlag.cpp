#include "pcscan/SaveButtonFlag.h"

#include <atomic>

namespace SaveButtonFlag {

namespace {

std::atomic<bool> g_changed{false};

} // namespace

// The flag as the handlers left it.
bool IsSet()
{
    return g_changed.load();
}

// Sets or clears the flag.
void Set(bool changed)
{
    g_changed.store(changed);
}

} // namespace SaveButtonFlag
