#include "common/CriticalSectionLock.h"

// Stores the section and enters it.
CriticalSectionLock::CriticalSectionLock(CriticalSection& section) : section_(&section)
{
    section_->Enter();
}

// Leaves the section.
CriticalSectionLock::~CriticalSectionLock()
{
    section_->Leave();
}
