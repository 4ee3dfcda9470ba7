// The locks every live object of the scan-to-PC program holds on its module, so the program ends
// only after its last object went, and the state of the run that tells which events it still takes.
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

// The run as later events see it. A run serves one job: once one started, another job's event
// waits for the next run; once the run ends (its job ended, or its last object went), every event
// does.
void MarkJobStarted();
bool JobStarted();
void MarkRunEnding();
bool RunEnding();
// Clears both, for a test's next run.
void ResetRunForTest();

} // namespace s2pc
