#include "ConfigClassFactory.h"

#include "ConfigServerModule.h"

namespace PCScanConfig {

// A new object asked for riid; an outer object is refused (nothing aggregates these classes).
HRESULT ConfigClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return create_(nullptr, riid, object);
}

// Holds or lets go of the module.
HRESULT ConfigClassFactory::LockServer(BOOL lock)
{
    if (lock)
        ConfigServerModule::Lock();
    else
        ConfigServerModule::Unlock();
    return S_OK;
}

} // namespace PCScanConfig
