// The module locks of the scan-to-PC program's objects.
#include "ModuleLock.h"

#include <atomic>

namespace s2pc {
namespace {

std::atomic<ModuleLocks*> g_module{nullptr};

} // namespace

// Adds or gives back one lock on the module in force (nothing without one).
void LockModule()
{
    if (ModuleLocks* m = g_module.load())
        m->Lock();
}

// Gives one lock back on the module in force.
void UnlockModule()
{
    if (ModuleLocks* m = g_module.load())
        m->Unlock();
}

// The module that counts the locks from now on; null for none.
void SetModule(ModuleLocks* module)
{
    g_module.store(module);
}

} // namespace s2pc
