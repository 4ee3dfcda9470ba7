#include "ConfigObject.h"

#include "ConfigServerModule.h"
#include "ScanProfileMgr.h"

namespace PCScanConfig {

// Module first, then the manager with its configuration.
ConfigObjectUse::ConfigObjectUse()
{
    ConfigServerModule::Lock();
    ScanProfileMgr::AddUse();
    CallLock lock(ScanProfileMgr::CallLock());
    ScanProfileMgr::Instance()->Initialize();
}

// The manager's use ends before the module lets go.
ConfigObjectUse::~ConfigObjectUse()
{
    ScanProfileMgr::ReleaseUse();
    ConfigServerModule::Unlock();
}

// The manager's call lock, taken.
CallLock LockCall()
{
    return CallLock(ScanProfileMgr::CallLock());
}

} // namespace PCScanConfig
