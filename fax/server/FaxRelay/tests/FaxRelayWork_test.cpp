// The fax server's work on the fax package (a recording one): sends and resends on the worker with
// their cancel, the journal, stored jobs and faxes, device checks, and the track list of device jobs.
#include "FaxRelayPackage.h"
#include "FaxRelayTestSupport.h"

#include <plat/registry.h>
#include <plat/system.h>
#include <plat/trace.h>

#include "fax_agents.h"
#include "qvrtest/fakeclock.h"

#include <chrono>
#include <thread>

namespace {

using namespace faxrelay;
using namespace faxrelaytesting;
using faxpipe::GetU32;
using faxpipe::PutU32;
using faxrelaytest::called;
using faxrelaytest::callsStartingWith;
using faxrelaytest::script;

// The task once the worker finished it (or as it is after five seconds).
FaxRelayTask waitDone(CFaxRelayModule& module, std::uint32_t id)
{
    for (int i = 0; i < 500 && module.GetTaskCopy(id).State != TASK_DONE; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return module.GetTaskCopy(id);
}

// Waits until the recorded calls hold the call.
bool waitCalled(const std::wstring& call)
{
    for (int i = 0; i < 500 && !called(call); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return called(call);
}

// A user of the system other than the test's, and a caller of that user.
faxpipe::PipeCaller otherUser()
{
    const auto uid = plat::userIdOf("nobody");
    return {uid.value_or(65534), 65534, 1};
}

const faxpipe::PipeCaller kNobodyKnown{4242, 4242, 1}; // a user the system has no name for

std::wstring recipientOf(const FaxJournalEntry& e)
{
    std::u16string s(e.Recipient);
    return plat::fromUtf16(s);
}

SYSTEMTIME inMs(std::int64_t ms)
{
    return msToSystemTime(ms);
}

std::int64_t msOf(const SYSTEMTIME& t)
{
    std::int64_t ms = 0;
    EXPECT_TRUE(systemTimeToMs(t, ms));
    return ms;
}

class FaxRelayWork : public FaxRelayRequests {
protected:
    // A task as the queue has it, run on this thread as the worker would.
    HRESULT runSend(FaxRelayTask task, std::uint32_t& id)
    {
        task.Type = TASK_SEND;
        id = module_.QueueTask(task);
        FaxRelayTask running = module_.TakeNextTask();
        return module_.SendTask(running);
    }
    FaxRelayTask sendTask(std::uint32_t faxId, std::initializer_list<const wchar_t*> recipients)
    {
        FaxRelayTask t;
        t.FaxID = faxId;
        t.DeviceName = L"127.0.0.9";
        t.Community = L"private";
        std::size_t at = 0;
        for (const wchar_t* r : recipients) {
            const std::string bytes = plat::toUtf16LeBytes(r);
            std::memcpy(t.SendBlock.data() + at, bytes.data(), bytes.size());
            at += bytes.size() + 2;
        }
        return t;
    }
};

// A send through the pipe runs on the worker: the device, the account, the fax, its recipients and
// the community go to the package; its device jobs are listed in the progress reply and tracked.
TEST_F(FaxRelayWork, SendRunsOnThePackageAndItsJobsAreListedAndTracked)
{
    const ULONG fax = faxrelaytest::addFax(L"", L"root");
    ASSERT_EQ(module_.StartWorker(), S_OK);
    std::string r = sendRequest(fax, 2, "WORK\\alice", "hunter2");
    PutU32(r, 8, 1);
    ASSERT_EQ(call(r), S_OK);
    const std::uint32_t task = GetU32(r, 4);
    EXPECT_EQ(waitDone(module_, task).Result, S_FE_FINISHED);

    std::string p = request(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    PutU32(p, 4, task);
    ASSERT_EQ(call(p), S_OK);
    EXPECT_EQ(GetU32(p, 4), 2u);
    EXPECT_EQ(GetU32(p, 8), static_cast<std::uint32_t>(S_FE_FINISHED));
    std::u16string list(reinterpret_cast<const char16_t*>(p.data() + 12));
    EXPECT_EQ(plat::fromUtf16(list), L"1\t012310\r\n2\t012311\r\n");

    const std::vector<std::wstring> expected{L"EnableDebugTrace 0",
                                             L"SelectDevice 127.0.0.9",
                                             L"SetCredentials2 WORK\\alice hunter2 1",
                                             L"SelectFax 1",
                                             L"SetCommunityName private",
                                             L"AddRecipient 012310 012310",
                                             L"AddRecipient 012311 012311",
                                             L"StartSending 1",
                                             L"SelectFax 0"};
    std::vector<std::wstring> calls;
    for (const std::wstring& c : script().calls)
        if (c.rfind(L"Lock", 0) != 0 && c.rfind(L"Unlock", 0) != 0)
            calls.push_back(c);
    EXPECT_EQ(
        std::vector<std::wstring>(calls.begin(), calls.begin() + std::min(calls.size(), expected.size())),
        expected);

    const std::vector<TrackEntry> track = module_.TrackListCopy();
    ASSERT_EQ(track.size(), 2u);
    EXPECT_EQ(track[0].JobID, 1u);
    EXPECT_EQ(track[1].JobID, 2u);
    EXPECT_EQ(track[0].MFP, L"127.0.0.9");
    EXPECT_EQ(track[0].Community, L"private");
    EXPECT_EQ(track[0].Status, 23u);
    EXPECT_EQ(msOf(track[0].TimeNextQuery) - msOf(track[0].TimeDownload), 20000);
    module_.StopWorker();
}

// The send's paths by what the task holds and what the package answers.
TEST_F(FaxRelayWork, SendEndsAsItsStepsAnswer)
{
    struct Case {
        const char* what;
        FaxRelayTask task;
        std::function<void()> arrange;
        HRESULT result;
        bool started;
        std::size_t tracked;
        std::size_t listed;
    };
    FaxRelayTask unresolved = sendTask(1, {L"0123"});
    unresolved.DeviceName = L"::1";
    const Case cases[] = {
        {"no recipient", sendTask(1, {}), [] {}, E_FE_INVALID_FAX_NUMBER, false, 0, 0},
        {"fax 0", sendTask(0, {L"0123"}), [] {}, S_OK, false, 0, 0},
        {"a trace that throws", sendTask(1, {L"0123"}), [] { script().traceThrows = true; }, E_UNEXPECTED,
         false, 0, 0},
        {"a refused recipient", sendTask(1, {L"0123", L"x"}),
         [] { script().addRecipientResult = E_FE_INVALID_FAX_NUMBER; }, E_FE_INVALID_FAX_NUMBER, false, 0, 0},
        {"a refused account", sendTask(1, {L"0123"}), [] { script().finishResult = E_FE_MFP_AUTH_FAILED; },
         E_FE_MFP_AUTH_FAILED, true, 0, 1},
        {"a device failure", sendTask(1, {L"0123"}), [] { script().finishResult = E_FE_DEVICE_IO_ERROR; },
         E_FE_DEVICE_IO_ERROR, true, 0, 1},
        {"twenty device jobs", sendTask(1, {L"0123"}), [] { script().jobsPerRecipient = 20; }, S_FE_FINISHED,
         true, 15, 15},
        {"an address of another family", unresolved, [] {}, S_FE_FINISHED, true, 1, 1},
    };
    for (const Case& c : cases) {
        faxrelaytest::resetScript(plat::tempDir() / "FaxData");
        CFaxRelayModule module;
        faxrelaytest::addFax(L"", L"root");
        c.arrange();
        FaxRelayTask t = c.task;
        t.Type = TASK_SEND;
        const std::uint32_t id = module.QueueTask(t);
        EXPECT_EQ(module.SendTask(module.TakeNextTask()), c.result) << c.what;
        EXPECT_EQ(callsStartingWith(L"StartSending").size(), c.started ? 1u : 0u) << c.what;
        EXPECT_EQ(module.TrackListCopy().size(), c.tracked) << c.what;
        const std::wstring list = module.GetTaskCopy(id).JobList;
        EXPECT_EQ(static_cast<std::size_t>(std::count(list.begin(), list.end(), L'\n')), c.listed) << c.what;
        if (c.task.FaxID == 0) {
            EXPECT_TRUE(callsStartingWith(L"SelectDevice").empty());
        }
        if (c.task.DeviceName == L"::1") {
            EXPECT_TRUE(called(L"SelectDevice ::1")) << c.what;
        }
    }
}

// A cancel of the running send ends its wait at once; one of a queued send leaves the running one
// be and ends the queued one at its first wait. The stop ends a send that waits.
TEST_F(FaxRelayWork, CancelAndStopEndTheSendsThatWait)
{
    // Each send its own fax: a send lists every job of its fax.
    const ULONG fax = faxrelaytest::addFax(L"", L"root"), fax2 = faxrelaytest::addFax(L"", L"root");
    script().holdSend = true;
    ASSERT_EQ(module_.StartWorker(), S_OK);
    std::string a = sendRequest(fax, 1), b = sendRequest(fax2, 1);
    ASSERT_EQ(call(a), S_OK);
    ASSERT_EQ(call(b), S_OK);
    const std::uint32_t first = GetU32(a, 4), second = GetU32(b, 4);
    ASSERT_TRUE(waitCalled(L"StartSending 0"));
    const auto cancel = [&](std::uint32_t id) {
        std::string c = request(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND);
        PutU32(c, 4, id);
        ASSERT_EQ(call(c), S_OK);
    };
    cancel(second);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(module_.GetTaskCopy(first).State, TASK_RUNNING);
    EXPECT_FALSE(called(L"Cancel"));
    const auto start = std::chrono::steady_clock::now();
    cancel(first);
    EXPECT_EQ(waitDone(module_, first).Result, S_FALSE);
    EXPECT_EQ(waitDone(module_, second).Result, S_FALSE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(faxrelaytest::callCount(L"Cancel"), 2);
    EXPECT_EQ(callsStartingWith(L"StartSending").size(), 2u);
    EXPECT_EQ(module_.TrackListCopy().size(), 2u); // a cancelled send's jobs still reached the device

    // The stop while a send waits: the package is cancelled and the worker joined.
    std::string c = sendRequest(faxrelaytest::addFax(L"", L"root"), 1);
    ASSERT_EQ(call(c), S_OK);
    for (int i = 0; i < 500 && callsStartingWith(L"StartSending").size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(callsStartingWith(L"StartSending").size(), 3u);
    EXPECT_EQ(module_.GetTaskCopy(GetU32(c, 4)).State, TASK_RUNNING);
    const auto stop = std::chrono::steady_clock::now();
    module_.StopWorker();
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(2));
    EXPECT_FALSE(module_.WorkerRunning());
    EXPECT_EQ(faxrelaytest::callCount(L"Cancel"), 3);
    EXPECT_EQ(script().instances, 0);
}

// The worker polls the track list when idle; a stop during its pause before a second try of a
// failed device ends the pause at once.
TEST_F(FaxRelayWork, StopEndsTheTrackListsPause)
{
    TrackEntry e;
    e.JobID = 5;
    e.MFP = L"10.0.0.1";
    std::int64_t now = 0;
    ASSERT_TRUE(systemTimeToMs(utcNow(), now));
    e.TimeDownload = inMs(now - 30000);
    e.TimeNextQuery = inMs(now - 10000);
    module_.AddTrackEntries({e});
    ASSERT_EQ(module_.StartWorker(), S_OK);
    ASSERT_TRUE(waitCalled(L"QueryJournalFast 10.0.0.1"));
    const auto stop = std::chrono::steady_clock::now();
    module_.StopWorker();
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(3));
    EXPECT_EQ(faxrelaytest::callCount(L"QueryJournalFast 10.0.0.1"), 1);
    plat::RegKey saved;
    ASSERT_EQ(saved.open(HKEY_LOCAL_MACHINE, kTrackListKey), ERROR_SUCCESS); // kept for the next run
    EXPECT_EQ(saved.subKeyNames(), std::vector<std::wstring>{L"00"});
}

// A package that never reports the end: the wait ends after its bound, the send is cancelled.
TEST_F(FaxRelayWork, ASendThatNeverEndsIsCancelledAfterItsBound)
{
    qvrtest::ScopedFakeClock clock;
    faxrelaytest::addFax(L"", L"root");
    script().holdSend = true;
    HRESULT result = S_OK;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        std::uint32_t id = 0;
        result = runSend(sendTask(1, {L"0123"}), id);
        done = true;
    });
    ASSERT_TRUE(waitCalled(L"StartSending 0"));
    for (int i = 0; i < 500 && !done; ++i) {
        clock->advance(kSendWaitMs / 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    EXPECT_EQ(result, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    EXPECT_TRUE(called(L"Cancel"));
}

// A resend goes to the port's device unresolved, with the account only when both parts are given,
// and tracks its job without a community.
TEST_F(FaxRelayWork, ResendSendsTheJobAgainAndTracksIt)
{
    const ULONG fax = faxrelaytest::addFax(L"", L"root");
    const ULONG job = faxrelaytest::addJob(fax, 24);
    for (const char* password : {"s3cret", ""}) {
        script().calls.clear();
        FaxRelayTask t;
        t.Type = TASK_RESEND;
        t.JobID = job;
        t.DeviceName = L"printer.local";
        t.Community = L"private";
        t.UserName = L"bob";
        t.Password = plat::fromUtf8(password);
        CFaxRelayModule module;
        module.QueueTask(t);
        EXPECT_EQ(module.ResendTask(module.TakeNextTask()), S_FE_FINISHED);
        EXPECT_TRUE(called(L"SelectDevice printer.local"));
        EXPECT_EQ(called(L"SetCredentials bob s3cret"), *password != 0);
        EXPECT_TRUE(callsStartingWith(L"SetCredentials2").empty());
        EXPECT_TRUE(called(L"StartResending " + std::to_wstring(job)));
        const std::vector<TrackEntry> track = module.TrackListCopy();
        ASSERT_EQ(track.size(), 1u);
        EXPECT_EQ(track[0].JobID, job);
        EXPECT_EQ(track[0].Community, L"private");
    }
    // Another user resends no job of someone else's fax.
    std::string r = request(faxpipe::FAXWATCH_CMD_FAX_START_RESEND);
    PutU32(r, 8, job);
    putText(r, 12, L"CALDER PC Fax Port");
    faxpipe::PipeReply reply;
    EXPECT_EQ(module_.OnMessage(otherUser(), r, reply), E_ACCESSDENIED);
    std::string s = sendRequest(fax, 1);
    EXPECT_EQ(module_.OnMessage(otherUser(), s, reply), E_ACCESSDENIED);
}

// The journal: one entry per job whose fax can be read, texts cut to their fields, dated in UTC
// from the device's time or the hand-over's, the device's kind from the job's flags; each caller
// sees its own faxes' jobs.
TEST_F(FaxRelayWork, JournalListsTheCallersJobs)
{
    // An empty job storage: the entry size alone, S_FALSE.
    std::string j = request(faxpipe::FAXWATCH_CMD_GET_JOURNAL);
    faxpipe::PipeReply empty;
    std::string copy = j;
    EXPECT_EQ(module_.OnMessage({0, 0, 1}, copy, empty), S_FALSE);
    std::string reply;
    ASSERT_EQ(faxpipe::SendFaxRelayRequestLarge(nullptr, j.data(), &reply, kTimeout), S_FALSE);
    EXPECT_EQ(reply.size(), 4u);
    EXPECT_EQ(GetU32(reply, 0), 860u);

    const ULONG mine = faxrelaytest::addFax(L"", L"root");
    {
        std::lock_guard<std::mutex> l(script().lock);
        SetRecordText(script().faxes[mine].szUser, 260, L"rootwithaverylongname25ch"); // 25 characters
    }
    const ULONG theirs = faxrelaytest::addFax(L"", plat::fromUtf8(plat::userNameOf(otherUser().uid)));
    const ULONG tab = faxrelaytest::addJob(mine, 24, L"0123\tAlice");
    const ULONG none =
        faxrelaytest::addJob(mine, 23, L"01234567890123456789012345678901234567890123456789xyz");
    const ULONG trailing = faxrelaytest::addJob(mine, 0x117, L"0456\t");
    faxrelaytest::addJob(77, 24); // its fax is gone
    const ULONG other = faxrelaytest::addJob(theirs, 24);
    {
        std::lock_guard<std::mutex> l(script().lock);
        JobRecord& dated = script().jobs[tab];
        dated.TimeReserved = RecordTime{2024, 3, 5, 14, 30, 59};
        dated.head.Flags = JOB_DEVICE_USB;
        script().jobs[trailing].head.Flags = JOB_DEVICE_IPV6;
        script().jobs[none].head.Flags = 0;
    }
    ASSERT_EQ(faxpipe::SendFaxRelayRequestLarge(nullptr, j.data(), &reply, kTimeout), S_OK);
    ASSERT_EQ(reply.size(), 4 + 4 * 860u); // the job without its fax is left out
    std::vector<FaxJournalEntry> entries((reply.size() - 4) / 860);
    std::memcpy(entries.data(), reply.data() + 4, reply.size() - 4);
    EXPECT_EQ(entries[0].JobID, tab);
    EXPECT_EQ(recipientOf(entries[0]), L"Alice");
    EXPECT_EQ(recipientOf(entries[1]),
              std::wstring(L"01234567890123456789012345678901234567890123456789").substr(0, 49));
    EXPECT_EQ(recipientOf(entries[2]), L"0456\t");
    EXPECT_EQ(entries[3].JobID, other); // root sees everyone's
    EXPECT_EQ(plat::fromUtf16(std::u16string(entries[0].UserName)), L"rootwithaverylongna");
    EXPECT_EQ(entries[0].DeviceKind, 1);
    EXPECT_EQ(entries[1].DeviceKind, 0);
    EXPECT_EQ(entries[2].DeviceKind, 3);
    EXPECT_EQ(entries[3].DeviceKind, 2);
    EXPECT_EQ(entries[2].JobState, 0x117u);
    SYSTEMTIME expected;
    ASSERT_TRUE(localToUtc(2024, 3, 5, 14, 30, 0, expected));
    expected.wDayOfWeek = 0;
    EXPECT_EQ(std::memcmp(&entries[0].Time, &expected, sizeof expected), 0);
    EXPECT_EQ(entries[1].Time.wSecond, 0);
    EXPECT_NE(entries[1].Time.wYear, 0); // dated by its hand-over

    // Another user sees its own fax's job only; one the system cannot name sees none.
    faxpipe::PipeReply own;
    std::string q = request(faxpipe::FAXWATCH_CMD_GET_JOURNAL);
    ASSERT_EQ(module_.OnMessage(otherUser(), q, own), S_OK);
    ASSERT_EQ(own.own.size(), 4 + 860u);
    EXPECT_EQ(GetU32(own.own, 4), other);
    ASSERT_EQ(module_.OnMessage(kNobodyKnown, q, own), S_OK);
    EXPECT_EQ(own.own.size(), 4u);
}

// A journal query asks the device, lets expired waiting jobs go and keeps the journal in the task;
// a failing device query is the task's result with an empty journal.
TEST_F(FaxRelayWork, JournalQueryTaskKeepsItsJournal)
{
    const ULONG fax = faxrelaytest::addFax(L"", L"root");
    const ULONG fresh = faxrelaytest::addJob(fax, 23);
    const ULONG old = faxrelaytest::addJob(fax, 23);
    {
        std::lock_guard<std::mutex> l(script().lock);
        script().jobs[old].TimePCStart = RecordTime{2001, 1, 1, 12, 0, 0};
    }
    ASSERT_EQ(module_.StartWorker(), S_OK);
    std::string q = request(faxpipe::FAXWATCH_CMD_FAX_START_QUERY_JOURNAL);
    putText(q, 12, L"CALDER PC Fax Port");
    std::string failing = q;
    ASSERT_EQ(call(failing), S_OK);
    const FaxRelayTask failed = waitDone(module_, GetU32(failing, 4));
    EXPECT_EQ(failed.Result, E_FAIL); // the device gives no journal
    EXPECT_TRUE(failed.Journal.empty());
    EXPECT_TRUE(called(L"SelectDevice 127.0.0.9"));
    EXPECT_TRUE(called(L"QueryJournalSlow 127.0.0.9"));

    script().slowJournal[L"127.0.0.9"] = {S_OK, {{fresh, 0x117}}};
    ASSERT_EQ(call(q), S_OK);
    const std::uint32_t id = GetU32(q, 4);
    const FaxRelayTask done = waitDone(module_, id);
    EXPECT_EQ(done.Result, S_OK);
    ASSERT_EQ(done.Journal.size(), 2u);
    EXPECT_EQ(done.Journal[0].JobState, 0x117u);
    EXPECT_EQ(done.Journal[1].JobState, 0u); // handed over long ago, no report will come
    std::string j = request(faxpipe::FAXWATCH_CMD_GET_JOURNAL), reply;
    PutU32(j, 4, id);
    ASSERT_EQ(faxpipe::SendFaxRelayRequestLarge(nullptr, j.data(), &reply, kTimeout), S_OK);
    EXPECT_EQ(reply.size(), 4 + 2 * 860u);
    module_.StopWorker();
}

// Deleting jobs and faxes: bounds, references, the storage locks, the track list, whose they are.
TEST_F(FaxRelayWork, JobsAndFaxesAreDeletedByTheirUsers)
{
    const ULONG fax = faxrelaytest::addFax(L"", L"root");
    const ULONG theirs = faxrelaytest::addFax(L"", plat::fromUtf8(plat::userNameOf(otherUser().uid)));
    const ULONG job = faxrelaytest::addJob(fax, 24);
    const ULONG otherJob = faxrelaytest::addJob(theirs, 24);
    TrackEntry gone;
    gone.JobID = 99;
    TrackEntry kept;
    kept.JobID = job;
    module_.AddTrackEntries({gone, kept});

    const auto deleteJobs = [&](std::vector<std::uint32_t> ids, std::uint32_t count,
                                const faxpipe::PipeCaller* who) {
        std::string r = request(faxpipe::FAXWATCH_CMD_FAX_DELETE_JOBS);
        PutU32(r, 8, count);
        for (std::size_t i = 0; i < ids.size(); ++i)
            PutU32(r, 12 + 4 * i, ids[i]);
        if (who) {
            faxpipe::PipeReply reply;
            const HRESULT hr = module_.OnMessage(*who, r, reply);
            EXPECT_EQ(reply.kind, faxpipe::PipeReply::Kind::Request);
            return hr;
        }
        return call(r);
    };
    EXPECT_EQ(deleteJobs({}, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(deleteJobs({}, 2048, nullptr), E_INVALIDARG);
    const faxpipe::PipeCaller other = otherUser();
    EXPECT_EQ(deleteJobs({job, otherJob}, 2, &other), E_ACCESSDENIED);
    EXPECT_EQ(script().jobs.count(job), 1u);
    EXPECT_EQ(script().jobs.count(otherJob), 0u); // its own went
    EXPECT_EQ(deleteJobs({99, job}, 2, nullptr), S_OK);
    EXPECT_TRUE(called(L"LockJobStorage 0 3000"));
    EXPECT_TRUE(script().jobs.empty());
    EXPECT_TRUE(module_.TrackListCopy().empty()); // the job already gone leaves too

    const auto deleteFax = [&](std::uint32_t id, std::uint32_t flags,
                               const faxpipe::PipeCaller* who = nullptr) {
        std::string r = request(faxpipe::FAXWATCH_CMD_DELETE_FAX);
        PutU32(r, 4, id);
        PutU32(r, 8, flags);
        if (who) {
            faxpipe::PipeReply reply;
            return module_.OnMessage(*who, r, reply);
        }
        return call(r);
    };
    EXPECT_EQ(deleteFax(0, 0), E_INVALIDARG);
    EXPECT_EQ(deleteFax(0xFFFFFFFF, 0), E_INVALIDARG);
    EXPECT_EQ(deleteFax(fax, 1, &other), E_ACCESSDENIED);
    faxrelaytest::addJob(fax, 24);
    EXPECT_EQ(deleteFax(fax, 0), S_FALSE); // a job still refers to it
    EXPECT_EQ(script().faxes.count(fax), 1u);
    script().jobLockResult = E_FE_HEADER_LOCKED;
    EXPECT_EQ(deleteFax(theirs, 0), E_FE_HEADER_LOCKED); // nobody could tell: it stays
    EXPECT_EQ(script().faxes.count(theirs), 1u);
    EXPECT_EQ(deleteFax(fax, 1), S_OK);
    EXPECT_TRUE(called(L"LockFaxStorage 0 3000"));
    EXPECT_EQ(script().faxes.count(fax), 0u);
    script().jobLockResult = S_OK;
    EXPECT_EQ(deleteFax(theirs, 0, &other), S_OK);

    // A fax held for its user and then not sent goes with the jobs that held it; one a send of which
    // is queued or under way, or that a sent job refers to, stays.
    const ULONG sending = faxrelaytest::addFax(L"", L"root");
    const ULONG waits = faxrelaytest::addJob(sending, JS_READY, L"0123");
    FaxRelayTask send = sendTask(sending, {L"0123"});
    send.Type = TASK_SEND;
    module_.QueueTask(send);
    EXPECT_EQ(deleteFax(sending, 0), S_FALSE) << "a fax being sent went";
    EXPECT_EQ(script().jobs.count(waits), 1u);
    const ULONG sentToo = faxrelaytest::addFax(L"", L"root");
    faxrelaytest::addJob(sentToo, JS_READY, L"0123");
    faxrelaytest::addJob(sentToo, 24, L"777");
    EXPECT_EQ(deleteFax(sentToo, 0), S_FALSE);
    EXPECT_EQ(script().faxes.count(sentToo), 1u);
    const ULONG held = faxrelaytest::addFax(L"", L"root");
    const ULONG heldFor = faxrelaytest::addJob(held, JS_READY, L"0123");
    const ULONG heldForToo = faxrelaytest::addJob(held, JS_READY, L"777");
    EXPECT_EQ(deleteFax(held, 0), S_OK);
    EXPECT_EQ(script().faxes.count(held), 0u);
    EXPECT_EQ(script().jobs.count(heldFor) + script().jobs.count(heldForToo), 0u) << "its held jobs stay";
}

// Device checks: the connection of a local or a network device, and accounts, which a caller may
// get wrong only a few times a minute.
TEST_F(FaxRelayWork, DevicesAndAccountsAreChecked)
{
    script().deviceIds = {{L"10.0.0.5", L"MFG:Calder;MODE:PCL,FAX;MDL:FX"},
                          {L"10.0.0.6", L"FAX:1;MFG:Calder;MODE:PCL;"},
                          {L"/dev/usb/lp0", L"MODE:FAX"}};
    const auto connection = [&](std::uint32_t mode, const wchar_t* address, std::string& r) {
        r = request(faxpipe::FAXWATCH_CMD_CHECK_CONNECTION);
        PutU32(r, 4, mode);
        putText(r, 12, address);
        return call(r);
    };
    std::string r;
    EXPECT_EQ(connection(2, L"", r), E_INVALIDARG);
    ASSERT_EQ(connection(1, L"10.0.0.5", r), S_OK);
    EXPECT_EQ(GetU32(r, 4), 1u);
    EXPECT_EQ(GetU32(r, 8), 0u);
    EXPECT_EQ(plat::fromUtf16(std::u16string(reinterpret_cast<const char16_t*>(r.data() + 12))),
              L"MFG:Calder;MODE:PCL,FAX;MDL:FX");
    ASSERT_EQ(connection(1, L"10.0.0.6", r), S_OK);
    EXPECT_EQ(GetU32(r, 4), 0u);
    EXPECT_EQ(connection(1, L"10.0.0.7", r), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    std::string silent = request(faxpipe::FAXWATCH_CMD_CHECK_CONNECTION);
    PutU32(silent, 4, 1);
    putText(silent, 12, L"10.0.0.7");
    faxpipe::PipeReply block;
    EXPECT_EQ(module_.OnMessage({0, 0, 1}, silent, block), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    EXPECT_EQ(block.kind, faxpipe::PipeReply::Kind::Request);
    EXPECT_EQ(GetU32(silent, 8), static_cast<std::uint32_t>(HRESULT_FROM_WIN32(ERROR_TIMEOUT)));
    EXPECT_EQ(connection(0, L"", r), E_FAIL); // no local device
    script().localFaxes = {L"/dev/usb/lp0"};
    ASSERT_EQ(connection(0, L"", r), S_OK);
    EXPECT_EQ(GetU32(r, 4), 1u);

    qvrtest::ScopedFakeClock clock;
    const auto check = [&](bool extended, const char* account, const faxpipe::PipeCaller& who) {
        std::string c = request(extended ? faxpipe::FAXWATCH_CMD_CHECK_JOB_CREDENTIALS_2
                                         : faxpipe::FAXWATCH_CMD_CHECK_CREDENTIALS);
        putText(c, 12, L"10.0.0.5");
        FaxCredentials record{};
        EXPECT_EQ(CFaxCredentials::SetFromAccount(&record, account, "pw"), S_OK);
        record.Flags = FAX_CREDENTIALS_GROUP;
        std::memcpy(c.data() + 532, &record, sizeof record);
        faxpipe::PipeReply reply;
        EXPECT_EQ(module_.OnMessage(who, c, reply), S_OK);
        return static_cast<HRESULT>(GetU32(c, 8));
    };
    const faxpipe::PipeCaller me{0, 0, 1};
    EXPECT_EQ(check(false, "carol", me), S_OK);
    EXPECT_TRUE(called(L"CheckCredentials 10.0.0.5 carol pw"));
    EXPECT_EQ(check(true, "SALES\\carol", me), S_OK);
    EXPECT_TRUE(called(L"CheckCredentials2 10.0.0.5 SALES\\carol pw 1"));
    script().credentialsResult = E_FE_MFP_WRONG_ID_PASS;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(check(i % 2 == 1, "carol", me), E_FE_MFP_WRONG_ID_PASS) << i;
    script().credentialsResult = S_OK;
    const int asked = static_cast<int>(callsStartingWith(L"CheckCredentials").size());
    EXPECT_EQ(check(false, "carol", me), HRESULT_FROM_WIN32(ERROR_RETRY));
    EXPECT_EQ(static_cast<int>(callsStartingWith(L"CheckCredentials").size()),
              asked);                                    // the device is not asked
    EXPECT_EQ(check(false, "carol", otherUser()), S_OK); // another caller is
    clock->advance(kCredentialWindowMs);
    EXPECT_EQ(check(false, "carol", me), S_OK);
}

// A device slow to answer a check holds up no other request: the pipe answers a progress request
// while the device is still being asked, and the check's reply comes when the device answers.
TEST_F(FaxRelayWork, ADeviceSlowToAnswerHoldsUpNoOtherRequest)
{
    script().deviceIds = {{L"10.0.0.5", L"MFG:Calder;MODE:PCL,FAX;MDL:FX"}};
    {
        std::lock_guard<std::mutex> l(script().lock);
        script().holdQuery = true;
    }
    std::string check = request(faxpipe::FAXWATCH_CMD_CHECK_CONNECTION);
    PutU32(check, 4, 1);
    putText(check, 12, L"10.0.0.5");
    HRESULT checked = E_FAIL;
    std::thread asking([&] { checked = call(check); });
    EXPECT_TRUE(waitCalled(L"QueryDeviceInfo 10.0.0.5"));
    std::string progress = request(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    PutU32(progress, 4, 12345);
    EXPECT_EQ(call(progress), S_OK) << "answered while the device is asked";
    EXPECT_EQ(GetU32(progress, 4), 0u);
    {
        std::lock_guard<std::mutex> l(script().lock);
        script().holdQuery = false;
    }
    script().released.notify_all();
    asking.join();
    EXPECT_EQ(checked, S_OK);
    EXPECT_EQ(GetU32(check, 4), 1u);
    EXPECT_EQ(plat::fromUtf16(std::u16string(reinterpret_cast<const char16_t*>(check.data() + 12))),
              L"MFG:Calder;MODE:PCL,FAX;MDL:FX");
}

// The connection check asks the engine library's own device engine, which asks the device: a fax
// device answers with its identification, one that is no fax device is not found.
TEST(FaxRelayDeviceEngine, ConnectionOfANetworkDeviceComesFromTheEngine)
{
    faxrelaytest::Registration registration(false);
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_DeviceEngine, QVR_FAXCORE, false), S_OK);
    faxtest::FaxAgent fax("MFG:Calder;MDL:QVR F100;MODE:PCL,FAX3;"),
        printer("FAX:1;MFG:Calder;MDL:P1;MODE:PCL;");
    CFaxRelayModule module;
    const auto check = [&](const faxtest::FaxAgent& agent, std::string& r) {
        r = request(faxpipe::FAXWATCH_CMD_CHECK_CONNECTION);
        PutU32(r, 4, 1);
        putText(r, 12, agent.ip());
        faxpipe::PipeReply reply;
        const HRESULT hr = module.OnMessage({0, 0, 1}, r, reply);
        EXPECT_EQ(reply.kind, faxpipe::PipeReply::Kind::Request);
        EXPECT_EQ(static_cast<HRESULT>(GetU32(r, 8)), hr);
        return hr;
    };
    std::string r;
    ASSERT_EQ(check(fax, r), S_OK);
    EXPECT_EQ(GetU32(r, 4), 1u);
    const std::wstring id = plat::fromUtf16(std::u16string(reinterpret_cast<const char16_t*>(r.data() + 12)));
    EXPECT_NE(id.find(L"MDL:QVR F100;MODE:PCL,FAX3;"), std::wstring::npos) << plat::toUtf8(id);
    EXPECT_EQ(check(printer, r), E_FAIL);
    EXPECT_EQ(GetU32(r, 4), 0u); // not the mode asked for: no fax device was reached
}

// --- the track list (a fake clock; updates run here as the worker runs them)

class FaxRelayTrackList : public FaxRelayWork {
protected:
    std::int64_t now() { return plat::currentClock()->wallMs(); }
    TrackEntry entry(std::uint32_t job, const wchar_t* mfp, const wchar_t* community, std::int64_t downloadMs,
                     std::uint32_t status = 23)
    {
        TrackEntry e;
        e.JobID = job;
        e.MFP = mfp;
        e.Community = community;
        e.Status = status;
        e.TimeDownload = inMs(downloadMs);
        e.TimeNextQuery = inMs(downloadMs + 20000);
        return e;
    }
    std::int64_t nextOf(std::size_t i) { return msOf(module_.TrackListCopy().at(i).TimeNextQuery); }
    qvrtest::ScopedFakeClock clock_;
};

// A fresh entry waits 20 s; a device that answers the quick query is asked again in 2 s, with the
// slow query once its oldest entry is 900 s old (90 s when the quick one holds no job); a final
// state ends the entry.
TEST_F(FaxRelayTrackList, DueDevicesArePolledQuickThenSlow)
{
    const std::int64_t t0 = now();
    module_.AddTrackEntries({entry(1, L"10.0.0.1", L"c1", t0)});
    script().fastJournal[L"10.0.0.1"] = {S_OK, {{1, 0x117}}};
    module_.UpdateTrackList();
    EXPECT_TRUE(callsStartingWith(L"QueryJournalFast").empty());
    clock_->advance(20000);
    module_.UpdateTrackList();
    EXPECT_EQ(callsStartingWith(L"QueryJournalFast"),
              std::vector<std::wstring>{L"QueryJournalFast 10.0.0.1"});
    EXPECT_TRUE(called(L"SetCommunityName c1"));
    EXPECT_EQ(module_.TrackListCopy()[0].Status, 0x117u);
    EXPECT_EQ(nextOf(0), now() + 2000);

    clock_->advance(900000 - 20000);
    script().slowJournal[L"10.0.0.1"] = {S_OK, {{1, 0x118}}};
    module_.UpdateTrackList();
    EXPECT_TRUE(called(L"QueryJournalSlow 10.0.0.1"));
    EXPECT_EQ(module_.TrackListCopy()[0].Status, 0x118u);
    EXPECT_EQ(nextOf(0), now() + 60000);
    clock_->advance(60000);
    script().slowJournal[L"10.0.0.1"] = {S_OK, {{1, 24}}}; // past 900 s every poll is slow
    module_.UpdateTrackList();                             // final: the entry ends with this update
    EXPECT_TRUE(module_.TrackListCopy().empty());

    // No job in the quick answer: the slow query at 90 s.
    script().calls.clear();
    const std::int64_t t1 = now();
    module_.AddTrackEntries({entry(2, L"10.0.0.2", L"", t1)});
    script().fastJournal[L"10.0.0.2"] = {S_OK, {}};
    clock_->advance(89000);
    module_.UpdateTrackList();
    EXPECT_TRUE(callsStartingWith(L"QueryJournalSlow").empty());
    clock_->advance(2000);
    module_.UpdateTrackList();
    EXPECT_TRUE(called(L"QueryJournalSlow 10.0.0.2"));
    EXPECT_EQ(nextOf(0), now() + 300000); // the slow query failed
}

// Each entry of a device keeps its own pace: one pending past its 900 s takes the slow query, while a
// later job of the same device is still asked the quick one every 2 s and takes its answer.
TEST_F(FaxRelayTrackList, EachJobOfADeviceIsFollowedAtItsOwnPace)
{
    const std::int64_t t0 = now();
    module_.AddTrackEntries({entry(1, L"10.0.0.5", L"", t0)});
    script().fastJournal[L"10.0.0.5"] = {S_OK, {{1, 0x11F}, {2, 0x117}}};
    script().slowJournal[L"10.0.0.5"] = {S_OK, {{1, 0x11F}, {2, 24}}};
    clock_->advance(1000000);
    module_.AddTrackEntries({entry(2, L"10.0.0.5", L"", now() - 20000)});
    module_.UpdateTrackList();
    EXPECT_EQ(faxrelaytest::callCount(L"QueryJournalSlow 10.0.0.5"), 1);
    std::vector<TrackEntry> track = module_.TrackListCopy();
    ASSERT_EQ(track.size(), 2u);
    EXPECT_EQ(track[0].Status, 0x11Fu);
    EXPECT_EQ(msOf(track[0].TimeNextQuery), now() + 60000);
    EXPECT_EQ(track[1].Status, 0x117u) << "the later job took the slow answer";
    EXPECT_EQ(msOf(track[1].TimeNextQuery), now() + 2000);
    // Its next quick queries ask no slow one before the first entry's minute.
    clock_->advance(2000);
    module_.UpdateTrackList();
    EXPECT_EQ(faxrelaytest::callCount(L"QueryJournalSlow 10.0.0.5"), 1);
    EXPECT_EQ(faxrelaytest::callCount(L"QueryJournalFast 10.0.0.5"), 2);
}

// A failing quick query is tried once more 5 s later, then the device waits 300 s; a device without
// a notification journal always gets the slow query.
TEST_F(FaxRelayTrackList, FailuresWaitAndDevicesWithoutNotificationsAreAskedSlowly)
{
    const std::int64_t t0 = now() - 20000;
    module_.AddTrackEntries({entry(1, L"10.0.0.1", L"", t0), entry(2, L"10.0.0.3", L"", t0)});
    script().fastJournal[L"10.0.0.3"] = {E_FE_NO_FAXNOTIFY, {}};
    script().slowJournal[L"10.0.0.3"] = {S_OK, {{2, 0x117}}};
    module_.UpdateTrackList();
    EXPECT_EQ(faxrelaytest::callCount(L"QueryJournalFast 10.0.0.1"), 2);
    const std::vector<std::uint64_t> sleeps = clock_->sleeps();
    EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 5000u), sleeps.end());
    EXPECT_EQ(faxrelaytest::callCount(L"QueryJournalFast 10.0.0.3"), 1);
    EXPECT_TRUE(called(L"QueryJournalSlow 10.0.0.3"));
    const std::vector<TrackEntry> track = module_.TrackListCopy();
    EXPECT_EQ(msOf(track[0].TimeNextQuery), now() + 300000); // from the end of the retry's pause
    EXPECT_EQ(track[1].Status, 0x117u);
}

// Two communities of one device are polled apart, each poll moving both entries; a job reported
// twice takes its final state, the first one reported; 27 ends an entry even while not completed.
TEST_F(FaxRelayTrackList, EntriesTakeWhatTheirDeviceReports)
{
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_LOCAL_MACHINE, kSettingsKey), ERROR_SUCCESS);
    ASSERT_EQ(key.setDword(L"TraceTrackList", 1), ERROR_SUCCESS);
    plat::TraceCapture trace;
    const std::int64_t t0 = now() - 20000;
    module_.AddTrackEntries({entry(1, L"10.0.0.1", L"a", t0), entry(2, L"10.0.0.1", L"b", t0),
                             entry(3, L"10.0.0.4", L"", t0), entry(4, L"10.0.0.4", L"", t0),
                             entry(5, L"10.0.0.4", L"", t0), entry(6, L"10.0.0.4", L"", t0)});
    script().fastJournal[L"10.0.0.1"] = {S_OK, {}};
    script().fastJournal[L"10.0.0.4"] = {
        S_OK, {{3, 0x117}, {3, 26}, {3, 24}, {4, 0x117}, {4, 0x118}, {5, 0x11B}, {6, 24}, {6, 0x117}}};
    module_.UpdateTrackList();
    EXPECT_EQ(faxrelaytest::callCount(L"QueryJournalFast 10.0.0.1"), 2);
    EXPECT_TRUE(called(L"SetCommunityName a"));
    EXPECT_TRUE(called(L"SetCommunityName b"));
    EXPECT_EQ(faxrelaytest::callCount(L"QueryJournalFast 10.0.0.4"), 1);
    EXPECT_TRUE(trace.contains("Removing from track list [completed]\n JobID=3 State=26 "));
    EXPECT_TRUE(trace.contains("Removing from track list [completed]\n JobID=5 State=283 "));
    EXPECT_TRUE(trace.contains("Removing from track list [completed]\n JobID=6 State=24 "));
    const std::vector<TrackEntry> track = module_.TrackListCopy();
    ASSERT_EQ(track.size(), 3u);
    EXPECT_EQ(track[0].JobID, 1u);
    EXPECT_EQ(track[1].JobID, 2u);
    EXPECT_EQ(msOf(track[0].TimeNextQuery), now() + 2000);
    EXPECT_EQ(msOf(track[1].TimeNextQuery), now() + 2000);
    EXPECT_EQ(track[2].JobID, 4u);
    EXPECT_EQ(track[2].Status, 0x118u); // the last report, none being final
    EXPECT_TRUE(trace.contains("JobID=4 State=24 (completed=F)"));
}

// An entry whose device never answers goes after five days, and its job stops waiting, also one the
// device last told in progress (a redial, the fax going out).
TEST_F(FaxRelayTrackList, EntriesExpireAfterFiveDays)
{
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_LOCAL_MACHINE, kSettingsKey), ERROR_SUCCESS);
    ASSERT_EQ(key.setDword(L"TraceTrackList", 1), ERROR_SUCCESS);
    plat::TraceCapture trace;
    const ULONG fax = faxrelaytest::addFax(L"", L"root");
    const ULONG waiting = faxrelaytest::addJob(fax, 23);
    const ULONG redialling = faxrelaytest::addJob(fax, JS_LINE_BUSY | JS_NOT_COMPLETED);
    const ULONG other = faxrelaytest::addJob(fax, 23);
    const std::int64_t t0 = now();
    module_.AddTrackEntries(
        {entry(waiting, L"10.0.0.1", L"", t0), entry(redialling, L"10.0.0.1", L"", t0, 0x11F)});
    clock_->advance(432000000);
    module_.UpdateTrackList();
    EXPECT_EQ(module_.TrackListCopy().size(), 2u); // not yet past its five days
    clock_->advance(1000);
    module_.UpdateTrackList();
    EXPECT_TRUE(module_.TrackListCopy().empty());
    EXPECT_EQ(script().jobs[waiting].JobState, 0);
    EXPECT_EQ(script().jobs[redialling].JobState, 0);
    EXPECT_EQ(script().jobs[other].JobState, 23);
    EXPECT_TRUE(trace.contains("Removing from track list [T>track time]\n JobID=" + std::to_string(waiting)));
    EXPECT_TRUE(trace.contains("<<< Empty >>>"));
    EXPECT_TRUE(trace.contains("END CFaxManager::UpdateTrackList"));
}

// The follow keeps the monotonic clock's pace: a wall clock set back an hour delays no query, one
// set forward by days ends neither the follow nor its job, by the track list or the job sweep.
TEST_F(FaxRelayTrackList, AWallClockSetBackOrForwardMovesNoFollow)
{
    clock_->wallFromNow();
    const ULONG fax = faxrelaytest::addFax(L"", L"root");
    const ULONG job = faxrelaytest::addJob(fax, 23);
    module_.AddTrackEntries({entry(job, L"10.0.0.1", L"", module_.TrackNowMs())});
    script().fastJournal[L"10.0.0.1"] = {S_OK, {}};
    clock_->shiftWall(-3600000);
    clock_->advance(20000);
    module_.UpdateTrackList();
    EXPECT_EQ(faxrelaytest::callCount(L"QueryJournalFast 10.0.0.1"), 1);

    clock_->shiftWall(3600000 + 6LL * 86400000);
    clock_->advance(2000);
    module_.UpdateTrackList();
    module_.ExpireWaitingJobs(nullptr);
    ASSERT_EQ(module_.TrackListCopy().size(), 1u);
    EXPECT_EQ(faxrelaytest::callCount(L"QueryJournalFast 10.0.0.1"), 2);
    EXPECT_EQ(script().jobs[job].JobState, 23);

    // Five days on the monotonic clock still end it.
    clock_->advance(432000000);
    module_.UpdateTrackList();
    EXPECT_TRUE(module_.TrackListCopy().empty());
    EXPECT_EQ(script().jobs[job].JobState, 0);
}

// The pending entries survive a restart in the registry, 101 of them as 00 to 100, in order; a
// final one is not kept, a subkey without its next time ends the list.
TEST_F(FaxRelayTrackList, PendingEntriesSurviveARestart)
{
    std::vector<TrackEntry> entries;
    for (std::uint32_t i = 1; i <= 101; ++i)
        entries.push_back(entry(i, L"10.0.0.1", i % 2 ? L"public" : L"", now() - i * 1000));
    entries.push_back(entry(500, L"10.0.0.1", L"", now(), 24));
    module_.AddTrackEntries(entries);
    module_.SaveTrackList();
    plat::RegKey list;
    ASSERT_EQ(list.open(HKEY_LOCAL_MACHINE, kTrackListKey), ERROR_SUCCESS);
    const std::vector<std::wstring> names = list.subKeyNames();
    EXPECT_EQ(names.size(), 101u);
    EXPECT_NE(std::find(names.begin(), names.end(), L"00"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), L"100"), names.end());
    {
        plat::RegKey first;
        ASSERT_EQ(first.open(list.handle(), L"00"), ERROR_SUCCESS);
        EXPECT_EQ(first.getDword(L"JobID"), std::optional<DWORD>(1));
        EXPECT_EQ(first.getString(L"Community"), std::optional<std::wstring>(L"public"));
        DWORD type = 0;
        EXPECT_EQ(first.getBinary(L"TimeNextQuery", &type)->size(), 16u);
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    }
    CFaxRelayModule restarted;
    restarted.LoadTrackList();
    const std::vector<TrackEntry> loaded = restarted.TrackListCopy();
    ASSERT_EQ(loaded.size(), 101u);
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(loaded[i].JobID, i + 1);
        EXPECT_EQ(msOf(loaded[i].TimeDownload), msOf(entries[i].TimeDownload));
    }

    // Without "TimeNextQuery" at 50 the load stops there.
    {
        plat::RegKey fifty;
        ASSERT_EQ(fifty.open(list.handle(), L"50", KEY_ALL_ACCESS), ERROR_SUCCESS);
        ASSERT_EQ(fifty.deleteValue(L"TimeNextQuery"), ERROR_SUCCESS);
    }
    CFaxRelayModule again;
    again.LoadTrackList();
    EXPECT_EQ(again.TrackListCopy().size(), 50u);
}

} // namespace
