// What both configuration objects share: they hold the module and the scan profile manager while
// they live, and their methods run under the manager's call lock.
#pragma once

#include <mutex>

namespace PCScanConfig {

class ConfigObjectUse {
public:
    // Locks the module and begins a use of the manager, created and initialised for it.
    ConfigObjectUse();
    // Ends the use (the last one destroys the manager) and unlocks the module.
    ~ConfigObjectUse();
    ConfigObjectUse(const ConfigObjectUse&) = delete;
    ConfigObjectUse& operator=(const ConfigObjectUse&) = delete;
};

// The call lock, held by a method from its first to its last use of the manager.
using CallLock = std::unique_lock<std::recursive_mutex>;
CallLock LockCall();

} // namespace PCScanConfig
