// Feeds outside bytes as a record file to the record layer: the first byte picks the fax or the job
// layout and the calls made; the rest is the file. Open, the conversion of older layouts, then the
// walk, reads, writes, reservations, creation, deletion and the size check.
#include "CRecords.h"

#include "faxcore/FaxRecords.h"
#include "qvrtest/fuzzhome.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <vector>

namespace {

std::filesystem::path g_file;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_file = qvrtest::fuzzHome("faxcore_records_fuzz", {"HOME", "XDG_DATA_HOME", "TMPDIR"}) / "Recs.bin";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    const DWORD recordSize = (mode & 1) ? FAX_RECORD_SIZE : JOB_RECORD_SIZE;
    std::error_code ec;
    std::filesystem::remove(CRecords::UpgradeCopyPath(g_file), ec);
    {
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    CRecords r;
    HRESULT hr = r.Open(g_file, RECORD_FILE_HEADER_SIZE, recordSize);
    if (hr == S_FE_EMPTY)
        r.WriteFreshHeader(100);
    else if (hr == S_FE_OLD_HEADER || hr == S_FE_OLD_RECORD)
        r.Upgrade();
    std::vector<unsigned char> record(recordSize, 0);
    DWORD id = 0;
    std::vector<DWORD> ids;
    for (hr = r.GetFirstID(&id); hr == S_OK && ids.size() < 64; hr = r.GetNextID(id, &id))
        ids.push_back(id);
    for (DWORD each : ids) {
        r.GetRecord(each, record.data(), recordSize);
        if (mode & 2) {
            r.LockRecord(each, 5);
            r.SetRecord(each, record.data(), recordSize);
            r.UnlockRecord(each, 5);
        }
        if (mode & 4)
            r.DeleteRecord(each);
    }
    r.GetRecord(0x12345678u, record.data(), recordSize);
    if (mode & 8) {
        r.LockHeader(6);
        r.CreateRecord(&id);
        r.UnlockHeader(6);
    }
    r.LockRecord(0xFFFFFFFFu, 7);
    r.CheckSize();
    return 0;
}
