#include "tavbus/TavTaskServerProxy.h"

#include "tavbus/TavTaskManagerProxy.h"

// A manager proxy on this proxy's connection.
HRESULT TavTaskServerProxy::GetTaskManager(ULONG, REFIID riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    return plat::com::makeObject<TavTaskManagerProxy>(c_)->QueryInterface(riid, object);
}
