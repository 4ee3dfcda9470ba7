// The engine object's storage: the data folder, image names, reservations with their time-outs
// against another process, deletions across both files and the shared selection table.
#include "CFaxCore.h"
#include "EngineSupport.h"

#include "plat/folders.h"
#include "plat/path.h"
#include "plat/process.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/child.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

LONG_PTR Ptr(void* p)
{
    return reinterpret_cast<LONG_PTR>(p);
}

ComPtr<CFaxCore> NewEngine()
{
    return plat::com::makeObject<CFaxCore>();
}

fs::path DataFolder()
{
    return plat::userDataDir() / "CALDER" / "PC Fax" / "FaxData";
}

std::wstring ImageOf(CFaxCore& core, DWORD fax)
{
    FaxRecord record{};
    EXPECT_EQ(core.GetFaxRecord(fax, Ptr(&record), FAX_RECORD_SIZE), S_OK);
    return plat::fromUtf16(record.ImageFile);
}

// A job record of the fax.
DWORD AddJob(CFaxCore& core, DWORD fax)
{
    DWORD job = 0;
    EXPECT_EQ(core.CreateEmptyJobRecord(&job), S_OK);
    JobRecord record{};
    EXPECT_EQ(core.GetJobRecord(job, Ptr(&record), JOB_RECORD_SIZE), S_OK);
    record.RefFaxID = fax;
    EXPECT_EQ(core.SetJobRecord(job, Ptr(&record), JOB_RECORD_SIZE), S_OK);
    return job;
}

// A fax with its image file on disk.
DWORD AddFax(CFaxCore& core)
{
    DWORD fax = 0;
    EXPECT_EQ(core.CreateEmptyFaxRecord(&fax), S_OK);
    std::ofstream(plat::toPath(ImageOf(core, fax))) << "pages";
    return fax;
}

} // namespace

// The data folder is made 0700 level by level; a new fax names its image file after its id.
TEST(FaxStorage, DataFolderAndImageNames)
{
    auto core = NewEngine();
    EXPECT_TRUE(fs::is_directory(DataFolder()));
    EXPECT_EQ(fs::status(DataFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(core->DataFolder(), DataFolder());
    // A store whose LastID is 41 hands out 42.
    std::fstream header(DataFolder() / "FaxRecs.bin", std::ios::in | std::ios::out | std::ios::binary);
    const std::uint32_t lastId = 41;
    header.seekp(4);
    header.write(reinterpret_cast<const char*>(&lastId), 4);
    header.close();
    DWORD fax = 0;
    ASSERT_EQ(core->CreateEmptyFaxRecord(&fax), S_OK);
    EXPECT_EQ(fax, 42u);
    EXPECT_EQ(ImageOf(*core, fax), plat::toWide(DataFolder() / "000000042"));
    EXPECT_FALSE(fs::exists(DataFolder() / "000000042")); // named, not made
    DWORD first = 0;
    ASSERT_EQ(core->GetFirstFaxID(&first), S_OK);
    EXPECT_EQ(first, 42u);
    DWORD job = 0;
    ASSERT_EQ(core->CreateEmptyJobRecord(&job), S_OK);
    EXPECT_TRUE(fs::exists(DataFolder() / "JobRecs.bin"));
}

// Engine objects made in the same millisecond still have identities of their own.
TEST(FaxStorage, EveryEngineObjectHasItsOwnIdentity)
{
    auto a = NewEngine(), b = NewEngine(), c = NewEngine();
    EXPECT_NE(a->LockObjectID(), b->LockObjectID());
    EXPECT_NE(b->LockObjectID(), c->LockObjectID());
    DWORD fax = 0;
    ASSERT_EQ(a->CreateEmptyFaxRecord(&fax), S_OK);
    ASSERT_EQ(a->LockFaxStorage(fax, 0), S_OK);
    EXPECT_EQ(b->LockFaxStorage(fax, 0), E_FE_RECORD_LOCKED);
    ASSERT_EQ(a->UnlockFaxStorage(fax), S_OK);
}

// Reservations nest; UnlockFaxStorage(0) counts down whatever it finds; the job methods warn when the
// job file is not reserved; 0xFFFFFFFF runs the size check.
TEST(FaxStorage, ReservationsCountersAndWarnings)
{
    auto core = NewEngine();
    DWORD job = 0;
    plat::TraceCapture trace;
    ASSERT_EQ(core->CreateEmptyJobRecord(&job), S_OK);
    EXPECT_TRUE(trace.contains("CFaxCore::CreateEmptyJobRecord: Storage must be locked before call."));
    DWORD first = 0;
    ASSERT_EQ(core->GetFirstJobID(&first), S_OK);
    EXPECT_EQ(first, job);
    EXPECT_TRUE(trace.contains("CFaxCore::GetFirstJobID: Storage must be locked before call."));
    trace.clear();
    ASSERT_EQ(core->LockJobStorage(0, 1000), S_OK);
    ASSERT_EQ(core->GetFirstJobID(&first), S_OK);
    EXPECT_FALSE(trace.contains("must be locked"));
    ASSERT_EQ(core->UnlockJobStorage(0), S_OK);

    ASSERT_EQ(core->LockJobStorage(job, 1000), S_OK);
    ASSERT_EQ(core->LockJobStorage(job, 1000), S_OK);
    ASSERT_EQ(core->UnlockJobStorage(job), S_OK);
    auto other = NewEngine();
    EXPECT_EQ(other->LockJobStorage(job, 0), E_FE_RECORD_LOCKED);
    ASSERT_EQ(core->UnlockJobStorage(job), S_OK);
    EXPECT_EQ(other->LockJobStorage(job, 0), S_OK);

    EXPECT_EQ(core->UnlockFaxStorage(0), S_OK); // never locked: the counter still goes down
    EXPECT_EQ(core->LockFaxStorage(0xFFFFFFFFu, 0), E_FE_RECORD_NOT_FOUND);
    EXPECT_EQ(core->LockStorage(0, 0), S_OK);
    EXPECT_EQ(other->LockFaxStorage(0, 0), E_FE_HEADER_LOCKED);
    EXPECT_EQ(core->UnlockStorage(0), S_OK);
}

// The child side: holds the fax file's header reservation (or the job QVR_JOB's); lets it go when the
// parent makes the file "release", or never.
TEST(FaxStorageChild, DISABLED_HeaderHolder)
{
    ASSERT_EQ(qvrtest::childRole(), "holder");
    auto core = NewEngine();
    const char* job = std::getenv("QVR_JOB");
    const DWORD jobId = job ? static_cast<DWORD>(std::atol(job)) : 0;
    ASSERT_EQ(job ? core->LockJobStorage(jobId, plat::kInfinite) : core->LockFaxStorage(0, plat::kInfinite),
              S_OK);
    qvrtest::childSay("holding");
    const fs::path release = plat::tempDir() / "release";
    for (int i = 0; i < 3000 && !fs::exists(release); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(job ? core->UnlockJobStorage(jobId) : core->UnlockFaxStorage(0), S_OK);
    qvrtest::childSay("released");
    ::sleep(30);
    _exit(0);
}

// With another process holding the header: at once with time-out 0, after the time-out with one,
// and without one when the holder lets go or dies.
TEST(FaxStorage, HeaderHeldByAnotherProcess)
{
    auto core = NewEngine();
    for (bool dies : {false, true}) {
        SCOPED_TRACE(dies ? "dies" : "lets go");
        fs::remove(plat::tempDir() / "release");
        qvrtest::Child child;
        ASSERT_TRUE(child.startSelf("FaxStorageChild.DISABLED_HeaderHolder", {{"QVR_CHILD_ROLE", "holder"}}));
        ASSERT_TRUE(child.waitForOutput("holding", 10000)) << child.output();

        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(core->LockFaxStorage(0, 0), E_FE_HEADER_LOCKED);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
        start = std::chrono::steady_clock::now();
        EXPECT_EQ(core->LockFaxStorage(0, 200), E_FE_HEADER_LOCKED);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(200));
        EXPECT_LT(waited, std::chrono::milliseconds(1500));

        std::thread ender([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (dies)
                child.kill();
            else
                std::ofstream(plat::tempDir() / "release") << "1";
        });
        EXPECT_EQ(core->LockFaxStorage(0, plat::kInfinite), S_OK);
        ender.join();
        EXPECT_EQ(core->UnlockFaxStorage(0), S_OK);
        if (!dies) {
            EXPECT_TRUE(child.waitForOutput("released", 10000));
        }
        child.kill();
    }
}

// A fax goes with its two job records and its image file; the last job's deletion takes an unselected
// fax and its image with it, while a selected one stays.
TEST(FaxStorage, DeletionsAcrossBothFiles)
{
    auto core = NewEngine();
    const DWORD fax = AddFax(*core);
    const DWORD j1 = AddJob(*core, fax), j2 = AddJob(*core, fax);
    const DWORD keep = AddJob(*core, fax + 1000);
    const fs::path image = plat::toPath(ImageOf(*core, fax));
    ASSERT_EQ(core->DeleteFaxRecord(fax), S_OK);
    FaxRecord record{};
    JobRecord job{};
    EXPECT_EQ(core->GetFaxRecord(fax, Ptr(&record), FAX_RECORD_SIZE), E_FE_RECORD_NOT_FOUND);
    EXPECT_EQ(core->GetJobRecord(j1, Ptr(&job), JOB_RECORD_SIZE), E_FE_RECORD_NOT_FOUND);
    EXPECT_EQ(core->GetJobRecord(j2, Ptr(&job), JOB_RECORD_SIZE), E_FE_RECORD_NOT_FOUND);
    EXPECT_EQ(core->GetJobRecord(keep, Ptr(&job), JOB_RECORD_SIZE), S_OK);
    EXPECT_FALSE(fs::exists(image));

    const DWORD f2 = AddFax(*core);
    const fs::path image2 = plat::toPath(ImageOf(*core, f2));
    const DWORD a = AddJob(*core, f2), b = AddJob(*core, f2);
    ASSERT_EQ(core->DeleteJobRecord(a), S_OK);
    EXPECT_EQ(core->GetFaxRecord(f2, Ptr(&record), FAX_RECORD_SIZE), S_OK);
    ASSERT_EQ(core->DeleteJobRecord(b), S_OK);
    EXPECT_EQ(core->GetFaxRecord(f2, Ptr(&record), FAX_RECORD_SIZE), E_FE_RECORD_NOT_FOUND);
    EXPECT_FALSE(fs::exists(image2));

    const DWORD f3 = AddFax(*core);
    const DWORD c = AddJob(*core, f3);
    ASSERT_TRUE(core->AcquireFaxSelection(f3));
    ASSERT_EQ(core->DeleteJobRecord(c), S_OK);
    EXPECT_EQ(core->GetFaxRecord(f3, Ptr(&record), FAX_RECORD_SIZE), S_OK);
    EXPECT_EQ(core->DeleteFaxRecord(f3), E_FE_RECORD_PROTECTED);
    core->ReleaseFaxSelection(f3);
    EXPECT_EQ(core->DeleteFaxRecord(f3), S_OK);
    EXPECT_EQ(core->DeleteJobRecord(c), S_OK); // already deleted
    EXPECT_EQ(core->DeleteFaxRecord(0), E_FE_RECORD_NOT_FOUND);
}

// Deleting a fax waits for a job reservation of another process without holding the storage mutex,
// which that process needs to let the reservation go.
TEST(FaxStorage, DeletionWaitsForAJobReservationItsHolderCanRelease)
{
    auto core = NewEngine();
    const DWORD fax = AddFax(*core);
    const DWORD job = AddJob(*core, fax);
    qvrtest::Child child;
    ASSERT_TRUE(child.startSelf("FaxStorageChild.DISABLED_HeaderHolder",
                                {{"QVR_CHILD_ROLE", "holder"}, {"QVR_JOB", std::to_string(job)}}));
    ASSERT_TRUE(child.waitForOutput("holding", 10000)) << child.output();
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        std::ofstream(plat::tempDir() / "release") << "1";
    });
    EXPECT_EQ(core->DeleteFaxRecord(fax), S_OK);
    release.join();
    EXPECT_TRUE(child.waitForOutput("released", 10000)) << child.output();
    JobRecord record{};
    EXPECT_EQ(core->GetJobRecord(job, Ptr(&record), JOB_RECORD_SIZE), E_FE_RECORD_NOT_FOUND);
    child.kill();
}

// An image file named outside the data folder is never deleted with its record.
TEST(FaxStorage, ImageOutsideTheDataFolderStays)
{
    auto core = NewEngine();
    const DWORD fax = AddFax(*core);
    const fs::path outside = plat::tempDir() / "precious.txt";
    std::ofstream(outside) << "keep";
    FaxRecord record{};
    ASSERT_EQ(core->GetFaxRecord(fax, Ptr(&record), FAX_RECORD_SIZE), S_OK);
    const std::u16string text = plat::toUtf16(plat::toWide(DataFolder() / ".." / ".." / "precious.txt"));
    std::memset(record.ImageFile, 0, sizeof record.ImageFile);
    std::memcpy(record.ImageFile, text.c_str(), text.size() * 2);
    ASSERT_EQ(core->SetFaxRecord(fax, Ptr(&record), FAX_RECORD_SIZE), S_OK);
    ASSERT_EQ(core->DeleteFaxRecord(fax), S_OK);
    EXPECT_TRUE(fs::exists(outside));
}

// The child side: selects the fax named in its environment, then waits to be killed.
TEST(FaxStorageChild, DISABLED_Selector)
{
    ASSERT_EQ(qvrtest::childRole(), "selector");
    auto core = NewEngine();
    ASSERT_EQ(core->SelectFax(static_cast<ULONG>(std::atol(std::getenv("QVR_FAX")))), S_OK);
    qvrtest::childSay("selected");
    ::sleep(30);
    _exit(0);
}

// A fax another process selected is protected while that process lives, and free once it ended.
TEST(FaxStorage, SelectionOfAnEndedProcessIsCleared)
{
    auto core = NewEngine();
    const DWORD fax = AddFax(*core);
    qvrtest::Child child;
    ASSERT_TRUE(child.startSelf("FaxStorageChild.DISABLED_Selector",
                                {{"QVR_CHILD_ROLE", "selector"}, {"QVR_FAX", std::to_string(fax)}}));
    ASSERT_TRUE(child.waitForOutput("selected", 10000)) << child.output();
    EXPECT_TRUE(core->IsFaxSelected(fax));
    EXPECT_FALSE(core->AcquireFaxSelection(fax));
    EXPECT_EQ(core->DeleteFaxRecord(fax), E_FE_RECORD_PROTECTED);
    child.kill();
    EXPECT_FALSE(core->IsFaxSelected(fax));
    EXPECT_EQ(core->DeleteFaxRecord(fax), S_OK);
}

// The selection table never fills with faxes nobody holds any more: 85 entries, and those of ended
// objects come back.
TEST(FaxStorage, SelectionTableHoldsEightyFiveAndFrees)
{
    auto core = NewEngine();
    for (DWORD fax = 1; fax <= 85; ++fax)
        ASSERT_TRUE(core->AcquireFaxSelection(fax)) << fax;
    EXPECT_FALSE(core->AcquireFaxSelection(86));
    ASSERT_TRUE(core->AcquireFaxSelection(5)); // twice
    core->ReleaseFaxSelection(5);
    EXPECT_TRUE(core->IsFaxSelected(5));
    core->ReleaseFaxSelection(5);
    EXPECT_FALSE(core->IsFaxSelected(5));
    EXPECT_TRUE(core->AcquireFaxSelection(86));
    EXPECT_FALSE(core->AcquireFaxSelection(0));
    EXPECT_FALSE(core->AcquireFaxSelection(0xFFFFFFFFu));
}

// The storage traces: ENTER and LEAVE with the result, the call lines, and the record dumps.
TEST(FaxStorage, TracesFollowTheSwitches)
{
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_LOCAL_MACHINE, std::wstring(kFaxCoreKey)), ERROR_SUCCESS);
    ASSERT_EQ(key.setDword(L"Trace.Storage", 1), ERROR_SUCCESS);
    ASSERT_EQ(key.setQword(L"Trace.Storage.Records", 0x100000001ull), ERROR_SUCCESS);
    auto core = NewEngine();
    DWORD fax = 0;
    ASSERT_EQ(core->CreateEmptyFaxRecord(&fax), S_OK);
    plat::TraceCapture trace;
    FaxRecord record{};
    ASSERT_EQ(core->GetFaxRecord(fax, Ptr(&record), FAX_RECORD_SIZE), S_OK);
    EXPECT_TRUE(trace.contains("ENTER CFaxCore::GetFaxRecord() PID="));
    EXPECT_TRUE(trace.contains("CFaxCore::GetFaxRecord(ID=" + std::to_string(fax) + " p="));
    EXPECT_TRUE(trace.contains("CFaxCore::GetFaxRecord loaded:"));
    EXPECT_TRUE(trace.contains("{ID=" + std::to_string(fax) + ", LockProcessID=0"));
    EXPECT_TRUE(trace.contains("LEAVE CFaxCore::GetFaxRecord() PID="));
    trace.clear();
    EXPECT_EQ(core->LockFaxStorage(0, plat::kInfinite), S_OK);
    EXPECT_TRUE(trace.contains("CFaxCore::LockFaxStorage(ID=0 Timeout=INFINITE)"));
    EXPECT_TRUE(trace.contains("   ProcessID="));
    EXPECT_TRUE(trace.contains(" hr=00000000h"));
    EXPECT_EQ(core->UnlockFaxStorage(0), S_OK);
    trace.clear();
    JobRecord job{};
    EXPECT_EQ(core->GetJobRecord(12345, Ptr(&job), JOB_RECORD_SIZE), E_FE_RECORD_NOT_FOUND);
    EXPECT_TRUE(trace.contains(" hr=8040500Ch"));
    EXPECT_FALSE(trace.contains("loaded:"));
}

namespace {

// Creates, reserves, updates and deletes 500 job records marked with the tag, then updates half of
// those left again: what each live record must hold (its SentPages) by identifier.
std::map<DWORD, int> Churn(CFaxCore& core, int tag)
{
    std::map<DWORD, int> live;
    auto write = [&](DWORD id, int value) {
        EXPECT_EQ(core.LockJobStorage(id, plat::kInfinite), S_OK);
        JobRecord r{};
        EXPECT_EQ(core.GetJobRecord(id, Ptr(&r), JOB_RECORD_SIZE), S_OK);
        r.TotalPages = tag;
        r.SentPages = value;
        EXPECT_EQ(core.SetJobRecord(id, Ptr(&r), JOB_RECORD_SIZE), S_OK);
        EXPECT_EQ(core.UnlockJobStorage(id), S_OK);
    };
    for (int i = 0; i < 500; ++i) {
        DWORD id = 0;
        EXPECT_EQ(core.CreateEmptyJobRecord(&id), S_OK);
        write(id, i);
        if (i % 3 == 0)
            EXPECT_EQ(core.DeleteJobRecord(id), S_OK);
        else
            live[id] = i;
    }
    for (auto& [id, value] : live)
        if (value % 2) {
            value += 1000;
            write(id, value);
        }
    return live;
}

} // namespace

// The child side: the same churn as the parent, at the same time, then its expectations to a file.
TEST(FaxStorageChild, DISABLED_Churner)
{
    ASSERT_EQ(qvrtest::childRole(), "churner");
    auto core = NewEngine();
    const std::map<DWORD, int> live = Churn(*core, 2);
    std::ofstream out(plat::tempDir() / "child.map");
    for (const auto& [id, value] : live)
        out << id << ' ' << value << '\n';
    out.close();
    _exit(::testing::Test::HasFailure() ? 1 : 0);
}

// Two processes each create, reserve, update and delete 500 records at once: every live record reads
// back as its writer last wrote it, and no other record is live.
TEST(FaxStorage, TwoProcessesShareTheFiles)
{
    auto core = NewEngine();
    qvrtest::Child child;
    ASSERT_TRUE(child.startSelf("FaxStorageChild.DISABLED_Churner", {{"QVR_CHILD_ROLE", "churner"}}));
    const std::map<DWORD, int> mine = Churn(*core, 1);
    const qvrtest::ChildResult r = child.finish(60000);
    ASSERT_TRUE(r.ok()) << r.describe();
    std::map<DWORD, std::pair<int, int>> expected;
    for (const auto& [id, value] : mine)
        expected[id] = {1, value};
    std::ifstream in(plat::tempDir() / "child.map");
    DWORD id = 0;
    int value = 0;
    std::size_t childCount = 0;
    while (in >> id >> value) {
        EXPECT_TRUE(expected.emplace(id, std::make_pair(2, value)).second) << "two records of id " << id;
        ++childCount;
    }
    EXPECT_EQ(childCount, mine.size());
    std::size_t seen = 0;
    HRESULT hr = core->GetFirstJobID(&id);
    while (hr == S_OK) {
        JobRecord job{};
        ASSERT_EQ(core->GetJobRecord(id, Ptr(&job), JOB_RECORD_SIZE), S_OK);
        auto it = expected.find(id);
        ASSERT_NE(it, expected.end()) << "record " << id << " should be gone";
        EXPECT_EQ(job.TotalPages, it->second.first);
        EXPECT_EQ(job.SentPages, it->second.second);
        EXPECT_EQ(job.head.LockProcessID, 0u);
        ++seen;
        hr = core->GetNextJobID(id, &id);
    }
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(seen, expected.size());
}
