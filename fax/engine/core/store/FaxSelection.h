// The table of selected faxes shared by every process of the user: entries of (fax id, count,
// process) in a named 1024-byte block under its own named mutex. A fax that a living process has
// selected cannot be deleted.
#pragma once

#include "plat/named.h"
#include "plat/types.h"

class FaxSelection {
public:
    // Creates or opens the mutex and the block.
    FaxSelection();
    FaxSelection(const FaxSelection&) = delete;
    FaxSelection& operator=(const FaxSelection&) = delete;

    // One more selection of the fax by this process; false when another living process holds it,
    // for ids 0 and 0xFFFFFFFF, or when the table is full.
    bool Acquire(DWORD fax);
    // Whether a living process holds a selection of the fax; an ended holder's entry is cleared.
    bool IsSelected(DWORD fax);
    // One selection of this process fewer; the entry is freed at 0.
    void Release(DWORD fax);

    static constexpr unsigned kEntries = 85;

private:
    struct Entry {
        DWORD fax;
        DWORD count;
        DWORD process;
    };
    static_assert(sizeof(Entry) == 12);

    Entry* Find(DWORD fax);
    Entry* Table() const;

    plat::NamedMutex m_mutex;
    plat::SharedMemory m_memory;
};
