// The record file: opening, the header and record operations, reservations and the size check.
#include "CRecords.h"

#include "EngineGlobal.h"
#include "RecordFormat.h"

#include "faxcore/FaxRecords.h"

#include "plat/process.h"
#include "plat/thread.h"
#include "plat/trace.h"

#include <algorithm>
#include <cstring>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr DWORD kHeadSize = 28;
constexpr DWORD kFlagsOffset = 24;
constexpr std::size_t kScanBytes = 256 * 1024;

// Any failure outside the engine's facility is a damaged store to the caller.
HRESULT MapError(HRESULT hr)
{
    return FAILED(hr) && !IsFaxCoreResult(hr) ? E_FE_DATA_DAMAGED : hr;
}

// The whole-file lock for the span of one operation.
class FileLockScope {
public:
    explicit FileLockScope(HRESULT hr, std::function<void()> unlock) : m_hr(hr), m_unlock(std::move(unlock))
    {
    }
    ~FileLockScope()
    {
        if (SUCCEEDED(m_hr))
            m_unlock();
    }
    FileLockScope(const FileLockScope&) = delete;
    FileLockScope& operator=(const FileLockScope&) = delete;
    HRESULT result() const { return m_hr; }

private:
    HRESULT m_hr;
    std::function<void()> m_unlock;
};

} // namespace

#define LOCK_WHOLE_FILE(scope)                                                                               \
    FileLockScope scope(LockWholeFile(), [this] { UnlockWholeFile(); });                                     \
    if (FAILED(scope.result()))                                                                              \
        return MapError(scope.result());

// Stored sizes, then the layout of what was found.
HRESULT CRecords::Open(const std::filesystem::path& path, DWORD headerSize, DWORD recordSize)
{
    m_file.close();
    m_slots.clear();
    m_path = path;
    m_headerSize = headerSize;
    m_recordSize = recordSize;
    m_storedHeaderSize = headerSize;
    m_storedRecordSize = recordSize;
    m_closedBecause = E_FE_DATA_DAMAGED;
    if (!m_file.open(path))
        return HRESULT_FROM_WIN32(m_file.win32Error());
    HRESULT status = LockWholeFile();
    if (FAILED(status)) {
        m_file.close();
        return status;
    }
    status = RecoverUpgrade();
    if (SUCCEEDED(status))
        status = ReadLayout();
    UnlockWholeFile();
    if (FAILED(status)) {
        plat::tracef("CRecords::Open - %s is not usable, hr=%08X\n", path.c_str(),
                     static_cast<unsigned>(status));
        m_closedBecause =
            status == E_FE_INVALID_HEADER || status == E_FE_RECORD_INCOMPATIBLE ? status : E_FE_DATA_DAMAGED;
        m_file.close();
    }
    return status;
}

// Step 4 to 6 of opening: the stored header size and the size of the first record.
HRESULT CRecords::ReadLayout()
{
    HRESULT hr = RefreshSize();
    if (FAILED(hr))
        return hr;
    m_storedHeaderSize = m_headerSize;
    m_storedRecordSize = m_recordSize;
    std::uint32_t stored = 0;
    std::int64_t n = m_file.readAt(0, &stored, 4);
    if (n < 0)
        return E_FAIL;
    // Nothing, or a header cut short with no record behind it: an empty store.
    if (n < 4 || (stored == m_headerSize && m_fileSize < static_cast<std::int64_t>(m_headerSize)))
        return S_FE_EMPTY;
    if (stored > m_headerSize)
        return E_FE_INVALID_HEADER;
    if (stored < 8)
        return E_FE_DATA_DAMAGED;
    HRESULT status = stored < m_headerSize ? S_FE_OLD_HEADER : S_OK;
    m_storedHeaderSize = stored;
    std::uint32_t first = 0;
    n = m_file.readAt(stored, &first, 4);
    if (n < 0)
        return E_FAIL;
    // A first record smaller than the current one that is no older layout is damaged: the file is
    // never converted from it.
    bool misstated = false;
    if (n == 4) {
        if (first > m_recordSize)
            return E_FE_RECORD_INCOMPATIBLE;
        if (first < kHeadSize)
            return E_FE_DATA_DAMAGED;
        if (first < m_recordSize && IsOlderLayout(m_recordSize, first)) {
            status = S_FE_OLD_RECORD;
            m_storedRecordSize = first;
        }
        misstated = first < m_recordSize && status != S_FE_OLD_RECORD;
    }
    if (status == S_OK && !misstated)
        return status;
    // An older layout is taken only when the file is its header and whole records of it; a file of
    // the current header and records whose first record states a smaller size is the current one.
    const auto fits = [this](std::uint32_t header, std::uint32_t record) {
        return m_fileSize >= static_cast<std::int64_t>(header) &&
               (static_cast<std::uint64_t>(m_fileSize) - header) % record == 0;
    };
    if (!misstated && fits(m_storedHeaderSize, m_storedRecordSize)) {
        // A file of an older layout states its size in every record: one that does not is a file
        // whose first size field lies, never converted.
        std::int64_t at = m_storedHeaderSize;
        std::uint32_t size = m_storedRecordSize;
        if (status == S_FE_OLD_RECORD)
            for (; at < m_fileSize; at += m_storedRecordSize)
                if (m_file.readAt(at, &size, 4) != 4 || size != m_storedRecordSize)
                    break;
        if (at >= m_fileSize)
            return status;
        plat::tracef("CRecords - WARNING %s is damaged: its first record states the older size of %u bytes, but "
                     "the record at %lld states %u; it is left as it is.\n",
                     m_path.c_str(), static_cast<unsigned>(first), static_cast<long long>(at),
                     static_cast<unsigned>(size));
        return E_FE_DATA_DAMAGED;
    }
    if (status != S_FE_OLD_HEADER && m_storedHeaderSize == m_headerSize && fits(m_headerSize, m_recordSize)) {
        plat::tracef("CRecords - WARNING %s: its first record states %u bytes, %s; it is read in the current "
                     "layout and left as it is.\n",
                     m_path.c_str(), static_cast<unsigned>(first),
                     misstated ? "which is no layout of this store" : "which the file's size does not fit");
        m_storedRecordSize = m_recordSize;
        return S_OK;
    }
    plat::tracef("CRecords - WARNING %s is damaged: a header of %u bytes and a first record of %u bytes are no "
                 "layout of its %lld bytes; it is left as it is.\n",
                 m_path.c_str(), static_cast<unsigned>(m_storedHeaderSize), static_cast<unsigned>(first),
                 static_cast<long long>(m_fileSize));
    return E_FE_DATA_DAMAGED;
}

// The header when the file holds none yet.
HRESULT CRecords::WriteFreshHeader(DWORD lastId)
{
    if (!m_file.isOpen())
        return m_closedBecause;
    LOCK_WHOLE_FILE(scope)
    if (ReadLayout() != S_FE_EMPTY)
        return S_OK; // another object wrote it meanwhile
    Bytes header(m_headerSize, 0);
    PutU32(header, 0, m_headerSize);
    PutU32(header, 4, lastId);
    if (!m_file.truncate(0) || !m_file.writeAt(0, header.data(), header.size()))
        return MapError(E_FAIL);
    m_storedHeaderSize = m_headerSize;
    m_storedRecordSize = m_recordSize;
    m_slots.clear();
    return S_OK;
}

// A fresh header in a file that has none (emptied, or never prepared).
HRESULT CRecords::EnsureHeader()
{
    if (m_fileSize >= static_cast<std::int64_t>(m_headerSize))
        return S_OK;
    if (m_fileSize > 0)
        plat::tracef("CRecords - WARNING %s holds a header cut short; a fresh one is written.\n",
                     m_path.c_str());
    Bytes header(m_headerSize, 0);
    PutU32(header, 0, m_headerSize);
    PutU32(header, 4, InitialLastID());
    if (!m_file.truncate(0) || !m_file.writeAt(0, header.data(), header.size()))
        return E_FAIL;
    m_slots.clear();
    return RefreshSize();
}

// The file size as it is now.
HRESULT CRecords::RefreshSize()
{
    const std::int64_t size = m_file.size();
    if (size < 0)
        return HRESULT_FROM_WIN32(m_file.win32Error());
    m_fileSize = size;
    return S_OK;
}

// Drops what this object holds, reads the size and waits for the whole file.
HRESULT CRecords::LockWholeFile()
{
    if (!m_file.isOpen())
        return m_closedBecause;
    UnlockWholeFile();
    if (!m_file.lock())
        return HRESULT_FROM_WIN32(m_file.win32Error());
    m_locked = true;
    return RefreshSize();
}

// Lets go of the lock this object holds.
void CRecords::UnlockWholeFile()
{
    if (m_locked)
        m_file.unlock();
    m_locked = false;
}

// The stored header into a buffer of the current size.
HRESULT CRecords::ReadHeader(Bytes& header)
{
    header.assign(m_headerSize, 0);
    std::uint32_t stored = 0;
    const std::int64_t n = m_file.readAt(0, &stored, 4);
    if (n < 0)
        return E_FAIL;
    if (n == 0)
        return m_fileSize > static_cast<std::int64_t>(m_headerSize) ? E_FAIL : S_FE_EMPTY;
    if (n < 4)
        return E_FAIL;
    if (stored > m_headerSize)
        return E_FE_INVALID_HEADER;
    if (stored < 8)
        return E_FE_DATA_DAMAGED;
    if (m_file.readAt(0, header.data(), stored) != static_cast<std::int64_t>(stored))
        return E_FAIL;
    return stored < m_headerSize ? S_FE_OLD_HEADER : S_OK;
}

// Never over a header of another size.
HRESULT CRecords::WriteHeader(const Bytes& header)
{
    std::uint32_t stored = 0;
    const std::int64_t n = m_file.readAt(0, &stored, 4);
    if (n < 0)
        return E_FAIL;
    if (n > 0 && (n < 4 || stored != m_headerSize))
        return E_FE_INVALID_HEADER;
    return m_file.writeAt(0, header.data(), m_headerSize) ? S_OK : E_FAIL;
}

// One slot at the position: S_FALSE at the end of the file.
HRESULT CRecords::ReadRecord(Bytes& record)
{
    record.assign(m_recordSize, 0);
    std::uint32_t stored = 0;
    std::int64_t n = m_file.readAt(m_position, &stored, 4);
    if (n < 0)
        return E_FAIL;
    if (n == 0)
        return S_FALSE;
    if (n < 4)
        return E_FAIL;
    if (stored > m_recordSize)
        return E_FE_RECORD_INCOMPATIBLE;
    n = m_file.readAt(m_position, record.data(), m_recordSize);
    if (n != static_cast<std::int64_t>(m_recordSize))
        return n < 0 ? E_FAIL : S_FALSE; // a slot cut short is no record
    return stored < m_recordSize ? S_FE_OLD_RECORD : S_OK;
}

// One record of the current size at the position.
HRESULT CRecords::WriteRecord(const Bytes& record)
{
    return m_file.writeAt(m_position, record.data(), m_recordSize) ? S_OK : E_FAIL;
}

// Notes where a record was seen, for the next seek.
void CRecords::Remember(DWORD id, std::uint64_t offset)
{
    m_slots[id] = offset;
}

// Walks the whole slots from `from` in large reads; `visit` gets each slot's offset and head and
// answers true to stop there. S_OK when it stopped, S_FALSE at the end.
HRESULT CRecords::ScanSlots(std::uint64_t from,
                            const std::function<bool(std::uint64_t, const unsigned char*)>& visit)
{
    const std::size_t perRead = std::max<std::size_t>(1, kScanBytes / m_recordSize);
    Bytes chunk(perRead * m_recordSize);
    std::uint64_t offset = from;
    while (static_cast<std::int64_t>(offset + m_recordSize) <= m_fileSize) {
        const std::int64_t n = m_file.readAt(offset, chunk.data(), chunk.size());
        if (n < 0)
            return E_FAIL;
        const std::size_t slots = static_cast<std::size_t>(n) / m_recordSize;
        if (slots == 0)
            break;
        for (std::size_t i = 0; i < slots; ++i) {
            const unsigned char* head = chunk.data() + i * m_recordSize;
            const std::uint64_t at = offset + i * m_recordSize;
            Remember(GetU32(head, 4), at);
            if (visit(at, head))
                return S_OK;
        }
        offset += slots * m_recordSize;
    }
    return S_FALSE;
}

// 0: the first slot; 0xFFFFFFFF: the end of the file once its size is checked; else the slot
// holding the id (a remembered slot is checked first).
HRESULT CRecords::Seek(DWORD id)
{
    if (id == 0) {
        m_position = m_headerSize;
        return S_OK;
    }
    HRESULT hr = RefreshSize();
    if (FAILED(hr))
        return hr;
    if (id == 0xFFFFFFFFu) {
        hr = CheckSize();
        m_position = static_cast<std::uint64_t>(m_fileSize);
        return FAILED(hr) ? hr : S_OK;
    }
    auto known = m_slots.find(id);
    if (known != m_slots.end()) {
        unsigned char head[8];
        if (static_cast<std::int64_t>(known->second + m_recordSize) <= m_fileSize &&
            m_file.readAt(known->second, head, 8) == 8 && GetU32(head, 4) == id) {
            m_position = known->second;
            return S_OK;
        }
        m_slots.erase(known);
    }
    std::uint64_t found = 0;
    hr = ScanSlots(m_headerSize, [&](std::uint64_t at, const unsigned char* head) {
        found = at;
        return GetU32(head, 4) == id;
    });
    if (hr == S_OK) {
        m_position = found;
        return S_OK;
    }
    return FAILED(hr) ? hr : E_FE_RECORD_NOT_FOUND;
}

// A file that is not the header and whole records loses only its torn end.
HRESULT CRecords::CheckSize()
{
    HRESULT hr = RefreshSize();
    if (FAILED(hr))
        return hr;
    if (m_fileSize < static_cast<std::int64_t>(m_headerSize))
        return EnsureHeader();
    const std::uint64_t records = (static_cast<std::uint64_t>(m_fileSize) - m_headerSize) / m_recordSize;
    const std::uint64_t whole = m_headerSize + records * m_recordSize;
    if (whole == static_cast<std::uint64_t>(m_fileSize))
        return S_OK;
    plat::tracef("CRecords::CheckSize - WARNING file is damaged! Its torn last %llu bytes are cut.\n",
                 static_cast<unsigned long long>(m_fileSize - static_cast<std::int64_t>(whole)));
    if (!m_file.truncate(whole))
        return HRESULT_FROM_WIN32(m_file.win32Error());
    return RefreshSize();
}

// The reservation fields of a header or record.
CRecords::LockFields CRecords::ReadLock(const Bytes& bytes)
{
    return {GetU32(bytes.data(), 8), GetU32(bytes.data(), 12), GetU32(bytes.data(), 16),
            GetU32(bytes.data(), 20)};
}

// Puts the reservation fields into the bytes.
void CRecords::WriteLock(Bytes& bytes, const LockFields& f)
{
    PutU32(bytes, 8, f.ProcessID);
    PutU32(bytes, 12, f.ThreadID);
    PutU32(bytes, 16, f.ObjectID);
    PutU32(bytes, 20, f.Counter);
}

// Another running process that still holds its mark on the file (not one given the id of a process
// that ended), a running thread of this one or a live engine object of this one keep a
// reservation; anything else is cleared. When the mark cannot be asked about, the id alone decides.
bool CRecords::IsLockOwnerAlive(Bytes& bytes)
{
    const LockFields f = ReadLock(bytes);
    if (f.ProcessID == 0 && f.ThreadID == 0 && f.ObjectID == 0 && f.Counter == 0)
        return true;
    bool alive = false;
    if (f.ProcessID != plat::currentProcessId())
        alive = plat::processIsRunning(f.ProcessID) &&
                m_file.processMark(f.ProcessID) != plat::SharedFile::Mark::Free;
    else if (f.ThreadID != 0 && !plat::threadIsRunning(f.ThreadID))
        alive = false;
    else
        alive = IsLiveEngine(f.ObjectID);
    if (!alive)
        WriteLock(bytes, {});
    return alive;
}

// A slot read past the end is no record.
HRESULT CRecords::ReadSlotChecked(Bytes& record)
{
    HRESULT hr = ReadRecord(record);
    if (hr == S_FALSE)
        return E_FE_RECORD_NOT_FOUND;
    if (FAILED(hr))
        return hr;
    if (!IsLockOwnerAlive(record)) {
        const HRESULT written = WriteRecord(record);
        if (FAILED(written))
            return written;
    }
    return hr;
}

// The slot of the id, read and with a stale reservation cleared.
HRESULT CRecords::ReadSlotOf(DWORD id, Bytes& record)
{
    const HRESULT hr = Seek(id);
    return FAILED(hr) ? hr : ReadSlotChecked(record);
}

// The header with its stale reservation cleared and written back.
HRESULT CRecords::ReadHeaderChecked(Bytes& header)
{
    HRESULT hr = EnsureHeader();
    if (SUCCEEDED(hr))
        hr = ReadHeader(header);
    if (FAILED(hr) || hr == S_FE_EMPTY)
        return FAILED(hr) ? hr : E_FAIL;
    if (!IsLockOwnerAlive(header)) {
        const HRESULT written = WriteHeader(header);
        if (FAILED(written))
            return written;
    }
    return hr;
}

// Whether the fields name a process other than this one.
static bool HeldByOtherProcess(const std::vector<unsigned char>& bytes)
{
    const std::uint32_t owner = GetU32(bytes.data(), 8);
    return owner != 0 && owner != plat::currentProcessId();
}

// The new record takes the first deleted slot, else goes to the end; the header's LastID is
// written before the record, so a crash between the two skips an identifier rather than giving
// two records one.
HRESULT CRecords::CreateRecord(DWORD* id)
{
    if (!id)
        return E_FE_DATA_DAMAGED;
    *id = 0;
    LOCK_WHOLE_FILE(scope)
    Bytes header;
    HRESULT hr = ReadHeaderChecked(header);
    if (FAILED(hr))
        return MapError(hr);
    if (HeldByOtherProcess(header))
        return E_FE_HEADER_LOCKED;
    hr = CheckSize();
    if (FAILED(hr))
        return MapError(hr);
    std::uint64_t slot = static_cast<std::uint64_t>(m_fileSize);
    hr = ScanSlots(m_headerSize, [&](std::uint64_t at, const unsigned char* head) {
        if (GetU32(head, kFlagsOffset) & RECORD_DELETED) {
            slot = at;
            return true;
        }
        return false;
    });
    if (FAILED(hr))
        return MapError(hr);
    DWORD next = GetU32(header.data(), 4) + 1;
    while (next == 0 || next == 0xFFFFFFFFu)
        ++next;
    PutU32(header, 4, next);
    hr = WriteHeader(header);
    if (FAILED(hr))
        return MapError(hr);
    Bytes record(m_recordSize, 0);
    PutU32(record, 0, m_recordSize);
    PutU32(record, 4, next);
    m_position = slot;
    hr = WriteRecord(record);
    if (FAILED(hr))
        return MapError(hr);
    Remember(next, slot);
    *id = next;
    return S_OK;
}

// Marks the record deleted; its slot stays in place for the next new record.
HRESULT CRecords::DeleteRecord(DWORD id)
{
    if (id == 0 || id == 0xFFFFFFFFu)
        return E_FE_RECORD_NOT_FOUND;
    LOCK_WHOLE_FILE(scope)
    if (m_fileSize == 0)
        return E_FE_RECORD_NOT_FOUND;
    Bytes header;
    HRESULT hr = ReadHeaderChecked(header);
    if (FAILED(hr))
        return MapError(hr);
    if (HeldByOtherProcess(header))
        return E_FE_HEADER_LOCKED;
    Bytes record;
    hr = ReadSlotOf(id, record);
    if (FAILED(hr))
        return MapError(hr);
    const std::uint32_t flags = GetU32(record.data(), kFlagsOffset);
    if (flags & RECORD_DELETED)
        return S_OK;
    if (HeldByOtherProcess(record))
        return E_FE_RECORD_LOCKED;
    PutU32(record, kFlagsOffset, flags | RECORD_DELETED);
    return MapError(WriteRecord(record));
}

// The first size bytes of a live record, its copy's RecordSize set to size.
HRESULT CRecords::GetRecord(DWORD id, void* buffer, DWORD size)
{
    if (id == 0 || id == 0xFFFFFFFFu)
        return E_FE_RECORD_NOT_FOUND;
    if (!buffer)
        return E_FE_DATA_DAMAGED;
    LOCK_WHOLE_FILE(scope)
    Bytes record;
    HRESULT hr = ReadSlotOf(id, record);
    if (FAILED(hr))
        return MapError(hr);
    if (GetU32(record.data(), kFlagsOffset) & RECORD_DELETED)
        return E_FE_RECORD_NOT_FOUND;
    if (size > m_recordSize)
        return E_FE_RECORD_INCOMPATIBLE;
    std::memcpy(buffer, record.data(), size);
    if (size >= 4)
        std::memcpy(buffer, &size, 4);
    return hr;
}

// Stores Flags and the bytes from 28 to size, keeping the stored head and what lies beyond.
HRESULT CRecords::SetRecord(DWORD id, void* record, DWORD size)
{
    if (size > m_recordSize)
        return E_FE_RECORD_INCOMPATIBLE;
    if (id == 0 || id == 0xFFFFFFFFu)
        return E_FE_RECORD_NOT_FOUND;
    if (!record || size < kHeadSize)
        return E_FE_DATA_DAMAGED;
    auto* given = static_cast<unsigned char*>(record);
    std::memcpy(given + 4, &id, 4);
    LOCK_WHOLE_FILE(scope)
    Bytes stored;
    HRESULT hr = ReadSlotOf(id, stored);
    if (FAILED(hr))
        return MapError(hr);
    if (GetU32(stored.data(), kFlagsOffset) & RECORD_DELETED)
        return E_FE_RECORD_NOT_FOUND;
    if (HeldByOtherProcess(stored))
        return E_FE_RECORD_LOCKED;
    std::memcpy(stored.data() + kFlagsOffset, given + kFlagsOffset, size - kFlagsOffset);
    return MapError(WriteRecord(stored));
}

// The first live record's id; S_FALSE with 0 when there is none.
HRESULT CRecords::GetFirstID(DWORD* id)
{
    if (!id)
        return E_FE_DATA_DAMAGED;
    *id = 0;
    LOCK_WHOLE_FILE(scope)
    const HRESULT hr = ScanSlots(m_headerSize, [&](std::uint64_t, const unsigned char* head) {
        if (GetU32(head, kFlagsOffset) & RECORD_DELETED)
            return false;
        *id = GetU32(head, 4);
        return true;
    });
    return FAILED(hr) ? MapError(hr) : hr;
}

// The id of the next live record after the given one's slot.
HRESULT CRecords::GetNextID(DWORD id, DWORD* next)
{
    if (!next)
        return E_FE_DATA_DAMAGED;
    *next = 0;
    if (id == 0 || id == 0xFFFFFFFFu)
        return E_FE_RECORD_NOT_FOUND;
    LOCK_WHOLE_FILE(scope)
    HRESULT hr = Seek(id);
    if (FAILED(hr))
        return MapError(hr);
    hr = ScanSlots(m_position + m_recordSize, [&](std::uint64_t, const unsigned char* head) {
        if (GetU32(head, kFlagsOffset) & RECORD_DELETED)
            return false;
        *next = GetU32(head, 4);
        return true;
    });
    return FAILED(hr) ? MapError(hr) : hr;
}

// A reservation held (all three owner fields set) nests for its owner and refuses anyone else; a free
// one becomes (this process, object) once.
bool CRecords::Reserve(Bytes& bytes, DWORD object)
{
    LockFields f = ReadLock(bytes);
    if (f.ProcessID != 0 && f.ObjectID != 0 && f.Counter != 0) {
        if (f.ProcessID != plat::currentProcessId() || f.ObjectID != object)
            return false;
        ++f.Counter;
    } else {
        f = {plat::currentProcessId(), 0, object, 1};
    }
    WriteLock(bytes, f);
    return true;
}

// The owner's count goes down by one; at 0 (then, or already before) the fields are cleared.
void CRecords::Release(Bytes& bytes, DWORD object)
{
    LockFields f = ReadLock(bytes);
    if (f.ProcessID == plat::currentProcessId() && f.ObjectID == object && f.Counter > 0)
        --f.Counter;
    if (f.Counter == 0)
        f = {};
    WriteLock(bytes, f);
}

// A reservation nests for its owner; a deleted record can be reserved.
HRESULT CRecords::LockRecord(DWORD id, DWORD object)
{
    if (id == 0)
        return E_FE_RECORD_NOT_FOUND;
    LOCK_WHOLE_FILE(scope)
    Bytes record;
    HRESULT hr = ReadSlotOf(id, record);
    if (FAILED(hr))
        return MapError(hr);
    if (!m_file.holdProcessMark())
        return MapError(HRESULT_FROM_WIN32(m_file.win32Error()));
    if (!Reserve(record, object))
        return E_FE_RECORD_LOCKED;
    return MapError(WriteRecord(record));
}

// One level of the owner's reservation fewer; at 0 the record is free.
HRESULT CRecords::UnlockRecord(DWORD id, DWORD object)
{
    if (id == 0)
        return E_FE_RECORD_NOT_FOUND;
    LOCK_WHOLE_FILE(scope)
    HRESULT hr = Seek(id);
    Bytes record;
    if (SUCCEEDED(hr))
        hr = ReadRecord(record);
    if (hr == S_FALSE)
        hr = E_FE_RECORD_NOT_FOUND;
    if (FAILED(hr))
        return MapError(hr);
    Release(record, object);
    return MapError(WriteRecord(record));
}

// The whole file reserved for (this process, object), nesting for its owner.
HRESULT CRecords::LockHeader(DWORD object)
{
    LOCK_WHOLE_FILE(scope)
    Bytes header;
    HRESULT hr = ReadHeaderChecked(header);
    if (FAILED(hr))
        return MapError(hr);
    if (!m_file.holdProcessMark())
        return MapError(HRESULT_FROM_WIN32(m_file.win32Error()));
    if (!Reserve(header, object))
        return E_FE_HEADER_LOCKED;
    return MapError(WriteHeader(header));
}

// The result of reading the header, or the failure of writing it back.
HRESULT CRecords::UnlockHeader(DWORD object)
{
    LOCK_WHOLE_FILE(scope)
    Bytes header;
    HRESULT hr = EnsureHeader();
    if (SUCCEEDED(hr))
        hr = ReadHeader(header);
    if (FAILED(hr))
        return MapError(hr);
    Release(header, object);
    const HRESULT written = WriteHeader(header);
    return FAILED(written) ? MapError(written) : hr;
}
