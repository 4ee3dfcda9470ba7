// The scan-to-PC program's module: the lock count of its live objects and the shutdown monitor
// that ends the run 5 seconds (on the process's clock) after the last object went.
#pragma once

#include "ModuleLock.h"

#include <plat/com_localserver.h>

class CTavS2PCModule : public s2pc::ModuleLocks, public plat::com::LocalServerModule {
public:
    using LocalServerModule::LocalServerModule;

    void Lock() override { LocalServerModule::Lock(); }
    void Unlock() override { LocalServerModule::Unlock(); }
};
