// The engine's sending and resending threads, print jobs and received faxes: the notifications to
// the package, the job records of a send and their fate, the print queue shared by the logon
// session, cancels, and the records and images of printed and received faxes.
#include "CFaxCore.h"
#include "EngineSupport.h"
#include "Image.h"
#include "fax_device.h"

#include "plat/folders.h"
#include "plat/named.h"
#include "plat/path.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/child.h"
#include "qvrtest/fakeclock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <unistd.h>

using faxtest::FaxDevice;
using faxtest::GreyBlock;
namespace fs = std::filesystem;

namespace {

// What the package would hear: every notification, in order.
class Recorder final : public plat::com::ComObject<IFaxPackageCallback> {
public:
    struct Message {
        UINT type;
        LONG w;
        ULONG d;
    };
    HRESULT Callback(UINT uMsg, LONG wParam, ULONG dwParam) override
    {
        std::lock_guard l(m_lock);
        m_messages.push_back({uMsg, wParam, dwParam});
        m_changed.notify_all();
        return S_OK;
    }
    // The result of the n-th "Sent" (from 1), waited for at most 60 s; 1 when none came.
    HRESULT Sent(std::size_t n = 1)
    {
        std::unique_lock l(m_lock);
        m_changed.wait_for(l, std::chrono::seconds(60), [&] { return SentCount() >= n; });
        std::size_t seen = 0;
        for (const Message& m : m_messages)
            if (m.type == FAXCORE_CALLBACK_SENT && ++seen == n)
                return m.w;
        return 1;
    }
    std::vector<Message> Messages()
    {
        std::lock_guard l(m_lock);
        return m_messages;
    }

private:
    std::size_t SentCount() const
    {
        std::size_t n = 0;
        for (const Message& m : m_messages)
            n += m.type == FAXCORE_CALLBACK_SENT;
        return n;
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Message> m_messages;
};

// A print job's bytes: the page blocks with a few bytes between them, and their offsets.
struct PrintJob {
    std::vector<std::uint8_t> bytes;
    std::vector<ULONG> offsets;
    explicit PrintJob(const std::vector<GreyBlock>& blocks)
    {
        for (const GreyBlock& b : blocks) {
            bytes.insert(bytes.end(), {0, 1, 2});
            offsets.push_back(static_cast<ULONG>(bytes.size()));
            const auto* h = reinterpret_cast<const std::uint8_t*>(&b.header);
            bytes.insert(bytes.end(), h, h + sizeof b.header);
            bytes.insert(bytes.end(), b.pixels.begin(), b.pixels.end());
        }
    }
    HRESULT Into(CFaxCore& core, ULONG* id)
    {
        return core.ProcessPrintJobFile(
            reinterpret_cast<LONG_PTR>(bytes.data()), static_cast<ULONG>(bytes.size()),
            reinterpret_cast<LONG_PTR>(offsets.data()), static_cast<LONG>(offsets.size()), id);
    }
};

FaxRecord Fax(CFaxCore& core, DWORD id)
{
    FaxRecord r{};
    EXPECT_EQ(core.GetFaxRecord(id, reinterpret_cast<LONG_PTR>(&r), FAX_RECORD_SIZE), S_OK);
    return r;
}

JobRecord Job(CFaxCore& core, DWORD id)
{
    JobRecord r{};
    EXPECT_EQ(core.GetJobRecord(id, reinterpret_cast<LONG_PTR>(&r), JOB_RECORD_SIZE), S_OK);
    return r;
}

std::vector<DWORD> Ids(CFaxCore& core, bool jobs)
{
    std::vector<DWORD> out;
    DWORD id = 0;
    for (HRESULT hr = jobs ? core.GetFirstJobID(&id) : core.GetFirstFaxID(&id); hr == S_OK;
         hr = jobs ? core.GetNextJobID(id, &id) : core.GetNextFaxID(id, &id))
        out.push_back(id);
    return out;
}

std::wstring Text(const char16_t* field, std::size_t size)
{
    std::size_t n = 0;
    while (n < size && field[n])
        ++n;
    return plat::fromUtf16(std::u16string_view(field, n));
}

// An engine with a printed fax of `pages` pages selected, the callback set, the recipients added.
struct Sender {
    ComPtr<CFaxCore> core = plat::com::makeObject<CFaxCore>();
    ComPtr<Recorder> events = plat::com::makeObject<Recorder>();
    ULONG fax = 0;
    Sender(std::size_t pages, const std::vector<std::wstring>& numbers, const std::string& device)
    {
        std::vector<GreyBlock> blocks;
        for (std::size_t i = 0; i < pages; ++i)
            blocks.emplace_back(600, 700, static_cast<unsigned>(i));
        EXPECT_EQ(PrintJob(blocks).Into(*core, &fax), S_OK);
        core->SetCallback(events.get());
        EXPECT_EQ(core->SelectFax(fax), S_OK);
        for (std::size_t i = 0; i < numbers.size(); ++i)
            EXPECT_EQ(core->AddRecipient(BSTR(L"Name " + std::to_wstring(i)), BSTR(numbers[i])), S_OK);
        core->SelectDevice(BSTR(plat::fromUtf8(device)));
    }
    ~Sender() { core->SetCallback(nullptr); }
};

} // namespace

// Three pages: "Progress" four times (0 to 3 of 3), a record in state 5 with a three-page image;
// the same job into that fax keeps its id and replaces its image; no page changes nothing; a
// cancelled engine or a block past the data leave no record and no file behind.
TEST(FaxPrintJob, PagesIntoTheFaxRecord)
{
    auto core = plat::com::makeObject<CFaxCore>();
    auto events = plat::com::makeObject<Recorder>();
    core->SetCallback(events.get());
    ULONG id = 0;
    PrintJob job({GreyBlock(400, 500, 1), GreyBlock(500, 400, 2), GreyBlock(400, 500, 3)});
    ASSERT_EQ(job.Into(*core, &id), S_OK);
    const std::vector<Recorder::Message> progress = events->Messages();
    ASSERT_EQ(progress.size(), 4u);
    for (ULONG i = 0; i < 4; ++i) {
        EXPECT_EQ(progress[i].type, FAXCORE_CALLBACK_PROGRESS);
        EXPECT_EQ(progress[i].w, FN_PAGE_CONVERTED);
        EXPECT_EQ(progress[i].d, (3u << 16) | i);
    }
    FaxRecord fax = Fax(*core, id);
    EXPECT_EQ(fax.State, 5);
    const fs::path image = plat::toPath(Text(fax.ImageFile, std::size(fax.ImageFile)));
    char name[16];
    std::snprintf(name, sizeof name, "%09u", static_cast<unsigned>(id));
    EXPECT_EQ(image.filename(), name);
    auto file = Image::FromFile(image);
    ASSERT_TRUE(file);
    EXPECT_EQ(GetFrameCount(*file), 3u);

    ULONG same = id;
    ASSERT_EQ(PrintJob({GreyBlock(300, 400)}).Into(*core, &same), S_OK);
    EXPECT_EQ(same, id);
    EXPECT_EQ(GetFrameCount(*Image::FromFile(image)), 1u);
    ULONG missing = id + 1000;
    EXPECT_EQ(PrintJob({GreyBlock(300, 400)}).Into(*core, &missing), E_FE_RECORD_NOT_FOUND);
    EXPECT_FALSE(fs::exists(image.parent_path() / (std::string(name, 6) + "xxx")));
    ASSERT_EQ(Ids(*core, false).size(), 1u);

    EXPECT_EQ(core->ProcessPrintJobFile(0, 0, 0, 0, nullptr), S_OK);
    PrintJob damaged({GreyBlock(300, 400)});
    damaged.offsets[0] = static_cast<ULONG>(damaged.bytes.size() - 10);
    EXPECT_EQ(damaged.Into(*core, nullptr), E_FE_DATA_DAMAGED);
    core->Cancel();
    EXPECT_EQ(job.Into(*core, nullptr), E_FE_ABORTED);
    EXPECT_EQ(Ids(*core, false).size(), 1u);
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(image.parent_path()))
        files += e.path().filename().string().rfind("mibo4", 0) == 0;
    EXPECT_EQ(files, 0u) << "no temporary page image is left";
    core->SetCallback(nullptr);
}

// A received image is copied under a name of its own with its extension, its fax record flagged
// received and its job in state 20; an image that cannot be copied leaves no fax record.
TEST(FaxPrintJob, ReceivedFaxes)
{
    auto core = plat::com::makeObject<CFaxCore>();
    const fs::path source = faxtest::WriteFaxImage("incoming.tif", {GreyBlock(300, 400)});
    ULONG fax = 0, job = 0, second = 0;
    ASSERT_EQ(core->AddReceivedFax(BSTR(plat::toWide(source)), &fax, &job), S_OK);
    ASSERT_EQ(core->AddReceivedFax(BSTR(plat::toWide(source)), &second, nullptr), S_OK);
    const FaxRecord record = Fax(*core, fax);
    EXPECT_TRUE(record.head.Flags & FAX_RECEIVED);
    const fs::path copy = plat::toPath(Text(record.ImageFile, std::size(record.ImageFile)));
    EXPECT_EQ(copy.parent_path(), core->DataFolder());
    EXPECT_EQ(copy.filename().string().rfind("rcv", 0), 0u);
    EXPECT_EQ(copy.extension(), ".tif");
    EXPECT_EQ(fs::file_size(copy), fs::file_size(source));
    EXPECT_NE(Text(Fax(*core, second).ImageFile, 256), plat::toWide(copy)) << "each fax has its own copy";
    const JobRecord received = Job(*core, job);
    EXPECT_EQ(received.JobState, JS_RECEIVED);
    EXPECT_EQ(received.RefFaxID, fax);

    const std::size_t faxes = Ids(*core, false).size();
    EXPECT_EQ(core->AddReceivedFax(BSTR(plat::toWide(plat::tempDir() / "gone.tif")), &fax, &job),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(fax, 0u);
    EXPECT_EQ(job, 0u);
    EXPECT_EQ(Ids(*core, false).size(), faxes);
}

// A received fax refused while the job file cannot be used (here one of a newer layout) leaves
// neither its fax record nor its image copy, and the refusal is told.
TEST(FaxPrintJob, ReceivedFaxRefusedWithAnUnusableJobFileLeavesNothing)
{
    fs::path folder;
    {
        auto first = plat::com::makeObject<CFaxCore>();
        folder = first->DataFolder();
    }
    std::string newer(28 + JOB_RECORD_SIZE, '\0');
    newer[0] = 28;
    std::ofstream(folder / "JobRecs.bin", std::ios::binary | std::ios::trunc) << newer;
    const fs::path source = faxtest::WriteFaxImage("incoming.tif", {GreyBlock(300, 400)});
    auto core = plat::com::makeObject<CFaxCore>();
    plat::TraceCapture trace;
    ULONG fax = 1, job = 1;
    EXPECT_EQ(core->AddReceivedFax(BSTR(plat::toWide(source)), &fax, &job), E_FE_INVALID_HEADER);
    EXPECT_EQ(fax, 0u);
    EXPECT_EQ(job, 0u);
    EXPECT_TRUE(Ids(*core, false).empty()) << "no fax record stays";
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_NE(e.path().filename().string().rfind("rcv", 0), 0u) << e.path() << " stayed";
    EXPECT_TRUE(trace.contains("The received fax " + source.string() +
                               " was refused (hr=80405003); its record and image copy were removed."));
    EXPECT_TRUE(fs::exists(source));
}

// The child side: holds the logon session's print queue until it is killed.
TEST(FaxSendingChild, DISABLED_QueueHolder)
{
    ASSERT_EQ(qvrtest::childRole(), "queue");
    plat::NamedMutex queue;
    queue.create(L"CALDER_Print_Queue");
    ASSERT_EQ(queue.wait(0), plat::MutexWait::acquired);
    qvrtest::childSay("holding");
    ::sleep(60);
    _exit(0);
}

// No recipient: "Sent" with E_FE_INVALID_FAX_NUMBER. A queue another process keeps for more than
// 10 s: "Sent" with E_FE_BUSY and no job. Without a callback the debugger message says "Sent".
TEST(FaxSending, NoRecipientAndABusyQueue)
{
    qvrtest::ScopedFakeClock clock;
    Sender none(1, {}, "127.0.0.1");
    ASSERT_EQ(none.core->StartSending(), S_OK);
    EXPECT_EQ(none.events->Sent(), E_FE_INVALID_FAX_NUMBER);

    qvrtest::Child child;
    ASSERT_TRUE(child.startSelf("FaxSendingChild.DISABLED_QueueHolder", {{"QVR_CHILD_ROLE", "queue"}}));
    ASSERT_TRUE(child.waitForOutput("holding", 10000)) << child.output();
    Sender busy(1, {L"0123"}, "127.0.0.1");
    ASSERT_EQ(busy.core->StartSending(), S_OK);
    EXPECT_EQ(busy.events->Sent(), E_FE_BUSY);
    EXPECT_TRUE(Ids(*busy.core, true).empty());

    plat::TraceCapture trace;
    busy.core->SetCallback(nullptr);
    ASSERT_EQ(busy.core->StartSending(), S_OK);
    busy.core->Cancel();
    for (int i = 0; i < 2000 && !trace.contains("Can't send msg='Sent'"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(trace.contains("CFaxCore::SendingThread(): Can't send msg='Sent'"));
    child.kill();
}

// Three recipients: three jobs in state 23 with their entries, the page count and the fax, their
// numbers at the device with the low 16 bits of their ids; a second start while the first waits for
// the fax (another engine holds its reservation) is refused.
TEST(FaxSending, ThreeRecipientsThreeJobs)
{
    qvrtest::ScopedFakeClock clock;
    FaxDevice device;
    Sender s(2, {L"+1 (2) 3-4", L"555 0100", L"#77"}, device.ip());
    auto other = plat::com::makeObject<CFaxCore>();
    ASSERT_EQ(other->LockFaxStorage(s.fax, 0), S_OK);
    ASSERT_EQ(s.core->StartSending(), S_OK);
    EXPECT_EQ(s.core->StartSending(), E_FAIL) << "one send at a time";
    ASSERT_EQ(other->UnlockFaxStorage(s.fax), S_OK);
    ASSERT_EQ(s.events->Sent(), S_FE_FINISHED);
    const std::vector<DWORD> jobs = Ids(*s.core, true);
    ASSERT_EQ(jobs.size(), 3u);
    const wchar_t* entries[] = {L"+123-4\tName 0", L"5550100\tName 1", L"#77\tName 2"};
    for (std::size_t i = 0; i < 3; ++i) {
        const JobRecord job = Job(*s.core, jobs[i]);
        EXPECT_EQ(job.JobState, JS_SENDING);
        EXPECT_EQ(job.RefFaxID, s.fax);
        EXPECT_EQ(job.TotalPages, 2);
        EXPECT_EQ(Text(job.szRecipient, 512), entries[i]);
        EXPECT_EQ(Text(job.szDeviceModel, 40), L"X 100");
        EXPECT_TRUE(job.head.Flags & JOB_DEVICE_IPV4);
        EXPECT_NE(job.TimePCStart.year, 0);
    }
    const devsim::FaxRecords r = device.settle([](const auto& r) { return r.jobEnds == 1; });
    ASSERT_EQ(r.headers.size(), 1u);
    const std::vector<std::pair<std::uint16_t, std::string>> addressees = {
        {static_cast<std::uint16_t>(jobs[0]), "+123-4"},
        {static_cast<std::uint16_t>(jobs[1]), "5550100"},
        {static_cast<std::uint16_t>(jobs[2]), "#77"}};
    EXPECT_EQ(r.headers[0].addressees, addressees);
    EXPECT_EQ(s.core->DestroySelectedFax(), E_FE_RECORD_PROTECTED) << "the fax has its jobs";
}

// A send refused for the account's quota leaves its jobs in state 34; one whose device cannot be
// reached keeps its job as failed (25), one cancelled as it reaches the device as cancelled (26), so
// the journal tells each and the fax can be sent again.
TEST(FaxSending, RefusedAndUnreachable)
{
    qvrtest::ScopedFakeClock clock;
    FaxDevice quota([](devsim::Description& d) {
        d.fax.caps = 0x01;
        d.fax.accounts = {{0, 0, 0}};
    });
    Sender refused(1, {L"0123", L"4567"}, quota.ip());
    refused.core->SetCredentials(BSTR(L"ann"), BSTR(L"pw"), 0);
    ASSERT_EQ(refused.core->StartSending(), S_OK);
    EXPECT_EQ(refused.events->Sent(), E_FE_MFP_EXCEEDED_QUOTA);
    const std::vector<DWORD> jobs = Ids(*refused.core, true);
    ASSERT_EQ(jobs.size(), 2u);
    for (DWORD id : jobs)
        EXPECT_EQ(Job(*refused.core, id).JobState, JS_QUOTA_EXCEEDED);

    qvrtest::LoopbackAddress nobody;
    Sender lost(1, {L"0123"}, nobody.ip());
    ASSERT_EQ(lost.core->StartSending(), S_OK);
    EXPECT_EQ(lost.events->Sent(), E_FE_DEVICE_IO_ERROR);
    const std::vector<DWORD> all = Ids(*lost.core, true);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(Job(*lost.core, all[2]).JobState, JS_FAILED);
    EXPECT_EQ(Job(*lost.core, all[2]).RefFaxID, lost.fax);

    FaxDevice device;
    Sender cancelled(1, {L"0123"}, device.ip());
    ASSERT_EQ(cancelled.core->Cancel(), S_OK);
    EXPECT_EQ(cancelled.core->SendFax(cancelled.fax), E_FE_ABORTED);
    const std::vector<DWORD> now = Ids(*cancelled.core, true);
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(Job(*cancelled.core, now[3]).JobState, JS_CANCELED);
}

// Resending {A, 0, B, 0xFFFFFFFF} cancelled in A's resend: A and B in state 26 and S_FE_CANCELED; a
// second resend while one runs is refused; a resend of A alone goes to A's number with A's id.
TEST(FaxResending, CancelledResendMarksTheRest)
{
    qvrtest::ScopedFakeClock clock;
    FaxDevice device;
    Sender s(1, {L"0123", L"4567"}, device.ip());
    ASSERT_EQ(s.core->StartSending(), S_OK);
    ASSERT_EQ(s.events->Sent(), S_FE_FINISHED);
    const std::vector<DWORD> jobs = Ids(*s.core, true);
    ASSERT_EQ(jobs.size(), 2u);
    ULONG none[] = {0};
    EXPECT_EQ(s.core->StartResending(reinterpret_cast<LONG_PTR>(none), 0), E_INVALIDARG);

    // The resend waits for A, which another engine holds, until the cancel is in.
    auto other = plat::com::makeObject<CFaxCore>();
    ASSERT_EQ(other->LockJobStorage(jobs[0], 0), S_OK);
    ULONG ids[] = {jobs[0], 0, jobs[1], 0xFFFFFFFFu};
    ASSERT_EQ(s.core->StartResending(reinterpret_cast<LONG_PTR>(ids), 4), S_OK);
    EXPECT_EQ(s.core->StartResending(reinterpret_cast<LONG_PTR>(ids), 4), E_FAIL);
    ASSERT_EQ(s.core->Cancel(), S_OK);
    ASSERT_EQ(other->UnlockJobStorage(jobs[0]), S_OK);
    EXPECT_EQ(s.events->Sent(2), S_FE_CANCELED);
    for (DWORD id : jobs)
        EXPECT_EQ(Job(*s.core, id).JobState, JS_CANCELED);

    device.sim->fax()->clearRecords();
    ULONG first[] = {jobs[0]};
    ASSERT_EQ(s.core->StartResending(reinterpret_cast<LONG_PTR>(first), 1), S_OK);
    EXPECT_EQ(s.events->Sent(3), S_FE_FINISHED);
    EXPECT_EQ(Job(*s.core, jobs[0]).JobState, JS_SENDING);
    const devsim::FaxRecords r = device.settle([](const auto& r) { return r.jobEnds == 1; });
    ASSERT_EQ(r.headers.size(), 1u);
    EXPECT_EQ(r.headers[0].addressees, (std::vector<std::pair<std::uint16_t, std::string>>{
                                           {static_cast<std::uint16_t>(jobs[0]), "0123"}}));
}
