// The module locks of the scan-to-PC program's objects.
#include "ModuleLock.h"

#include <atomic>

namespace s2pc {
namespace {

std::atomic<ModuleLocks*> g_module{nullptr};
std::atomic<bool> g_jobStarted{false};
std::atomic<bool> g_runEnding{false};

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

// A job of the run started.
void MarkJobStarted()
{
    g_jobStarted = true;
}

// Whether a job of the run started.
bool JobStarted()
{
    return g_jobStarted;
}

// The run ends: nothing more starts in it.
void MarkRunEnding()
{
    g_runEnding = true;
}

// Whether the run ends.
bool RunEnding()
{
    return g_runEnding;
}

// A fresh run.
void ResetRunForTest()
{
    g_jobStarted = false;
    g_runEnding = false;
}

} // namespace s2pc
