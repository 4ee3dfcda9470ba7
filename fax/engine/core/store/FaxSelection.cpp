// The shared table of selected faxes.
#include "FaxSelection.h"

#include "plat/process.h"
#include "plat/trace.h"

namespace {

// The table's mutex for the span of one call; an abandoned wait owns it too.
class TableLock {
public:
    explicit TableLock(plat::NamedMutex& m) : m_mutex(m)
    {
        const plat::MutexWait w = m_mutex.wait(plat::kInfinite);
        m_held = w == plat::MutexWait::acquired || w == plat::MutexWait::abandoned;
    }
    ~TableLock()
    {
        if (m_held)
            m_mutex.release();
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    bool held() const { return m_held; }

private:
    plat::NamedMutex& m_mutex;
    bool m_held = false;
};

// Ids that no fax has.
bool Ignored(DWORD fax)
{
    return fax == 0 || fax == 0xFFFFFFFFu;
}

} // namespace

// Opens the shared table and its mutex (no table when the block cannot be had).
FaxSelection::FaxSelection()
{
    m_mutex.create(L"MIBO4_DelAccessDesc_Mutex");
    if (m_memory.create(L"MIBO4_DelAccessDesc_Memory", 1024) != ERROR_SUCCESS)
        plat::trace("FaxSelection - the table of selected faxes cannot be mapped.\n");
}

// The 85 entries; null without the block.
FaxSelection::Entry* FaxSelection::Table() const
{
    return static_cast<Entry*>(m_memory.data());
}

// The entry of a fax id (0: a free entry).
FaxSelection::Entry* FaxSelection::Find(DWORD fax)
{
    Entry* table = Table();
    for (unsigned i = 0; i < kEntries; ++i)
        if (table[i].fax == fax)
            return &table[i];
    return nullptr;
}

// Takes over an ended holder's entry, counts up this process's, or fills a free one.
bool FaxSelection::Acquire(DWORD fax)
{
    if (Ignored(fax) || !Table())
        return false;
    TableLock lock(m_mutex);
    if (!lock.held())
        return false;
    const DWORD me = plat::currentProcessId();
    if (Entry* e = Find(fax)) {
        if (e->process != 0 && !plat::processIsRunning(e->process)) {
            e->process = 0;
            e->count = 0;
        }
        if (e->process == 0)
            e->process = me;
        if (e->process != me)
            return false;
        ++e->count;
        return true;
    }
    Entry* free = Find(0);
    if (!free) {
        // Entries of processes that ended are free again.
        Entry* table = Table();
        for (unsigned i = 0; i < kEntries; ++i)
            if (table[i].process != 0 && !plat::processIsRunning(table[i].process))
                table[i] = {0, 0, 0};
        free = Find(0);
    }
    if (free) {
        *free = {fax, 1, me};
        return true;
    }
    plat::tracef("FaxSelection - the table is full; fax %u is not protected.\n", fax);
    return false;
}

// A living holder with a count protects the fax.
bool FaxSelection::IsSelected(DWORD fax)
{
    if (Ignored(fax) || !Table())
        return false;
    TableLock lock(m_mutex);
    if (!lock.held())
        return false;
    Entry* e = Find(fax);
    if (!e)
        return false;
    if (e->process != 0 && !plat::processIsRunning(e->process)) {
        *e = {0, 0, 0}; // the entry is free again
        return false;
    }
    return e->count != 0;
}

// Counts down this process's entry and frees it at 0.
void FaxSelection::Release(DWORD fax)
{
    if (Ignored(fax) || !Table())
        return;
    TableLock lock(m_mutex);
    if (!lock.held())
        return;
    Entry* e = Find(fax);
    if (!e || e->process != plat::currentProcessId())
        return;
    if (e->count > 0)
        --e->count;
    if (e->count == 0)
        *e = {0, 0, 0};
}
