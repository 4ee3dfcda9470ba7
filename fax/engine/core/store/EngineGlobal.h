// The engine's process-wide state: EngineGlobalLock and the list of the engine objects alive in
// this process (LiveEngineList), by the identity under which each reserves records.
#pragma once

#include "plat/types.h"

#include <mutex>

// The process-wide lock of the engine (cancel flags, LiveEngineList).
std::recursive_mutex& EngineGlobalLock();

// A new engine object's identity: the tick count at its creation, moved on past the identity of
// every earlier object of this process, so no two objects of the process ever share one (nor 0 or
// 0xFFFFFFFF).
DWORD NewLockObjectID();

// LiveEngineList, each under EngineGlobalLock.
void AddLiveEngine(DWORD lockObjectId);
void RemoveLiveEngine(DWORD lockObjectId);
bool IsLiveEngine(DWORD lockObjectId);

// The library's lock count: every object of the library holds one for its life.
void ModuleAddRef();
void ModuleRelease();
long ModuleLockCount();
