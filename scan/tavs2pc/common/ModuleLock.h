// The locks every live object of the scan-to-PC program holds on its module, so the program ends
// only after its last object went.
#pragma once

namespace s2pc {

class ModuleLocks {
public:
    virtual ~ModuleLocks() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// Adds or gives back one lock on the module in force (nothing without one).
void LockModule();
void UnlockModule();
// The module that counts the locks from now on; null for none.
void SetModule(ModuleLocks* module);

} // namespace s2pc
