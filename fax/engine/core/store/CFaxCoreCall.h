// The serialisation of one storage step of an engine object: "CALDER_Storage_Call" (shared by
// every engine object of the user; an abandoned wait owns it too), then the object's own lock.
#pragma once

#include "CFaxCore.h"

class CFaxCore::StorageCall {
public:
    explicit StorageCall(CFaxCore& core) : m_core(core)
    {
        const plat::MutexWait w = m_core.m_storageMutex.wait(plat::kInfinite);
        m_held = w == plat::MutexWait::acquired || w == plat::MutexWait::abandoned;
        m_core.m_cs.lock();
    }
    ~StorageCall()
    {
        m_core.m_cs.unlock();
        if (m_held)
            m_core.m_storageMutex.release();
    }
    StorageCall(const StorageCall&) = delete;
    StorageCall& operator=(const StorageCall&) = delete;

private:
    CFaxCore& m_core;
    bool m_held = false;
};
