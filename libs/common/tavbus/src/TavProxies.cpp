#include "tavbus/TavProxies.h"

#include <mutex>

#include "tavbus/TavTaskManagerProxy.h"
#include "tavbus/TavTaskNotifyCallbackProxy.h"

// Both proxy makers, once.
void RegisterTavProxies()
{
    static std::once_flag once;
    std::call_once(once, [] {
        plat::com::registerLocalServerProxy(ITavTaskManager::iid, &TavTaskManagerProxy::Create);
        plat::com::registerLocalServerProxy(ITavTaskNotifyCallback::iid, &TavTaskNotifyCallbackProxy::Create);
    });
}
