#include "common/CriticalSection.h"

// Enters the section, then counts the entry.
void CriticalSection::Enter()
{
    section_.lock();
    ++count_;
}

// Uncounts the entry, then leaves the section.
void CriticalSection::Leave()
{
    --count_;
    section_.unlock();
}
