// The record files: identifiers, slots, reads, reservations across objects and processes, the size
// check and the conversion of older layouts.
#include "CRecords.h"
#include "EngineGlobal.h"

#include "faxcore/TelvoLib.h"

#include "plat/folders.h"
#include "plat/process.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/child.h"
#include "qvrtest/fakeclock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& p, const Bytes& bytes)
{
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::uint32_t U32(const Bytes& b, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void PutU32(Bytes& b, std::size_t at, std::uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// A store of job records, or of fax records, prepared as the engine prepares it.
struct Store {
    fs::path path;
    CRecords records;
    explicit Store(const char* name = "JobRecs.bin", DWORD size = JOB_RECORD_SIZE)
        : path(plat::tempDir() / name)
    {
        const HRESULT hr = records.Open(path, RECORD_FILE_HEADER_SIZE, size);
        if (hr == S_FE_EMPTY)
            records.WriteFreshHeader(41);
    }
    DWORD Create()
    {
        DWORD id = 0;
        EXPECT_EQ(records.CreateRecord(&id), S_OK);
        return id;
    }
};

// A live engine object of this process for the span of a test.
struct LiveObject {
    DWORD id;
    explicit LiveObject(DWORD i) : id(i) { AddLiveEngine(id); }
    ~LiveObject() { RemoveLiveEngine(id); }
};

} // namespace

TEST(Records, NewStoreTakesItsLastIdFromTheUtcTime)
{
    qvrtest::ScopedFakeClock clock(55'930'000); // the fake wall clock then reads 13:45:30 UTC
    EXPECT_EQ(CRecords::InitialLastID(), 16530u);
    CRecords r;
    const fs::path p = plat::tempDir() / "FaxRecs.bin";
    ASSERT_EQ(r.Open(p, 24, FAX_RECORD_SIZE), S_FE_EMPTY);
    ASSERT_EQ(r.WriteFreshHeader(CRecords::InitialLastID()), S_OK);
    // A second fresh header never replaces a written one.
    ASSERT_EQ(r.WriteFreshHeader(7), S_OK);
    DWORD id = 0;
    ASSERT_EQ(r.CreateRecord(&id), S_OK);
    EXPECT_EQ(id, 16531u);
    const Bytes file = ReadFile(p);
    ASSERT_EQ(file.size(), 24u + FAX_RECORD_SIZE);
    EXPECT_EQ(U32(file, 0), 24u);
    EXPECT_EQ(U32(file, 4), 16531u);
    EXPECT_EQ(U32(file, 24), FAX_RECORD_SIZE);
    EXPECT_EQ(U32(file, 28), 16531u);
}

// A deleted slot takes the next record with the next identifier; walks skip deleted records.
TEST(Records, DeletedSlotIsReusedWithoutGrowth)
{
    Store s;
    const DWORD a = s.Create(), b = s.Create(), c = s.Create();
    EXPECT_EQ(a, 42u);
    ASSERT_EQ(s.records.DeleteRecord(b), S_OK);
    EXPECT_EQ(s.records.DeleteRecord(b), S_OK); // already deleted
    DWORD next = 0;
    ASSERT_EQ(s.records.GetNextID(a, &next), S_OK);
    EXPECT_EQ(next, c);
    const auto size = fs::file_size(s.path);
    const DWORD d = s.Create();
    EXPECT_EQ(d, c + 1);
    EXPECT_EQ(fs::file_size(s.path), size);
    const Bytes file = ReadFile(s.path);
    EXPECT_EQ(U32(file, 24 + JOB_RECORD_SIZE + 4), d);
    DWORD first = 0;
    ASSERT_EQ(s.records.GetFirstID(&first), S_OK);
    EXPECT_EQ(first, a);
    ASSERT_EQ(s.records.GetNextID(a, &next), S_OK);
    EXPECT_EQ(next, d);
    ASSERT_EQ(s.records.GetNextID(c, &next), S_FALSE);
    EXPECT_EQ(next, 0u);
    EXPECT_EQ(s.records.GetNextID(0, &next), E_FE_RECORD_NOT_FOUND);
}

// Reads by size and by identifier; an identifier that was never made is not found (not damage).
TEST(Records, ReadsBySizeAndIdentifier)
{
    Store s("FaxRecs.bin", FAX_RECORD_SIZE);
    const DWORD live = s.Create(), gone = s.Create();
    ASSERT_EQ(s.records.DeleteRecord(gone), S_OK);
    struct Case {
        DWORD id;
        DWORD size;
        HRESULT expected;
    } cases[] = {
        {live, 3616, S_OK},
        {live, FAX_RECORD_SIZE, S_OK},
        {live, 6000, E_FE_RECORD_INCOMPATIBLE},
        {gone, 3616, E_FE_RECORD_NOT_FOUND},
        {gone + 100, 3616, E_FE_RECORD_NOT_FOUND},
        {0, 3616, E_FE_RECORD_NOT_FOUND},
        {0xFFFFFFFFu, 3616, E_FE_RECORD_NOT_FOUND},
    };
    for (const Case& c : cases) {
        Bytes buffer(6000, 0xAB);
        EXPECT_EQ(s.records.GetRecord(c.id, buffer.data(), c.size), c.expected) << c.id << " " << c.size;
        if (c.expected == S_OK) {
            EXPECT_EQ(U32(buffer, 0), c.size);
            EXPECT_EQ(U32(buffer, 4), live);
            EXPECT_EQ(buffer[c.size], 0xAB); // nothing past the size asked for
        }
    }
    Bytes record(FAX_RECORD_SIZE, 0);
    EXPECT_EQ(s.records.SetRecord(gone + 100, record.data(), FAX_RECORD_SIZE), E_FE_RECORD_NOT_FOUND);
    EXPECT_EQ(s.records.SetRecord(live, record.data(), 20), E_FE_DATA_DAMAGED);
}

// SetRecord stores Flags and the bytes from 28 to its size, keeping the rest; a reservation of
// another object of this process does not stop it; reservations nest for their owner.
TEST(Records, WritesAndReservationsOfThisProcess)
{
    Store s;
    const DWORD id = s.Create();
    LiveObject mine(1001), other(1002);
    ASSERT_EQ(s.records.LockRecord(id, other.id), S_OK);
    EXPECT_EQ(s.records.LockRecord(id, mine.id), E_FE_RECORD_LOCKED);

    JobRecord job{};
    job.head.Flags = RECORD_HIGH_QUALITY;
    job.JobState = JS_SENDING;
    job.TotalPages = 3;
    std::memcpy(job.szRecipient, u"123\tAnn", 16);
    ASSERT_EQ(s.records.SetRecord(id, &job, 48), S_OK);
    EXPECT_EQ(job.head.ID, id);
    JobRecord back{};
    ASSERT_EQ(s.records.GetRecord(id, &back, JOB_RECORD_SIZE), S_OK);
    EXPECT_EQ(back.head.Flags, RECORD_HIGH_QUALITY);
    EXPECT_EQ(back.TotalPages, 3);
    EXPECT_EQ(back.szRecipient[0], 0); // beyond the 48 bytes given
    EXPECT_EQ(back.head.LockObjectID, other.id);
    ASSERT_EQ(s.records.SetRecord(id, &job, JOB_RECORD_SIZE), S_OK);

    ASSERT_EQ(s.records.UnlockRecord(id, other.id), S_OK);
    ASSERT_EQ(s.records.LockRecord(id, mine.id), S_OK);
    ASSERT_EQ(s.records.LockRecord(id, mine.id), S_OK);
    ASSERT_EQ(s.records.GetRecord(id, &back, JOB_RECORD_SIZE), S_OK);
    EXPECT_EQ(back.head.LockCounter, 2u);
    ASSERT_EQ(s.records.UnlockRecord(id, mine.id), S_OK);
    EXPECT_EQ(s.records.LockRecord(id, other.id), E_FE_RECORD_LOCKED);
    ASSERT_EQ(s.records.UnlockRecord(id, mine.id), S_OK);
    ASSERT_EQ(s.records.GetRecord(id, &back, JOB_RECORD_SIZE), S_OK);
    EXPECT_EQ(back.head.LockProcessID, 0u);

    // An object that is gone leaves a stale reservation, cleared by the next read.
    ASSERT_EQ(s.records.LockRecord(id, 1003), S_OK);
    ASSERT_EQ(s.records.GetRecord(id, &back, JOB_RECORD_SIZE), S_OK);
    EXPECT_EQ(back.head.LockProcessID, 0u);
    EXPECT_EQ(U32(ReadFile(s.path), 24 + 8), 0u);
    ASSERT_EQ(s.records.LockHeader(mine.id), S_OK);
    EXPECT_EQ(s.records.LockHeader(other.id), E_FE_HEADER_LOCKED);
    ASSERT_EQ(s.records.UnlockHeader(mine.id), S_OK);
}

// The child side: reserves the record and the header of the store named in its environment.
TEST(RecordsChild, DISABLED_Holder)
{
    ASSERT_EQ(qvrtest::childRole(), "holder");
    CRecords r;
    ASSERT_TRUE(SUCCEEDED(r.Open(std::getenv("QVR_STORE"), 24, JOB_RECORD_SIZE)));
    LiveObject object(7);
    ASSERT_EQ(r.LockRecord(static_cast<DWORD>(std::atol(std::getenv("QVR_RECORD"))), object.id), S_OK);
    ASSERT_EQ(r.LockHeader(object.id), S_OK);
    qvrtest::childSay("holding");
    ::sleep(30);
    _exit(0);
}

// A reservation of another living process refuses writes, deletions and creations; once that
// process is killed, the next read frees it and writes the record back.
TEST(Records, ReservationOfAnotherProcessUntilItDies)
{
    Store s;
    const DWORD id = s.Create();
    qvrtest::Child child;
    ASSERT_TRUE(child.startSelf(
        "RecordsChild.DISABLED_Holder",
        {{"QVR_CHILD_ROLE", "holder"}, {"QVR_STORE", s.path.string()}, {"QVR_RECORD", std::to_string(id)}}));
    ASSERT_TRUE(child.waitForOutput("holding", 10000)) << child.output();
    JobRecord job{};
    EXPECT_EQ(s.records.SetRecord(id, &job, JOB_RECORD_SIZE), E_FE_RECORD_LOCKED);
    EXPECT_EQ(s.records.LockRecord(id, 5), E_FE_RECORD_LOCKED);
    EXPECT_EQ(s.records.DeleteRecord(id), E_FE_HEADER_LOCKED);
    DWORD created = 0;
    EXPECT_EQ(s.records.CreateRecord(&created), E_FE_HEADER_LOCKED);
    EXPECT_EQ(U32(ReadFile(s.path), 24 + 8), static_cast<std::uint32_t>(child.pid()));

    child.kill();
    ASSERT_EQ(s.records.GetRecord(id, &job, JOB_RECORD_SIZE), S_OK);
    EXPECT_EQ(job.head.LockProcessID, 0u);
    const Bytes file = ReadFile(s.path);
    EXPECT_EQ(U32(file, 24 + 8), 0u); // the record written back
    EXPECT_EQ(U32(file, 24 + 20), 0u);
    EXPECT_EQ(U32(file, 8), static_cast<std::uint32_t>(child.pid())); // the header still, until read
    ASSERT_EQ(s.records.CreateRecord(&created), S_OK);
    EXPECT_EQ(U32(ReadFile(s.path), 8), 0u);
}

// A reservation left by a process that ended, whose id a running process that never opened the
// store has since been given, is stale: the next read clears it, and new records and reservations
// are taken.
TEST(Records, AReservationOfAnIdGivenToAnotherProcessIsStale)
{
    Store s;
    const DWORD id = s.Create();
    qvrtest::Child unrelated;
    ASSERT_TRUE(unrelated.start("/bin/sleep", {"30"}));
    ASSERT_TRUE(plat::processIsRunning(static_cast<DWORD>(unrelated.pid())));
    Bytes file = ReadFile(s.path);
    for (std::size_t at : {std::size_t{0}, std::size_t{24}}) { // the header, the record
        PutU32(file, at + 8, static_cast<std::uint32_t>(unrelated.pid()));
        PutU32(file, at + 16, 7);
        PutU32(file, at + 20, 1);
    }
    WriteFile(s.path, file);
    DWORD created = 0;
    EXPECT_EQ(s.records.CreateRecord(&created), S_OK);
    EXPECT_EQ(U32(ReadFile(s.path), 8), 0u);
    LiveObject mine(5);
    EXPECT_EQ(s.records.LockRecord(id, mine.id), S_OK);
    EXPECT_EQ(s.records.LockHeader(mine.id), S_OK);
    EXPECT_EQ(U32(ReadFile(s.path), 24 + 8), static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(s.records.UnlockHeader(mine.id), S_OK);
    EXPECT_EQ(s.records.UnlockRecord(id, mine.id), S_OK);
    EXPECT_EQ(s.records.CreateRecord(&created), S_OK);
    unrelated.kill();
}

// A file whose last record was torn keeps its whole records; only the torn end goes.
TEST(Records, TornEndIsCutAndWholeRecordsStay)
{
    Store s;
    const DWORD a = s.Create(), b = s.Create();
    Bytes file = ReadFile(s.path);
    file.resize(24 + 2 * JOB_RECORD_SIZE + 7, 0x55);
    WriteFile(s.path, file);
    plat::TraceCapture trace;
    EXPECT_EQ(s.records.LockRecord(0xFFFFFFFFu, 5), E_FE_RECORD_NOT_FOUND);
    EXPECT_TRUE(trace.contains("CRecords::CheckSize - WARNING file is damaged!"));
    EXPECT_EQ(fs::file_size(s.path), 24u + 2 * JOB_RECORD_SIZE);
    JobRecord job{};
    EXPECT_EQ(s.records.GetRecord(a, &job, JOB_RECORD_SIZE), S_OK);
    EXPECT_EQ(s.records.GetRecord(b, &job, JOB_RECORD_SIZE), S_OK);
    // A file cut inside its header holds no record: it gets a fresh header.
    file.resize(10);
    WriteFile(s.path, file);
    EXPECT_EQ(s.records.CheckSize(), S_OK);
    EXPECT_EQ(fs::file_size(s.path), 24u);
    EXPECT_EQ(s.records.GetRecord(a, &job, JOB_RECORD_SIZE), E_FE_RECORD_NOT_FOUND);
}

namespace {

// ANSI text into an old record's bytes.
void PutText(Bytes& b, std::size_t at, const char* text)
{
    std::memcpy(b.data() + at, text, std::strlen(text));
}

// UTF-16 text into a record's bytes.
void PutUnits(Bytes& b, std::size_t at, const char16_t* text)
{
    std::memcpy(b.data() + at, text, std::char_traits<char16_t>::length(text) * 2);
}

std::u16string Units(const char16_t* field, std::size_t n)
{
    std::u16string s(field, n);
    return s.substr(0, s.find(u'\0'));
}

// An old file: a 24-byte header (LastID 900) and two records of `size` bytes filled by `fill`.
Bytes OldFile(std::uint32_t size, const std::function<void(Bytes&, std::uint32_t)>& fill)
{
    Bytes file(24, 0);
    PutU32(file, 0, 24);
    PutU32(file, 4, 900);
    for (std::uint32_t id : {899u, 900u}) {
        Bytes rec(size, 0);
        PutU32(rec, 0, size);
        PutU32(rec, 4, id);
        PutU32(rec, 24, id == 900 ? RECORD_DELETED : 0);
        fill(rec, id);
        file.insert(file.end(), rec.begin(), rec.end());
    }
    return file;
}

struct UpgradeCase {
    const char* name;
    DWORD current;
    std::uint32_t stored;
    std::function<void(Bytes&, std::uint32_t)> fill;
    std::function<void(const Bytes&)> check; // the first converted record
};

} // namespace

// Each older layout becomes the current one: sizes, texts widened, times and marks as the table says.
TEST(Records, OlderLayoutsAreConverted)
{
    const UpgradeCase cases[] = {
        {"fax 1824", FAX_RECORD_SIZE, 1824,
         [](Bytes& r, std::uint32_t) {
             PutU32(r, 28, 5);
             PutText(r, 32, "Ann");
             PutText(r, 36, "Bob");
             PutText(r, 544, "To \xC3\xA9");
             PutText(r, 800, "From");
             PutText(r, 1056, "Subject");
             PutText(r, 1568, "/data/000000899");
         },
         [](const Bytes& b) {
             const auto* f = reinterpret_cast<const FaxRecord*>(b.data());
             EXPECT_EQ(f->State, 5);
             EXPECT_EQ(Units(f->Receptionists, 512), u"Ann");
             EXPECT_EQ(Units(f->Receptionists + 4, 508), u"Bob");
             EXPECT_EQ(Units(f->Cover.szTo, 256), u"To \u00E9");
             EXPECT_EQ(Units(f->Cover.szFrom, 128), u"From");
             EXPECT_EQ(Units(f->Cover.szSubject, 64), u"Subject");
             EXPECT_EQ(Units(f->ImageFile, 256), u"/data/000000899");
             EXPECT_EQ(f->Cover.size, 0u);
         }},
        {"fax 3616", FAX_RECORD_SIZE, 3616, [](Bytes& r, std::uint32_t) { PutUnits(r, 3108, u"/img"); },
         [](const Bytes& b) {
             const auto* f = reinterpret_cast<const FaxRecord*>(b.data());
             EXPECT_EQ(Units(f->ImageFile, 256), u"/img");
             EXPECT_EQ(f->szDocument[0], 0);
         }},
        {"fax 5184", FAX_RECORD_SIZE, 5184, [](Bytes& r, std::uint32_t) { PutU32(r, 3620, 0x0100007F); },
         [](const Bytes& b) {
             const auto* f = reinterpret_cast<const FaxRecord*>(b.data());
             EXPECT_EQ(f->HostAddress, 0x0100007Fu);
             EXPECT_EQ(f->szDocument[0], 0xFFFE);
             EXPECT_EQ(f->szDocument[1], 0);
         }},
        {"job 608", JOB_RECORD_SIZE, 608,
         [](Bytes& r, std::uint32_t) {
             PutU32(r, 28, JS_SENT);
             PutU32(r, 32, 77);
             PutText(r, 48, "+49 30 1234\tAnn");
             for (int i = 0; i < 24; ++i)
                 r[560 + 2 * i] = static_cast<unsigned char>(i + 1);
         },
         [](const Bytes& b) {
             const auto* j = reinterpret_cast<const JobRecord*>(b.data());
             EXPECT_EQ(j->JobState, JS_SENT);
             EXPECT_EQ(j->RefFaxID, 77u);
             EXPECT_EQ(Units(j->szRecipient, 512), u"+49 30 1234\tAnn");
             EXPECT_EQ(j->TimeDevStart.year, 1);
             EXPECT_EQ(j->TimeDevElapsed.year, 7);
             EXPECT_EQ(j->TimeReserved.year, 13);
             EXPECT_EQ(j->TimePCStart.second, 24);
             EXPECT_EQ(j->DeviceAddress[0], 0);
         }},
        {"job 1120", JOB_RECORD_SIZE, 1120, [](Bytes& r, std::uint32_t) { PutU32(r, 32, 78); },
         [](const Bytes& b) {
             const auto* j = reinterpret_cast<const JobRecord*>(b.data());
             EXPECT_EQ(j->RefFaxID, 78u);
             for (unsigned char c : j->DeviceAddress)
                 EXPECT_EQ(c, 0xFF);
             EXPECT_EQ(j->szDeviceModel[0], 0);
         }},
    };
    for (const UpgradeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = plat::tempDir() / c.name;
        WriteFile(p, OldFile(c.stored, c.fill));
        CRecords r;
        ASSERT_EQ(r.Open(p, 24, c.current), S_FE_OLD_RECORD);
        ASSERT_EQ(r.Upgrade(), S_OK);
        const Bytes file = ReadFile(p);
        ASSERT_EQ(file.size(), 24u + 2 * c.current);
        EXPECT_EQ(U32(file, 4), 900u);
        EXPECT_EQ(U32(file, 24), c.current);
        EXPECT_EQ(U32(file, 24 + c.current), c.current);
        EXPECT_EQ(U32(file, 24 + c.current + 24), RECORD_DELETED);
        c.check(Bytes(file.begin() + 24, file.begin() + 24 + c.current));
        EXPECT_FALSE(fs::exists(CRecords::UpgradeCopyPath(p)));
        EXPECT_EQ(ReadFile(CRecords::OriginalCopyPath(p)), OldFile(c.stored, c.fill)) << "the original is kept";
        Bytes back(c.current);
        EXPECT_EQ(r.GetRecord(899, back.data(), c.current), S_OK);
        CRecords again;
        EXPECT_EQ(again.Open(p, 24, c.current), S_OK);
    }
}

// A file of a newer layout is closed and left as it is: every operation says why.
TEST(Records, NewerLayoutIsClosed)
{
    struct Case {
        std::uint32_t header;
        std::uint32_t record;
        HRESULT expected;
    } cases[] = {{28, JOB_RECORD_SIZE, E_FE_INVALID_HEADER}, {24, 2000, E_FE_RECORD_INCOMPATIBLE}};
    for (const Case& c : cases) {
        const fs::path p = plat::tempDir() / ("newer" + std::to_string(c.header));
        Bytes file(c.header + c.record, 0);
        PutU32(file, 0, c.header);
        PutU32(file, c.header, c.record);
        PutU32(file, c.header + 4, 5);
        WriteFile(p, file);
        CRecords r;
        EXPECT_EQ(r.Open(p, 24, JOB_RECORD_SIZE), c.expected);
        EXPECT_FALSE(r.IsOpen());
        DWORD id = 0;
        Bytes buffer(JOB_RECORD_SIZE);
        EXPECT_EQ(r.CreateRecord(&id), c.expected);
        EXPECT_EQ(r.GetRecord(5, buffer.data(), JOB_RECORD_SIZE), c.expected);
        EXPECT_EQ(r.LockHeader(3), c.expected);
        EXPECT_EQ(r.Upgrade(), E_FAIL);
        EXPECT_EQ(ReadFile(p), file);
    }
}

// An older file cut inside its own header is damaged: nothing is converted and the file stays.
TEST(Records, OldFileShorterThanItsHeaderIsDamagedAndKept)
{
    const fs::path p = plat::tempDir() / "cutheader";
    Bytes file(8, 0);
    PutU32(file, 0, 16);
    WriteFile(p, file);
    CRecords r;
    ASSERT_EQ(r.Open(p, 24, JOB_RECORD_SIZE), E_FE_DATA_DAMAGED);
    EXPECT_EQ(r.Upgrade(), E_FAIL);
    EXPECT_FALSE(r.IsOpen());
    EXPECT_EQ(ReadFile(p), file);
    EXPECT_FALSE(fs::exists(CRecords::UpgradeCopyPath(p)));
}

// A file is converted only when it is exactly an older header and whole records of the size its
// first record states. One of the current layout whose first record states less is read as it is;
// one that fits neither is damaged and kept. Nothing is converted or copied for either.
TEST(Records, AFirstRecordThatMisstatesItsSizeConvertsNothing)
{
    // A fax record of the current layout whose size field says 2000.
    Bytes current(24 + FAX_RECORD_SIZE, 0);
    PutU32(current, 0, 24);
    PutU32(current, 4, 7);
    PutU32(current, 24, 2000);
    PutU32(current, 28, 7);
    PutU32(current, 24 + 28, 5);
    Bytes torn = current;
    torn.resize(torn.size() + 100, 0x55);
    Bytes oldHeader = OldFile(1824, [](Bytes&, std::uint32_t) {});
    PutU32(oldHeader, 0, 16);
    struct Case {
        const char* what;
        Bytes file;
        HRESULT opened;
    } cases[] = {
        {"a current file, its first record saying 2000", current, S_OK},
        {"neither layout's size", torn, E_FE_DATA_DAMAGED},
        {"an older header not followed by whole records", oldHeader, E_FE_DATA_DAMAGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path p = plat::tempDir() / "FaxRecs.bin";
        WriteFile(p, c.file);
        CRecords r;
        EXPECT_EQ(r.Open(p, 24, FAX_RECORD_SIZE), c.opened);
        if (c.opened == S_OK) {
            FaxRecord fax{};
            EXPECT_EQ(r.GetRecord(7, &fax, FAX_RECORD_SIZE), S_FE_OLD_RECORD);
            EXPECT_EQ(fax.State, 5);
            DWORD id = 0;
            EXPECT_EQ(r.CreateRecord(&id), S_OK); // the store still takes new faxes
            EXPECT_EQ(id, 8u);
            EXPECT_EQ(fs::file_size(p), 24u + 2 * FAX_RECORD_SIZE);
        } else {
            EXPECT_EQ(r.Upgrade(), E_FAIL);
            EXPECT_EQ(ReadFile(p), c.file);
        }
        EXPECT_FALSE(fs::exists(CRecords::UpgradeCopyPath(p)));
        EXPECT_FALSE(fs::exists(CRecords::OriginalCopyPath(p)));
        fs::remove(p);
    }
}

// Only the sizes an earlier version wrote are converted. A first record whose size field divides the
// file into whole records of another size (2852 or 713 in a file of one 5704-byte record) is a
// damaged field: the store is read as it is, its fax still opens, a new one goes beside it and
// nothing is rewritten or copied. Files of the older sizes 1824 and 5184 are converted.
TEST(Records, OnlyTheOlderLayoutsAreConverted)
{
    struct Case {
        std::uint32_t stated;
        bool older;
    } cases[] = {{2852, false}, {713, false}, {1824, true}, {5184, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stated);
        const fs::path p = plat::tempDir() / "FaxRecs.bin";
        Bytes file = OldFile(c.stated, [](Bytes&, std::uint32_t) {});
        if (!c.older) {
            file.assign(24 + FAX_RECORD_SIZE, 0);
            PutU32(file, 0, 24);
            PutU32(file, 4, 7);
            PutU32(file, 24, c.stated);
            PutU32(file, 28, 7);
            PutU32(file, 24 + 28, 5);
            PutUnits(file, 24 + offsetof(FaxRecord, ImageFile), u"/data/000000007");
        }
        WriteFile(p, file);
        plat::TraceCapture trace;
        CRecords r;
        if (c.older) {
            ASSERT_EQ(r.Open(p, 24, FAX_RECORD_SIZE), S_FE_OLD_RECORD);
            ASSERT_EQ(r.Upgrade(), S_OK);
            EXPECT_EQ(fs::file_size(p), 24u + 2 * FAX_RECORD_SIZE);
            EXPECT_EQ(ReadFile(CRecords::OriginalCopyPath(p)), file);
        } else {
            ASSERT_EQ(r.Open(p, 24, FAX_RECORD_SIZE), S_OK);
            EXPECT_TRUE(trace.contains("which is no layout of this store; it is read in the current layout"));
            EXPECT_EQ(r.Upgrade(), S_OK);
            EXPECT_EQ(ReadFile(p), file);
            FaxRecord fax{};
            EXPECT_TRUE(SUCCEEDED(r.GetRecord(7, &fax, FAX_RECORD_SIZE)));
            EXPECT_EQ(fax.State, 5);
            EXPECT_EQ(Units(fax.ImageFile, 256), u"/data/000000007");
            DWORD id = 0;
            ASSERT_EQ(r.CreateRecord(&id), S_OK);
            EXPECT_EQ(id, 8u);
            const Bytes after = ReadFile(p);
            ASSERT_EQ(after.size(), 24u + 2 * FAX_RECORD_SIZE);
            EXPECT_TRUE(std::equal(file.begin() + 24, file.end(), after.begin() + 24)) << "the first fax stays";
            EXPECT_FALSE(fs::exists(CRecords::OriginalCopyPath(p)));
        }
        EXPECT_FALSE(fs::exists(CRecords::UpgradeCopyPath(p)));
        fs::remove(p);
        fs::remove(CRecords::OriginalCopyPath(p));
    }
}

// A store of many records whose first record's size field lies with an older size the file's size
// divides by (228 faxes read as 713 records of 1824 bytes, say) is damaged: it is refused untouched
// and the trace tells why. One older record in a file of that size that states another size makes
// it damaged too; a file of many older records that all state it is converted whole.
TEST(Records, AFirstRecordLyingWithAnOlderSizeConvertsNothing)
{
    struct Case {
        const char* what;
        DWORD current;
        std::uint32_t lying;
    } cases[] = {{"fax 1824", FAX_RECORD_SIZE, 1824}, {"fax 3616", FAX_RECORD_SIZE, 3616},
                 {"fax 5184", FAX_RECORD_SIZE, 5184}, {"job 608", JOB_RECORD_SIZE, 608},
                 {"job 1120", JOB_RECORD_SIZE, 1120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t count = c.lying / std::gcd(c.current, c.lying);
        Bytes file(24, 0);
        PutU32(file, 0, 24);
        PutU32(file, 4, count);
        for (std::uint32_t id = 1; id <= count; ++id) {
            Bytes rec(c.current, 0);
            PutU32(rec, 0, c.current);
            PutU32(rec, 4, id);
            file.insert(file.end(), rec.begin(), rec.end());
        }
        PutU32(file, 24, c.lying);
        ASSERT_EQ((file.size() - 24) % c.lying, 0u);
        const fs::path p = plat::tempDir() / "lying.bin";
        WriteFile(p, file);
        plat::TraceCapture trace;
        CRecords r;
        EXPECT_EQ(r.Open(p, 24, c.current), E_FE_DATA_DAMAGED);
        EXPECT_TRUE(trace.contains("is damaged: its first record states the older size"));
        DWORD id = 0;
        EXPECT_EQ(r.CreateRecord(&id), E_FE_DATA_DAMAGED) << "no fax is added to a store that cannot be read";
        EXPECT_EQ(r.Upgrade(), E_FAIL);
        EXPECT_EQ(ReadFile(p), file) << "left untouched";
        EXPECT_FALSE(fs::exists(CRecords::UpgradeCopyPath(p)));
        EXPECT_FALSE(fs::exists(CRecords::OriginalCopyPath(p)));
        fs::remove(p);
    }

    // Forty older records: one in the middle stating another size leaves the file as it is; all
    // stating it, every one is converted.
    Bytes old(24, 0);
    PutU32(old, 0, 24);
    PutU32(old, 4, 40);
    for (std::uint32_t id = 1; id <= 40; ++id) {
        Bytes rec(1120, 0);
        PutU32(rec, 0, 1120);
        PutU32(rec, 4, id);
        PutU32(rec, 32, 100 + id);
        old.insert(old.end(), rec.begin(), rec.end());
    }
    const fs::path p = plat::tempDir() / "JobRecs.bin";
    Bytes mixed = old;
    PutU32(mixed, 24 + 20 * 1120, JOB_RECORD_SIZE);
    WriteFile(p, mixed);
    {
        CRecords r;
        EXPECT_EQ(r.Open(p, 24, JOB_RECORD_SIZE), E_FE_DATA_DAMAGED);
        EXPECT_EQ(ReadFile(p), mixed);
    }
    WriteFile(p, old);
    CRecords r;
    ASSERT_EQ(r.Open(p, 24, JOB_RECORD_SIZE), S_FE_OLD_RECORD);
    ASSERT_EQ(r.Upgrade(), S_OK);
    EXPECT_EQ(fs::file_size(p), 24u + 40u * JOB_RECORD_SIZE);
    for (std::uint32_t id = 1; id <= 40; ++id) {
        JobRecord job{};
        ASSERT_TRUE(SUCCEEDED(r.GetRecord(id, &job, JOB_RECORD_SIZE))) << id;
        EXPECT_EQ(job.RefFaxID, 100 + id);
    }
}

// The child side: converts the store named in its environment and dies half-way through writing.
TEST(RecordsChild, DISABLED_DiesInUpgrade)
{
    ASSERT_EQ(qvrtest::childRole(), "upgrader");
    CRecords r;
    ASSERT_EQ(r.Open(std::getenv("QVR_STORE"), 24, JOB_RECORD_SIZE), S_FE_OLD_RECORD);
    CRecords::SetUpgradeHook([] { _exit(9); });
    r.Upgrade();
    _exit(0);
}

// A conversion killed after the file was cut is redone from the copy by the next open.
TEST(Records, UpgradeKilledMidwayLosesNothing)
{
    const fs::path p = plat::tempDir() / "JobRecs.bin";
    const Bytes old = OldFile(608, [](Bytes& r, std::uint32_t id) { PutU32(r, 32, id + 1); });
    WriteFile(p, old);
    const qvrtest::ChildResult r = qvrtest::runSelf(
        "RecordsChild.DISABLED_DiesInUpgrade", {{"QVR_CHILD_ROLE", "upgrader"}, {"QVR_STORE", p.string()}});
    ASSERT_EQ(r.exitCode, 9) << r.describe();
    EXPECT_TRUE(fs::exists(CRecords::UpgradeCopyPath(p)));
    EXPECT_LT(fs::file_size(p), 24u + 2 * JOB_RECORD_SIZE); // half written

    CRecords store;
    ASSERT_EQ(store.Open(p, 24, JOB_RECORD_SIZE), S_FE_OLD_RECORD);
    EXPECT_EQ(ReadFile(p), old);
    ASSERT_EQ(store.Upgrade(), S_OK);
    JobRecord job{};
    ASSERT_EQ(store.GetRecord(899, &job, JOB_RECORD_SIZE), S_OK);
    EXPECT_EQ(job.RefFaxID, 900u);
    EXPECT_EQ(store.GetRecord(900, &job, JOB_RECORD_SIZE), E_FE_RECORD_NOT_FOUND); // deleted, as it was
    EXPECT_FALSE(fs::exists(CRecords::UpgradeCopyPath(p)));
}
