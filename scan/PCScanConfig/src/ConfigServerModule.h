// What keeps the configuration server loaded: its live objects and the class factories' locks.
#pragma once

namespace PCScanConfig {

class ConfigServerModule {
public:
    // One more or one less live object or LockServer(TRUE).
    static void Lock();
    static void Unlock();
    // Whether nothing holds the module.
    static bool CanUnload();
    // The live objects and locks.
    static long LockCount();
};

} // namespace PCScanConfig
