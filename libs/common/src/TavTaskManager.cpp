#include "common/TavTaskManager.h"

#include <mutex>

namespace {

std::mutex g_factoryLock;
TavTaskManagerFactory g_factory;

} // namespace

// The installed factory's manager; REGDB_E_CLASSNOTREG-like failure without one.
HRESULT CreateTavTaskManager(std::shared_ptr<ITavTaskManager>& manager)
{
    TavTaskManagerFactory factory;
    {
        std::lock_guard<std::mutex> l(g_factoryLock);
        factory = g_factory;
    }
    manager = factory ? factory() : nullptr;
    return manager ? S_OK : static_cast<HRESULT>(0x80040154);
}

// Installs or removes the factory.
void SetTavTaskManagerFactory(TavTaskManagerFactory factory)
{
    std::lock_guard<std::mutex> l(g_factoryLock);
    g_factory = std::move(factory);
}
