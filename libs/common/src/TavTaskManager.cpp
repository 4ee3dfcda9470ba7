#include "common/TavTaskManager.h"

#include <mutex>

namespace {

std::mutex g_factoryLock;
TavTaskManagerFactory g_factory;

} // namespace

// The installed factory's manager, else the local server's.
HRESULT CreateTavTaskManager(ComPtr<ITavTaskManager>& manager)
{
    manager = nullptr;
    return CreateTavServerObject(ITavTaskManager::iid, manager.putVoid());
}

// The factory's object asked for the interface, else the local server's proxy of it.
HRESULT CreateTavServerObject(REFIID riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    TavTaskManagerFactory factory;
    {
        std::lock_guard<std::mutex> l(g_factoryLock);
        factory = g_factory;
    }
    if (factory) {
        ComPtr<ITavTaskManager> manager = factory();
        return manager ? manager->QueryInterface(riid, object) : REGDB_E_CLASSNOTREG;
    }
    return CoCreateInstance(CLSID_TavServer, nullptr, CLSCTX_LOCAL_SERVER, riid, object);
}

// Installs or removes the factory.
void SetTavTaskManagerFactory(TavTaskManagerFactory factory)
{
    std::lock_guard<std::mutex> l(g_factoryLock);
    g_factory = std::move(factory);
}
