// The module locks of the scan-to-PC program's objects.
#include "ModuleLock.h"

#include <atomic>

namespace s2pc {
namespace {

std::atomic<ModuleLocks*> g_module{nullptr};

} // namespace

void LockModule()
{
    if (ModuleLocks* m = g_module.load())
        m->Lock();
}

void UnlockModule()
{
    if (ModuleLocks* m = g_module.load())
        m->Unlock();
}

void SetModule(ModuleLocks* module)
{
    g_module.store(module);
}

} // namespace s2pc
