// Holds a critical section for the life of a scope.
#pragma once

#include "common/CriticalSection.h"

class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& section);
    ~CriticalSectionLock();
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection* section_;
};
