#include "tavbus/TavProxies.h"

#include <mutex>

#include "common/TavTaskServer.h"
#include "common/TavTrayBalloon.h"
#include "tavbus/TavTaskManagerProxy.h"
#include "tavbus/TavTaskNotifyCallbackProxy.h"

// The server's three interfaces and the callback classes', once.
void RegisterTavProxies()
{
    static std::once_flag once;
    std::call_once(once, [] {
        plat::com::registerLocalServerProxy(ITavTaskManager::iid, &TavTaskManagerProxy::Create);
        plat::com::registerLocalServerProxy(ITavTaskServer::iid, &TavTaskManagerProxy::Create);
        plat::com::registerLocalServerProxy(ITavTrayBalloon::iid, &TavTaskManagerProxy::Create);
        plat::com::registerLocalServerProxy(ITavTaskNotifyCallback::iid, &TavTaskNotifyCallbackProxy::Create);
    });
}
