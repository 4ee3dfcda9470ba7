#include "common/TavTaskManager.h"

#include <mutex>

namespace {

std::mutex g_factoryLock;
TavTaskManagerFactory g_factory;

} // namespace

// The installed factory's manager, else the local server's.
HRESULT CreateTavTaskManager(ComPtr<ITavTaskManager>& manager)
{
    TavTaskManagerFactory factory;
    {
        std::lock_guard<std::mutex> l(g_factoryLock);
        factory = g_factory;
    }
    if (factory) {
        manager = factory();
        return manager ? S_OK : REGDB_E_CLASSNOTREG;
    }
    return CoCreateInstance(CLSID_TavServer, nullptr, CLSCTX_LOCAL_SERVER, manager);
}

// Installs or removes the factory.
void SetTavTaskManagerFactory(TavTaskManagerFactory factory)
{
    std::lock_guard<std::mutex> l(g_factoryLock);
    g_factory = std::move(factory);
}
