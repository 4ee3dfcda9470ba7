// EngineGlobalLock, LiveEngineList and the engine objects' identities.
#include "EngineGlobal.h"

#include "plat/clock.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace {

// LiveEngineList.
std::vector<DWORD>& liveEngines()
{
    static std::vector<DWORD> list;
    return list;
}

} // namespace

// The one process-wide lock of the engine.
std::recursive_mutex& EngineGlobalLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// The tick count, or one past the last identity when that is not behind it.
DWORD NewLockObjectID()
{
    static bool any = false;
    static DWORD last = 0;
    std::lock_guard g(EngineGlobalLock());
    DWORD id = plat::tickCount();
    // Ticks wrap after 49 days: within half the range behind the last identity counts as behind.
    if (any && static_cast<std::int32_t>(id - last) <= 0)
        id = last + 1;
    while (id == 0 || id == 0xFFFFFFFFu || IsLiveEngine(id))
        ++id;
    any = true;
    last = id;
    return id;
}

// An engine object comes to life.
void AddLiveEngine(DWORD lockObjectId)
{
    std::lock_guard g(EngineGlobalLock());
    liveEngines().push_back(lockObjectId);
}

// An engine object goes.
void RemoveLiveEngine(DWORD lockObjectId)
{
    std::lock_guard g(EngineGlobalLock());
    auto& list = liveEngines();
    auto it = std::find(list.begin(), list.end(), lockObjectId);
    if (it != list.end())
        list.erase(it);
}

// Whether an engine object of this identity lives in this process.
bool IsLiveEngine(DWORD lockObjectId)
{
    std::lock_guard g(EngineGlobalLock());
    const auto& list = liveEngines();
    return std::find(list.begin(), list.end(), lockObjectId) != list.end();
}

namespace {

// The library's lock count.
std::atomic<long>& moduleLocks()
{
    static std::atomic<long> count{0};
    return count;
}

} // namespace

// One more object of the library.
void ModuleAddRef()
{
    ++moduleLocks();
}

// One object of the library fewer.
void ModuleRelease()
{
    --moduleLocks();
}

// The objects of the library alive now.
long ModuleLockCount()
{
    return moduleLocks().load();
}
