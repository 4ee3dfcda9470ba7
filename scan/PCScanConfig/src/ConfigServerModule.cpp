#include "ConfigServerModule.h"

#include <atomic>

namespace PCScanConfig {

namespace {
std::atomic<long> g_locks{0};
} // namespace

// One more holder.
void ConfigServerModule::Lock()
{
    g_locks.fetch_add(1);
}

// One holder less.
void ConfigServerModule::Unlock()
{
    g_locks.fetch_sub(1);
}

// No object and no lock.
bool ConfigServerModule::CanUnload()
{
    return g_locks.load() == 0;
}

// The holders now.
long ConfigServerModule::LockCount()
{
    return g_locks.load();
}

} // namespace PCScanConfig
