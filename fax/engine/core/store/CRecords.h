// One record file: a 24-byte header followed by records of one size, back to back, which several
// processes and engine objects share. Each operation runs under a lock of the whole file; a record
// or the whole file can be reserved for longer by one engine object of one process, and a
// reservation whose owner is gone is cleared by the next operation that reads it. A process that
// reserves holds its mark on the file until it ends, so a process given a dead owner's id later
// is told from the owner.
//
// Not thread-safe: the owner serialises the calls of one object.
#pragma once

#include "faxcore/TelvoTypes.h"
#include "plat/sharedfile.h"
#include "plat/types.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <unordered_map>
#include <vector>

class CRecords {
public:
    CRecords() = default;
    ~CRecords() = default;
    CRecords(const CRecords&) = delete;
    CRecords& operator=(const CRecords&) = delete;

    // Opens (creating) the file and reads its layout: S_OK, S_FE_EMPTY, S_FE_OLD_HEADER,
    // S_FE_OLD_RECORD (only for a file that is exactly the older header and whole records of a size an
    // earlier version wrote; a first record of any other smaller size is read in the current layout),
    // E_FE_INVALID_HEADER, E_FE_RECORD_INCOMPATIBLE, E_FE_DATA_DAMAGED (sizes no record file has),
    // or the open's Win32 error. A failed upgrade of an earlier object is redone
    // from its copy first. A file of a newer or unknown layout is closed again: every operation
    // then answers what Open answered, and the file is left as it is.
    HRESULT Open(const std::filesystem::path& path, DWORD headerSize, DWORD recordSize);
    // Writes the header {24, lastId, 0, 0, 0, 0} when the file is still empty.
    HRESULT WriteFreshHeader(DWORD lastId);
    // Converts a file of an older layout to the current one, keeping a copy of the old file beside
    // it until the new content is on the disk and then as OriginalCopyPath; S_OK or E_FAIL (the old
    // content stays, and the store is closed).
    HRESULT Upgrade();

    HRESULT CreateRecord(DWORD* id);
    HRESULT DeleteRecord(DWORD id);
    HRESULT GetRecord(DWORD id, void* buffer, DWORD size);
    // Takes Flags and the bytes from 28 to size from the record (whose ID field is set to id).
    HRESULT SetRecord(DWORD id, void* record, DWORD size);
    HRESULT GetFirstID(DWORD* id);
    HRESULT GetNextID(DWORD id, DWORD* next);
    HRESULT LockRecord(DWORD id, DWORD object);
    HRESULT UnlockRecord(DWORD id, DWORD object);
    HRESULT LockHeader(DWORD object);
    HRESULT UnlockHeader(DWORD object);
    // Cuts a torn last record off a file whose size is not the header and whole records.
    HRESULT CheckSize();

    bool IsOpen() const { return m_file.isOpen(); }
    const std::filesystem::path& Path() const { return m_path; }

    // The copy kept during an upgrade.
    static std::filesystem::path UpgradeCopyPath(const std::filesystem::path& file);
    // The old content, kept beside the file once an upgrade is done.
    static std::filesystem::path OriginalCopyPath(const std::filesystem::path& file);
    // The LastID of a new file: 1200 x hour + 20 x minute + second of the current UTC time.
    static DWORD InitialLastID();
    // Test seam: called during an upgrade once the file is cut and half rewritten.
    static void SetUpgradeHook(std::function<void()> hook);

private:
    // The four reservation fields of a header or record, at offset 8 of its bytes.
    struct LockFields {
        std::uint32_t ProcessID;
        std::uint32_t ThreadID;
        std::uint32_t ObjectID;
        std::uint32_t Counter;
    };

    HRESULT ReadHeader(std::vector<unsigned char>& header);
    HRESULT WriteHeader(const std::vector<unsigned char>& header);
    HRESULT ReadRecord(std::vector<unsigned char>& record);
    HRESULT WriteRecord(const std::vector<unsigned char>& record);
    HRESULT Seek(DWORD id);
    HRESULT RefreshSize();
    HRESULT LockWholeFile();
    void UnlockWholeFile();

    // Open's reading of the stored sizes, under the lock.
    HRESULT ReadLayout();
    // Puts back the content of an upgrade that did not finish.
    HRESULT RecoverUpgrade();
    // A fresh header when the file has none.
    HRESULT EnsureHeader();
    // Whether records of `stored` bytes are an older layout this engine converts to records of
    // `current` bytes.
    static bool IsOlderLayout(DWORD current, DWORD stored);
    // The conversion of the whole old content; false when it holds no header.
    bool ConvertContent(const std::vector<unsigned char>& old, std::vector<unsigned char>& out) const;
    // The stale-lock test on the fields of the bytes; true while the owner lives.
    bool IsLockOwnerAlive(std::vector<unsigned char>& bytes);
    static LockFields ReadLock(const std::vector<unsigned char>& bytes);
    // Takes or nests the reservation of the fields for (this process, object); false when another
    // owner holds it.
    static bool Reserve(std::vector<unsigned char>& bytes, DWORD object);
    // One level of the owner's reservation fewer.
    static void Release(std::vector<unsigned char>& bytes, DWORD object);
    static void WriteLock(std::vector<unsigned char>& bytes, const LockFields& f);
    // Reads the slot at the position and runs the stale-lock test, writing a cleaned slot back.
    HRESULT ReadSlotChecked(std::vector<unsigned char>& record);
    // Seek and ReadSlotChecked.
    HRESULT ReadSlotOf(DWORD id, std::vector<unsigned char>& record);
    // The same for the header.
    HRESULT ReadHeaderChecked(std::vector<unsigned char>& header);
    // Walks the whole slots from an offset; visit answers true to stop at a slot (S_OK), else S_FALSE.
    HRESULT ScanSlots(std::uint64_t from,
                      const std::function<bool(std::uint64_t, const unsigned char*)>& visit);
    // Records seek results of slots that were read.
    void Remember(DWORD id, std::uint64_t offset);

    plat::SharedFile m_file;
    std::filesystem::path m_path;
    DWORD m_headerSize = 24;
    DWORD m_recordSize = 0;
    DWORD m_storedHeaderSize = 0;
    DWORD m_storedRecordSize = 0;
    HRESULT m_closedBecause = E_FE_DATA_DAMAGED;
    std::int64_t m_fileSize = 0;
    bool m_locked = false;
    std::uint64_t m_position = 0;
    std::unordered_map<DWORD, std::uint64_t> m_slots;
};
