#include "Config/IConfigMgr.h"

#include "ConfigStore.h"
#include "common/CriticalSection.h"
#include "common/CriticalSectionLock.h"

#include <atomic>

namespace {

std::atomic<ConfigStore*> g_store{nullptr};
CriticalSection g_storeLock;

// The process's store, created and loaded on first use.
ConfigStore* store()
{
    ConfigStore* s = g_store.load(std::memory_order_acquire);
    if (s != nullptr)
        return s;
    CriticalSectionLock l(g_storeLock);
    s = g_store.load(std::memory_order_relaxed);
    if (s == nullptr) {
        s = new ConfigStore();
        s->Init();
        g_store.store(s, std::memory_order_release);
    }
    return s;
}

} // namespace

// Creates the store when needed, then loads both files again.
long IConfigMgr::IInitConfigMgr()
{
    return store()->Init();
}

// Copies the element of section and key out of the selected file.
long IConfigMgr::IGetConfigData(unsigned char selector, std::wstring section, std::wstring key,
                                std::wstring& value)
{
    return store()->Get(selector, section, key, value);
}

// Stores the element under section and key in the selected file.
long IConfigMgr::ISetConfigData(unsigned char selector, std::wstring section, std::wstring key,
                                std::wstring& value)
{
    return store()->Set(selector, section, key, value);
}

// Destroys the store; the next call creates and loads it again.
long IConfigMgr::IUnInitConfigMgr()
{
    store();
    CriticalSectionLock l(g_storeLock);
    delete g_store.exchange(nullptr, std::memory_order_acq_rel);
    return 0;
}
