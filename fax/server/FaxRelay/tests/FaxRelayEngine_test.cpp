// The fax server on the engine library's own fax package, sending to the simulated device's fax
// unit over the network and over the loopback USB backend: print jobs become faxes, sends are
// followed and cancelled, the journal, jobs and faxes, images, device accounts and the last change.
#include "CFaxRelayModule.h"
#include "FaxRelayPackage.h"

#include "fax_agents.h"

#include <faxcommon/PipeClient.h>
#include <faxcommon/StoredFax.h>

#include <plat/com.h>
#include <plat/folders.h>
#include <plat/text.h>
#include <plat/trace.h>

#include "devsim/device.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace faxrelay;
using faxpipe::GetU32;
using faxpipe::PutU32;
namespace fs = std::filesystem;

// An exchange's own bound, on the test clock: one it never reaches. The test's exchanges wait for
// their reply in real time, which moves no time of the server (RealSleepsHere), and end within a
// real bound (RealBound); the journal's reader, which takes no cancel, within the test's time-out.
constexpr DWORD kTimeout = 0xFFFFFFFF;
constexpr const wchar_t* kPort = L"CALDER PC Fax Port";
constexpr std::uint32_t kPageMagic = 0x70616765;

// A fax port's pipe naming the device (empty: the local one) and its community.
struct PortOwner {
    static constexpr const char* kPipeOwnerName = "FaxPort";
    std::wstring address, community = L"public";
    HRESULT OnMessage(const faxpipe::PipeCaller&, std::string& request, faxpipe::PipeReply& reply)
    {
        faxpipe::PutText16(request, 12, 520,
                           GetU32(request, 0) == faxpipe::FAXWATCH_CMD_GET_PORT_INFO ? address : community);
        reply.useRequest();
        return S_OK;
    }
};

std::string request(std::uint32_t command)
{
    std::string r(faxpipe::kRequestSize, '\0');
    PutU32(r, 0, command);
    return r;
}

// A print job's data: page blocks of grey bars, `pages` of them.
fs::path printJob(const char* name, int pages)
{
    const std::uint32_t w = 1678, h = 600, row = (w + 3) & ~3u;
    std::string bytes;
    for (int p = 0; p < pages; ++p) {
        const std::uint32_t header[5] = {kPageMagic, 20, row * h, w, h};
        bytes.append(reinterpret_cast<const char*>(header), sizeof header);
        std::string pixels(std::size_t(row) * h, '\xFF');
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                if ((x / (60 + 20 * p)) % 2)
                    pixels[std::size_t(y) * row + x] = 0;
        bytes += pixels;
    }
    const fs::path file = plat::tempDir() / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

// The intake block of 16 and 26 as the port's user sends it.
std::string jobRequest(std::uint32_t command, const fs::path& data)
{
    std::string r = request(command);
    PutU32(r, 12, 2608);
    faxpipe::PutText16(r, 20, 520, plat::fromUtf8(data.string()));
    faxpipe::PutText16(r, 540, 520, L"\\\\desk");
    faxpipe::PutText16(r, 1060, 520, L"root");
    faxpipe::PutText16(r, 1580, 520, L"CALDER PC Fax");
    faxpipe::PutText16(r, 2100, 520, L"Letter.odt");
    return r;
}

// A send of the fax to the numbers through the test's port.
std::string sendRequest(std::uint32_t faxId, std::initializer_list<const wchar_t*> numbers)
{
    std::string r = request(faxpipe::FAXWATCH_CMD_FAX_START_SEND);
    PutU32(r, 4, faxId);
    PutU32(r, 12, 2408);
    faxpipe::PutText16(r, 16, 520, kPort);
    std::size_t at = 536;
    for (const wchar_t* n : numbers) {
        faxpipe::PutText16(r, at, 2 * (std::wcslen(n) + 1), n);
        at += 2 * (std::wcslen(n) + 1);
    }
    return r;
}

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The test's exchanges in its scope wait for their reply in real time, and those given its cancel
// end once half a minute of it passed. Waiting on the test clock, an exchange moved it on as it went,
// by minutes a second under load: a bound of minutes passed while a busy server (a page converted)
// still worked, and the server's own times (a task's outcome kept) ran out meanwhile.
class RealBound {
public:
    RealBound()
        : watch_([this] {
              std::unique_lock<std::mutex> l(lock_);
              if (!ended_.wait_for(l, std::chrono::seconds(30), [this] { return done_; }))
                  cancel_.Cancel();
          })
    {
    }
    ~RealBound()
    {
        {
            std::lock_guard<std::mutex> l(lock_);
            done_ = true;
        }
        ended_.notify_all();
        watch_.join();
    }
    RealBound(const RealBound&) = delete;
    RealBound& operator=(const RealBound&) = delete;
    faxpipe::PipeCancel* cancel() { return &cancel_; }

private:
    qvrtest::RealSleepsHere here_;
    faxpipe::PipeCancel cancel_;
    std::mutex lock_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread watch_;
};

// The simulated fax device (FAX3, so on port 9402) with SNMP from devsim's responder; also on the
// loopback USB backend when `usb`.
struct Device {
    explicit Device(const std::function<void(devsim::Description&)>& edit = {}, bool usb = false)
    {
        devsim::Description d;
        d.model = "QVR F100";
        d.snmp = faxtest::FaxAgentSnmp("MFG:Calder;CMD:PCL;MDL:QVR F100;MODE:PCL,FAX3;");
        d.fax.present = true;
        d.fax.fax3 = true;
        if (edit)
            edit(d);
        if (usb) {
            d.usb.productId = 0x0010;
            d.usb.deviceId = "MFG:Calder;MDL:QVR F100;MODE:PCL,FAX3;";
        }
        devsim::Options o = devsim::Options::at(address.ip());
        o.snmpResponder = true;
        if (usb)
            o.usbSocket = qvrtest::currentHome().tmp() / "usb-fax.sock";
        sim = std::make_unique<devsim::Device>(d, o);
        sim->start();
        if (usb)
            setenv("QVR_USB_BACKEND", ("loopback:" + o.usbSocket.string()).c_str(), 1);
    }
    ~Device() { unsetenv("QVR_USB_BACKEND"); }
    std::wstring ip() const { return plat::fromUtf8(address.ip()); }
    // The records once `done` holds of them (at most 10 s).
    devsim::FaxRecords settle(const std::function<bool(const devsim::FaxRecords&)>& done) const
    {
        for (int i = 0; i < 1000; ++i) {
            devsim::FaxRecords r = sim->fax()->records();
            if (done(r))
                return r;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return sim->fax()->records();
    }
    qvrtest::LoopbackAddress address;
    std::unique_ptr<devsim::Device> sim;
};

class FaxRelayEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(plat::com::registerInprocServer(CLSID_FaxPackage, QVR_FAXCORE, false), S_OK);
        ASSERT_EQ(plat::com::registerInprocServer(CLSID_DeviceEngine, QVR_FAXCORE, false), S_OK);
        ASSERT_EQ(port_.Start(std::wstring(L"\\\\.\\pipe\\") + kPort), S_OK);
        ASSERT_EQ(module_.pipeServer().Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)),
                  S_OK);
    }
    void TearDown() override { module_.StopWorker(); }
    HRESULT call(std::string& r)
    {
        std::string reply(faxpipe::kRequestSize, '\0');
        RealBound bound;
        const HRESULT hr =
            faxpipe::SendFaxRelayRequest(nullptr, r.data(), reply.data(), kTimeout, bound.cancel());
        r = reply;
        return hr;
    }
    // A large reply (10, 12, 21) of the request.
    std::string callLarge(const std::string& r)
    {
        std::string copy = r, reply;
        RealBound bound;
        EXPECT_EQ(faxpipe::SendFaxRelayRequestLarge(nullptr, copy.data(), &reply, kTimeout, bound.cancel()),
                  S_OK);
        return reply;
    }
    bool readJournal(std::vector<faxpipe::FaxJournalEntry>& journal)
    {
        const qvrtest::RealSleepsHere here;
        return faxpipe::ReadFaxJournal(journal, kTimeout);
    }
    // A new fax of the print job (16, converted by the package).
    std::uint32_t convertedFax(int pages)
    {
        std::string r = jobRequest(faxpipe::FAXWATCH_CMD_PROCESS_JOB, printJob("job.prn", pages));
        EXPECT_EQ(call(r), S_OK);
        EXPECT_EQ(GetU32(r, 8), 0u);
        return GetU32(r, 4);
    }
    // The fax's record as the package keeps it.
    FaxRecord faxRecord(std::uint32_t id)
    {
        ComScope com;
        RequestPackage p;
        FaxRecord record{};
        EXPECT_EQ(p.open(false), S_OK);
        EXPECT_EQ(ReadFaxRecord(p.get(), id, record), S_OK);
        return record;
    }
    std::vector<JobRecord> jobsOf(std::uint32_t faxId)
    {
        RequestPackage p;
        std::vector<JobRecord> out;
        EXPECT_EQ(p.open(false), S_OK);
        EXPECT_EQ(p->LockJobStorage(0, 5000), S_OK);
        ULONG id = 0;
        for (HRESULT hr = p->GetFirstJobID(&id); hr == S_OK; hr = p->GetNextJobID(id, &id)) {
            JobRecord job{};
            if (SUCCEEDED(ReadJobRecord(p.get(), id, job)) && job.RefFaxID == faxId)
                out.push_back(job);
        }
        p->UnlockJobStorage(0);
        return out;
    }
    // Sends the fax to the number (7) and follows the send to its end: its result.
    HRESULT sendToItsEnd(std::uint32_t fax, const wchar_t* number)
    {
        std::string r = sendRequest(fax, {number}), progress;
        const HRESULT hr = call(r);
        return FAILED(hr) ? hr : follow(GetU32(r, 4), progress);
    }
    // Follows the task (8) until it is done: its result and the progress reply.
    HRESULT follow(std::uint32_t task, std::string& progress, int seconds = 60)
    {
        for (int i = 0; i < seconds * 50; ++i) {
            progress = request(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS);
            PutU32(progress, 4, task);
            EXPECT_EQ(call(progress), S_OK);
            if (GetU32(progress, 4) == 2)
                return static_cast<HRESULT>(GetU32(progress, 8));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    }
    // The fax protocol's pauses pass at once.
    std::unique_ptr<qvrtest::ScopedFakeClock> clock_ = std::make_unique<qvrtest::ScopedFakeClock>();
    PortOwner portOwner_;
    faxpipe::CPipeServerT<PortOwner> port_{portOwner_};
    CFaxRelayModule module_;
};

// A print job converted (16) and a port's page file taken as the image (26) are faxes of the
// account the port names; the second is sent to two numbers (7), followed (8) to its end with both
// device jobs listed and tracked, and the device decodes its pages; the journal (10) lists the jobs,
// a device journal query (11) brings the device's outcomes into the task's journal (10 with its id).
TEST_F(FaxRelayEngine, PrintJobsBecomeFaxesThatAreSentFollowedAndJournalled)
{
    Device device;
    portOwner_.address = device.ip();
    const std::uint32_t converted = convertedFax(2);
    ASSERT_NE(converted, 0u);
    const FaxRecord first = faxRecord(converted);
    EXPECT_EQ(RecordText(first.szUser, 260), L"root");
    EXPECT_EQ(RecordText(first.szComputer, 260), L"desk");
    EXPECT_EQ(RecordText(first.szDocument, 260), L"Letter.odt");
    const std::string image = readFile(plat::toUtf8(RecordText(first.ImageFile, 256)));
    ASSERT_GT(image.size(), 100u);
    EXPECT_TRUE(image.rfind("II*", 0) == 0 || image.rfind("MM", 0) == 0) << "a TIFF";

    // The port's page file: a fax image as it stands.
    const fs::path pageFile = plat::tempDir() / "pages.tif";
    std::ofstream(pageFile, std::ios::binary) << image;
    std::string r = jobRequest(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2, pageFile);
    ASSERT_EQ(call(r), S_OK);
    ASSERT_EQ(GetU32(r, 8), 0u);
    const std::uint32_t fax = GetU32(r, 4);
    ASSERT_NE(fax, 0u);
    EXPECT_NE(fax, converted);
    EXPECT_EQ(readFile(plat::toUtf8(RecordText(faxRecord(fax).ImageFile, 256))), image);

    ASSERT_EQ(module_.StartWorker(), S_OK);
    r = sendRequest(fax, {L"0123 456", L"789"});
    ASSERT_EQ(call(r), S_OK);
    const std::uint32_t task = GetU32(r, 4);
    ASSERT_NE(task, 0u);
    std::string progress;
    ASSERT_EQ(follow(task, progress), S_FE_FINISHED);
    const std::vector<JobRecord> jobs = jobsOf(fax);
    ASSERT_EQ(jobs.size(), 2u);
    const std::wstring list =
        plat::fromUtf16(std::u16string(reinterpret_cast<const char16_t*>(progress.data() + 12)));
    // The numbers as the jobs hold them, without their spaces.
    EXPECT_EQ(list, std::to_wstring(jobs[0].head.ID) + L"\t0123456\r\n" + std::to_wstring(jobs[1].head.ID) +
                        L"\t789\r\n");
    const std::vector<TrackEntry> track = module_.TrackListCopy();
    ASSERT_EQ(track.size(), 2u);
    EXPECT_EQ(track[0].MFP, device.ip());
    EXPECT_EQ(track[0].Community, L"public");

    const devsim::FaxRecords sent = device.settle([](const auto& s) { return s.jobEnds == 1; });
    ASSERT_EQ(sent.headers.size(), 1u);
    ASSERT_EQ(sent.headers[0].addressees.size(), 2u);
    ASSERT_EQ(sent.pages.size(), 2u);
    for (const devsim::FaxPageRecord& page : sent.pages)
        EXPECT_TRUE(page.decoded) << page.number;
    EXPECT_TRUE(sent.faults.empty());

    // The whole journal: both jobs of the fax, with who printed.
    std::string journal = callLarge(request(faxpipe::FAXWATCH_CMD_GET_JOURNAL));
    ASSERT_EQ(GetU32(journal, 0), sizeof(FaxJournalEntry));
    std::vector<FaxJournalEntry> entries((journal.size() - 4) / sizeof(FaxJournalEntry));
    std::memcpy(entries.data(), journal.data() + 4, entries.size() * sizeof(FaxJournalEntry));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].RefFaxID, fax);
    EXPECT_EQ(plat::fromUtf16(std::u16string(entries[0].UserName)), L"root");
    EXPECT_EQ(plat::fromUtf16(std::u16string(entries[0].DocumentName)), L"Letter.odt");
    EXPECT_EQ(entries[0].TotalPages, 2u);
    EXPECT_EQ(entries[0].DeviceKind, 2); // IPv4

    // The device's report: the first number reached, the second not answered.
    const std::uint16_t ann = sent.headers[0].addressees[0].first, bob = sent.headers[0].addressees[1].first;
    device.sim->fax()->script([&](devsim::FaxScript& f) {
        f.outcomes[ann] = {0, true, {}};
        f.outcomes[bob] = {1, false, std::uint16_t(1)};
    });
    std::string q = request(faxpipe::FAXWATCH_CMD_FAX_START_QUERY_JOURNAL);
    faxpipe::PutText16(q, 12, 520, kPort);
    ASSERT_EQ(call(q), S_OK);
    const std::uint32_t query = GetU32(q, 4);
    EXPECT_EQ(follow(query, progress), S_OK);
    std::string byTask = request(faxpipe::FAXWATCH_CMD_GET_JOURNAL);
    PutU32(byTask, 4, query);
    journal = callLarge(byTask);
    ASSERT_EQ(journal.size(), 4 + 2 * sizeof(FaxJournalEntry));
    std::memcpy(entries.data(), journal.data() + 4, 2 * sizeof(FaxJournalEntry));
    EXPECT_EQ(entries[0].JobState, static_cast<std::uint32_t>(JS_SENT));
    EXPECT_EQ(entries[1].JobState & 0xFF, static_cast<std::uint32_t>(JS_NO_ANSWER));

    // Once due, the worker asks the device, whose outcomes end both entries. The test clock also
    // moves while a reply is awaited, so on a loaded machine the worker may have asked already and
    // put the next query off by up to five minutes: the clock is moved on until the entries end.
    for (int i = 0; i < 500 && !module_.TrackListCopy().empty(); ++i) {
        (**clock_).advance(2000);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(module_.TrackListCopy().empty());

    // The unanswered job sent again (14): the device gets it for its one number, and it is tracked
    // while the device reports no outcome of it, however often the worker asks.
    device.sim->fax()->script([&](devsim::FaxScript& f) { f.outcomes.erase(bob); });
    std::string resend = request(faxpipe::FAXWATCH_CMD_FAX_START_RESEND);
    PutU32(resend, 8, entries[1].JobID);
    faxpipe::PutText16(resend, 12, 520, kPort);
    ASSERT_EQ(call(resend), S_OK);
    EXPECT_EQ(follow(GetU32(resend, 4), progress), S_FE_FINISHED);
    const devsim::FaxRecords again = device.settle([](const auto& s) { return s.jobEnds == 2; });
    ASSERT_EQ(again.headers.size(), 2u);
    ASSERT_EQ(again.headers[1].addressees.size(), 1u);
    EXPECT_EQ(again.headers[1].addressees[0].second, "789");
    EXPECT_EQ(again.pages.size(), 4u);
    const std::vector<TrackEntry> resent = module_.TrackListCopy();
    ASSERT_EQ(resent.size(), 1u);
    EXPECT_EQ(resent[0].JobID, entries[1].JobID);
    EXPECT_TRUE(resent[0].pending());
    EXPECT_EQ(resent[0].MFP, device.ip());
    EXPECT_EQ(resent[0].Community, L"public");
}

// Deleting: 15 with no id or more than 2047 is refused; the fax is kept (19: S_FALSE) while a job
// refers to it, and goes with its image with its last job; a fax without jobs is deleted (19). The
// last change (25) moves with each change.
TEST_F(FaxRelayEngine, JobsAndFaxesAreDeleted)
{
    Device device;
    portOwner_.address = device.ip();
    const std::uint32_t fax = convertedFax(1), unsent = convertedFax(1);
    ASSERT_NE(fax, 0u);
    ASSERT_NE(unsent, 0u);
    ASSERT_EQ(module_.StartWorker(), S_OK);
    ASSERT_EQ(sendToItsEnd(fax, L"0123"), S_FE_FINISHED);
    const std::vector<JobRecord> jobs = jobsOf(fax);
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(module_.TrackListCopy().size(), 1u);

    std::string changes = request(faxpipe::FAXWATCH_CMD_FAX_QUERY_CHANGES);
    ASSERT_EQ(call(changes), S_OK);
    EXPECT_EQ(GetU32(changes, 12), 24u);
    EXPECT_EQ(GetU32(changes, 32), 1u);
    SYSTEMTIME before{};
    std::memcpy(&before, changes.data() + 16, sizeof before);

    for (std::uint32_t count : {0u, 2048u}) {
        std::string d = request(faxpipe::FAXWATCH_CMD_FAX_DELETE_JOBS);
        PutU32(d, 8, count);
        PutU32(d, 12, jobs[0].head.ID);
        EXPECT_EQ(call(d), E_INVALIDARG) << count;
    }
    const auto deleteFax = [&](std::uint32_t id) {
        std::string del = request(faxpipe::FAXWATCH_CMD_DELETE_FAX);
        PutU32(del, 4, id);
        return call(del);
    };
    ASSERT_EQ(deleteFax(fax), S_FALSE);
    const fs::path image = plat::toUtf8(RecordText(faxRecord(fax).ImageFile, 256));
    EXPECT_TRUE(fs::exists(image));

    (**clock_).advance(1000);
    std::string d = request(faxpipe::FAXWATCH_CMD_FAX_DELETE_JOBS);
    PutU32(d, 8, 1);
    PutU32(d, 12, jobs[0].head.ID);
    ASSERT_EQ(call(d), S_OK);
    EXPECT_TRUE(jobsOf(fax).empty());
    EXPECT_TRUE(module_.TrackListCopy().empty());
    EXPECT_FALSE(fs::exists(image));
    EXPECT_EQ(deleteFax(fax), E_FE_RECORD_NOT_FOUND);
    changes = request(faxpipe::FAXWATCH_CMD_FAX_QUERY_CHANGES);
    ASSERT_EQ(call(changes), S_OK);
    SYSTEMTIME after{};
    std::memcpy(&after, changes.data() + 16, sizeof after);
    EXPECT_NE(std::memcmp(&before, &after, sizeof before), 0);

    const fs::path unsentImage = plat::toUtf8(RecordText(faxRecord(unsent).ImageFile, 256));
    ASSERT_EQ(deleteFax(unsent), S_OK);
    EXPECT_FALSE(fs::exists(unsentImage));
    ComScope com;
    RequestPackage p;
    ASSERT_EQ(p.open(false), S_OK);
    FaxRecord gone{};
    EXPECT_EQ(ReadFaxRecord(p.get(), unsent, gone), E_FE_RECORD_NOT_FOUND);
}

// A fax the port gave up before it was stored (32): a cancelled job of each number in the journal
// under its document and account, no fax to show or send (its fax id 0, a resend refused); it goes
// whole with its jobs.
TEST_F(FaxRelayEngine, AFaxGivenUpBeforeItWasStoredIsJournalledCancelled)
{
    std::string r = request(faxpipe::FAXWATCH_CMD_ADD_CANCELLED_FAX);
    faxpipe::PutText16(r, 540, 520, L"\\\\desk");
    faxpipe::PutText16(r, 1060, 520, L"root");
    faxpipe::PutText16(r, 2100, 520, L"Offer.pdf");
    faxpipe::PutText16(r, faxpipe::kCancelledRecipientsAt, 10, L"0123");
    faxpipe::PutText16(r, faxpipe::kCancelledRecipientsAt + 10, 8, L"456");
    PutU32(r, faxpipe::kCancelledPagesAt, 3);
    faxpipe::PutText16(r, faxpipe::kCancelledReasonAt, 80, L"Printing ended");
    ASSERT_EQ(call(r), S_OK);
    const std::uint32_t first = GetU32(r, 4);
    ASSERT_NE(first, 0u);
    std::vector<faxpipe::FaxJournalEntry> journal;
    ASSERT_TRUE(readJournal(journal));
    ASSERT_EQ(journal.size(), 2u);
    for (const faxpipe::FaxJournalEntry& e : journal) {
        EXPECT_EQ(e.JobState, static_cast<std::uint32_t>(JS_CANCELED));
        EXPECT_EQ(e.RefFaxID, 0u) << "a fax never stored is none to show or send";
        EXPECT_EQ(e.TotalPages, 3u);
        EXPECT_EQ(std::u16string(e.DocumentName).substr(0, 9), u"Offer.pdf");
        EXPECT_EQ(std::u16string(e.UserName), u"root");
        EXPECT_EQ(std::u16string(e.ComputerName), u"desk");
        EXPECT_EQ(std::u16string(e.DeviceText), u"Printing ended");
    }
    EXPECT_EQ(journal[0].JobID, first);
    EXPECT_EQ(std::u16string(journal[0].Recipient), u"0123");
    EXPECT_EQ(std::u16string(journal[1].Recipient), u"456");

    // Nothing to resend: the task ends so, and the device is never asked.
    ASSERT_EQ(module_.StartWorker(), S_OK);
    std::string resend = request(faxpipe::FAXWATCH_CMD_FAX_START_RESEND);
    PutU32(resend, 8, first);
    faxpipe::PutText16(resend, 12, 520, kPort);
    ASSERT_EQ(call(resend), S_OK);
    std::string progress;
    EXPECT_EQ(follow(GetU32(resend, 4), progress), E_FE_RECORD_NOT_FOUND);

    // Its jobs deleted, its fax goes with the last.
    std::string d = request(faxpipe::FAXWATCH_CMD_FAX_DELETE_JOBS);
    PutU32(d, 8, 2);
    PutU32(d, 12, journal[0].JobID);
    PutU32(d, 16, journal[1].JobID);
    ASSERT_EQ(call(d), S_OK);
    ASSERT_TRUE(readJournal(journal));
    EXPECT_TRUE(journal.empty());
    ComScope com;
    RequestPackage p;
    ASSERT_EQ(p.open(false), S_OK);
    ULONG id = 0;
    ASSERT_EQ(p->LockFaxStorage(0, 5000), S_OK);
    EXPECT_NE(p->GetFirstFaxID(&id), S_OK) << "fax " << id << " stayed";
    p->UnlockFaxStorage(0);
}

// A store whose job file is damaged is refused, and the journal says so: the multi-part exchange
// gives the server's failure, not the empty journal of its 4-byte body, and the journal's reader
// tells that it could not read it. An image of the damaged store is refused with the server's code.
TEST_F(FaxRelayEngine, ADamagedStoresJournalIsTheServersFailure)
{
    const fs::path data = plat::userDataDir() / "CALDER" / "PC Fax" / "FaxData";
    fs::create_directories(data);
    std::string torn(24 + 100, '\x55');
    PutU32(torn, 0, 24);
    PutU32(torn, 4, 7);
    PutU32(torn, 24, 4); // a first record of four bytes: no layout of the store
    std::ofstream(data / "JobRecs.bin", std::ios::binary) << torn;
    std::string j = request(faxpipe::FAXWATCH_CMD_GET_JOURNAL), reply = "old";
    RealBound bound;
    EXPECT_EQ(faxpipe::SendFaxRelayRequestLarge(nullptr, j.data(), &reply, kTimeout, bound.cancel()),
              E_FE_DATA_DAMAGED);
    EXPECT_TRUE(reply.empty());
    std::vector<faxpipe::FaxJournalEntry> journal(1);
    EXPECT_FALSE(readJournal(journal));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(readFile(data / "JobRecs.bin"), torn) << "the store is left as it was";
}

// The track list asks the device's quick journal (its notify table over SNMP, with the port's
// community) once its entries are due: the outcomes the device reports end the entries and reach the
// job records; before they are due the device is not asked. A job sent again is tracked so too.
// Every walk of the job file on the way (send, track list, device journal, expiry, journal) holds
// the whole file as the storage calls require.
TEST_F(FaxRelayEngine, TrackedJobsTakeTheDevicesOutcomes)
{
    plat::TraceCapture trace;
    Device device([](devsim::Description& d) {
        d.snmp = faxtest::FaxAgentSnmp("MFG:Calder;CMD:PCL;MDL:QVR F100;MODE:PCL,FAX3;", "private");
    });
    portOwner_.address = device.ip();
    portOwner_.community = L"private";
    const auto report = [&](std::uint8_t result) {
        const devsim::FaxRecords sent = device.sim->fax()->records();
        device.sim->fax()->script([&](devsim::FaxScript& f) {
            for (const auto& [job, number] : sent.headers.back().addressees)
                f.outcomes[job] = {result, true, std::uint16_t(result ? 0 : 1)};
        });
        device.sim->snmpResponder()->set(
            {"1.3.6.1.4.1.236.11.5.11.53.91.6.1.0", "hex", faxtest::Hex(device.sim->fax()->notifyTable())});
    };
    const std::uint32_t fax = convertedFax(1);
    ASSERT_NE(fax, 0u);
    std::string r = sendRequest(fax, {L"0123", L"0456"});
    ASSERT_EQ(call(r), S_OK);
    ASSERT_EQ(module_.SendTask(module_.TakeNextTask()), S_FE_FINISHED);
    ASSERT_EQ(module_.TrackListCopy().size(), 2u);
    ASSERT_EQ(device.settle([](const auto& s) { return s.jobEnds == 1; }).headers.size(), 1u);
    report(1); // no answer from either

    module_.UpdateTrackList();
    EXPECT_EQ(module_.TrackListCopy().size(), 2u) << "not due for 20 s";
    (**clock_).advance(21000);
    module_.UpdateTrackList();
    EXPECT_TRUE(module_.TrackListCopy().empty());
    std::vector<JobRecord> jobs = jobsOf(fax);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].JobState, JS_NO_ANSWER);
    EXPECT_EQ(jobs[1].JobState, JS_NO_ANSWER);

    std::string resend = request(faxpipe::FAXWATCH_CMD_FAX_START_RESEND);
    PutU32(resend, 8, jobs[0].head.ID);
    faxpipe::PutText16(resend, 12, 520, kPort);
    ASSERT_EQ(call(resend), S_OK);
    ASSERT_EQ(module_.ResendTask(module_.TakeNextTask()), S_FE_FINISHED);
    ASSERT_EQ(module_.TrackListCopy().size(), 1u);
    EXPECT_EQ(module_.TrackListCopy()[0].Community, L"private");
    ASSERT_EQ(device.settle([](const auto& s) { return s.jobEnds == 2; }).headers.size(), 2u);
    report(0); // reached this time
    (**clock_).advance(21000);
    module_.UpdateTrackList();
    EXPECT_TRUE(module_.TrackListCopy().empty());
    jobs = jobsOf(fax);
    EXPECT_EQ(jobs[0].JobState, JS_SENT);
    EXPECT_EQ(jobs[1].JobState, JS_NO_ANSWER);
    EXPECT_EQ(module_.ExpireWaitingJobs(nullptr), S_OK);
    std::vector<FaxJournalEntry> journal;
    EXPECT_EQ(module_.BuildJournal(journal), S_OK);
    EXPECT_EQ(journal.size(), 2u);
    EXPECT_FALSE(trace.contains("Storage must be locked")) << "a walk of the job file lost its lock";
}

// The device's two reports disagree: its TX report ends both jobs of a fax (sent, busy) while its
// notify table still lists them in progress (the fax still going out, a redial). Neither the track
// list nor the user's device journal query (11) ends a job before both reports do: the one the
// notify table then ends is sent; the one whose notify entry is dropped ends on the TX report at the
// next quick query once it is 90 s old, not at the 900 s of a job the table lists.
TEST_F(FaxRelayEngine, AJobEndsOnlyOnceTheDevicesTwoReportsAgree)
{
    Device device;
    portOwner_.address = device.ip();
    const std::uint32_t fax = convertedFax(1);
    ASSERT_NE(fax, 0u);
    std::string r = sendRequest(fax, {L"0123", L"0456"});
    ASSERT_EQ(call(r), S_OK);
    ASSERT_EQ(module_.SendTask(module_.TakeNextTask()), S_FE_FINISHED);
    const devsim::FaxRecords sent = device.settle([](const auto& s) { return s.jobEnds == 1; });
    ASSERT_EQ(sent.headers.size(), 1u);
    ASSERT_EQ(sent.headers[0].addressees.size(), 2u);
    const std::uint16_t ann = sent.headers[0].addressees[0].first, bob = sent.headers[0].addressees[1].first;
    const auto report = [&](const std::function<void(devsim::FaxScript&)>& change) {
        device.sim->fax()->script(change);
        device.sim->snmpResponder()->set(
            {"1.3.6.1.4.1.236.11.5.11.53.91.6.1.0", "hex", faxtest::Hex(device.sim->fax()->notifyTable())});
    };
    report([&](devsim::FaxScript& f) {
        f.outcomes[ann] = {0, false, {}};
        f.outcomes[bob] = {10, false, std::uint16_t(0)};
    });
    const auto states = [&] {
        std::vector<std::int32_t> out;
        for (const JobRecord& job : jobsOf(fax))
            out.push_back(job.JobState);
        return out;
    };
    const std::vector<std::int32_t> inProgress{JS_SENDING | JS_NOT_COMPLETED,
                                               JS_LINE_BUSY | JS_NOT_COMPLETED};

    (**clock_).advance(21000);
    module_.UpdateTrackList();
    EXPECT_EQ(states(), inProgress);
    std::uint32_t ids[16], told[16], count = 16;
    ASSERT_EQ(module_.JournalQueryTask(device.ip(), L"public", ids, told, &count), S_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(states(), inProgress) << "ended on the TX report alone";
    EXPECT_EQ(told[0], static_cast<std::uint32_t>(JS_SENDING | JS_NOT_COMPLETED));

    // The notify table drops the redialled job; the TX report still tells it busy.
    (**clock_).advance(80000);
    report([&](devsim::FaxScript& f) {
        f.outcomes.erase(bob);
        f.txItems.push_back(devsim::faxTxReportItem(bob, 3, 14, 9, 30, 0, 30, 1, 0, 1, 10, 0, "0456"));
    });
    module_.UpdateTrackList();
    EXPECT_EQ(states(), (std::vector<std::int32_t>{JS_SENDING | JS_NOT_COMPLETED, JS_LINE_BUSY}));
    ASSERT_EQ(module_.TrackListCopy().size(), 1u);
    EXPECT_EQ(module_.TrackListCopy()[0].JobID, jobsOf(fax)[0].head.ID);

    // Past its 900 s the listed job takes the TX report, and still goes on while the table lists it.
    (**clock_).advance(900000);
    module_.UpdateTrackList();
    EXPECT_EQ(states()[0], JS_SENDING | JS_NOT_COMPLETED);
    ASSERT_EQ(module_.TrackListCopy().size(), 1u);
    report([&](devsim::FaxScript& f) { f.outcomes[ann] = {0, true, {}}; });
    (**clock_).advance(60000);
    module_.UpdateTrackList();
    EXPECT_EQ(states(), (std::vector<std::int32_t>{JS_SENT, JS_LINE_BUSY}));
    EXPECT_TRUE(module_.TrackListCopy().empty());
}

// A cancel (9) of the send while the device is slow to answer ends it: the task's result is
// S_FALSE, the device gets no page, and the package stopped its send before the task ended. The
// worker's stop cancels the send it waits for too, but that send is no owner's cancel: its task
// tells no end (the next run's journal does) and its job ends as failed, so it may be sent again.
TEST_F(FaxRelayEngine, ACancelledSendStopsAtTheDevice)
{
    clock_.reset(); // the device's late answer takes real time
    Device device;
    portOwner_.address = device.ip();
    device.sim->fax()->script([](devsim::FaxScript& f) {
        f.replies[3u << 16 | 1] = {devsim::FaxReply::Kind::Late, 1500};
    });
    const std::uint32_t fax = convertedFax(1);
    ASSERT_NE(fax, 0u);
    ASSERT_EQ(module_.StartWorker(), S_OK);
    std::string r = sendRequest(fax, {L"0123"});
    ASSERT_EQ(call(r), S_OK);
    const std::uint32_t task = GetU32(r, 4);
    device.settle([](const auto& s) { return !s.queries.empty(); });
    std::string c = request(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND);
    PutU32(c, 4, task);
    ASSERT_EQ(call(c), S_OK);
    std::string progress;
    EXPECT_EQ(follow(task, progress), S_FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const devsim::FaxRecords records = device.sim->fax()->records();
    EXPECT_TRUE(records.pages.empty());
    EXPECT_EQ(records.jobEnds, 0);
    EXPECT_TRUE(module_.TrackListCopy().empty());

    // The worker's stop while a send waits on the device: the send is cancelled and the worker
    // is joined; the device gets no page, and the task tells no end.
    device.sim->fax()->clearRecords();
    r = sendRequest(fax, {L"0123"});
    ASSERT_EQ(call(r), S_OK);
    const std::uint32_t stopped = GetU32(r, 4);
    device.settle([](const auto& s) { return !s.queries.empty(); });
    module_.StopWorker();
    EXPECT_FALSE(module_.WorkerRunning());
    EXPECT_EQ(module_.GetTaskCopy(stopped).State, TASK_RUNNING);
    EXPECT_TRUE(device.sim->fax()->records().pages.empty());
    std::string asked = request(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    PutU32(asked, 4, stopped);
    ASSERT_EQ(call(asked), S_OK);
    EXPECT_EQ(GetU32(asked, 4), 1u) << "still under way while the stopped server serves its pipe";
    // Both sends' jobs stay in the journal, listed with their tasks: the owner's cancel as
    // cancelled, the one the stop cut off as failed.
    const auto jobs = jobsOf(fax);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].JobState, JS_CANCELED);
    EXPECT_EQ(jobs[1].JobState, JS_FAILED);
    EXPECT_EQ(module_.GetTaskCopy(task).JobList.rfind(std::to_wstring(jobs[0].head.ID) + L"\t", 0), 0u);
    EXPECT_EQ(module_.GetTaskCopy(stopped).JobList.rfind(std::to_wstring(jobs[1].head.ID) + L"\t", 0), 0u);
    // A worker started again knows it no more, as a new server would not.
    ASSERT_EQ(module_.StartWorker(), S_OK);
    asked = request(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    PutU32(asked, 4, stopped);
    ASSERT_EQ(call(asked), S_OK);
    EXPECT_EQ(GetU32(asked, 4), 0u);

    // A resend the stop cuts off: the same, its job (cancelled by its owner before) now failed.
    device.sim->fax()->clearRecords();
    std::string resend = request(faxpipe::FAXWATCH_CMD_FAX_START_RESEND);
    PutU32(resend, 8, jobs[0].head.ID);
    faxpipe::PutText16(resend, 12, 520, kPort);
    ASSERT_EQ(call(resend), S_OK);
    const std::uint32_t resent = GetU32(resend, 4);
    device.settle([](const auto& s) { return !s.queries.empty(); });
    module_.StopWorker();
    EXPECT_EQ(module_.GetTaskCopy(resent).State, TASK_RUNNING);
    EXPECT_TRUE(device.sim->fax()->records().pages.empty());
    EXPECT_EQ(jobsOf(fax)[0].JobState, JS_FAILED);
}

// The image (12, 21) as the fax holds it and its flag; a new image with the flag (13, 22) replaces
// it, the secure forms scrambled both ways.
TEST_F(FaxRelayEngine, ImagesAreReadAndReplacedWithTheirFlag)
{
    const std::uint32_t fax = convertedFax(1);
    ASSERT_NE(fax, 0u);
    const std::string image = readFile(plat::toUtf8(RecordText(faxRecord(fax).ImageFile, 256)));
    std::string get = request(faxpipe::FAXWATCH_CMD_GET_IMAGE);
    PutU32(get, 4, fax);
    std::string reply = callLarge(get);
    ASSERT_GE(reply.size(), 16u);
    EXPECT_EQ(GetU32(reply, 12), 0u);
    EXPECT_EQ(GetU32(reply, 8), 0u);
    EXPECT_EQ(reply.substr(16), image);

    const std::string replaced = image + "more";
    for (bool secure : {false, true}) {
        std::string set =
            request(secure ? faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE : faxpipe::FAXWATCH_CMD_SET_IMAGE);
        PutU32(set, 4, fax);
        std::string bytes = replaced;
        if (secure) {
            std::string scrambled(bytes.size() + 8, '\0');
            DWORD n = static_cast<DWORD>(scrambled.size());
            ASSERT_EQ(CFaxCredentials::Scramble(bytes.data(), static_cast<DWORD>(bytes.size()),
                                                scrambled.data(), &n, true),
                      S_OK);
            bytes = scrambled.substr(0, n);
        }
        std::string header(16, '\0');
        PutU32(header, 0, 16);
        PutU32(header, 4, static_cast<std::uint32_t>(bytes.size()));
        PutU32(header, 8, secure ? 0 : 1);
        set += header + bytes;
        std::string answer(faxpipe::kRequestSize, '\0');
        RealBound bound;
        ASSERT_EQ(faxpipe::SendFaxRelayDataRequest(nullptr, set.data(), static_cast<DWORD>(set.size()),
                                                   answer.data(), kTimeout, bound.cancel()),
                  S_OK);
        EXPECT_EQ(GetU32(answer, 8), 0u) << secure;
        EXPECT_EQ((faxRecord(fax).head.Flags & kFaxImageFlag) != 0, !secure) << secure;

        std::string read =
            request(secure ? faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE : faxpipe::FAXWATCH_CMD_GET_IMAGE);
        PutU32(read, 4, fax);
        reply = callLarge(read);
        EXPECT_EQ(GetU32(reply, 8), secure ? 0u : 1u);
        std::string body = reply.substr(16);
        if (secure) {
            DWORD n = static_cast<DWORD>(body.size());
            ASSERT_EQ(CFaxCredentials::Scramble(body.data(), n, body.data(), &n, false), S_OK);
            body.resize(n);
        }
        EXPECT_EQ(body, replaced) << secure;
    }
}

// Time that stands still: pauses end at once and move nothing, so a run of checks happens at one
// moment however long the machine's load makes each exchange's waits.
class StillClock final : public plat::Clock {
public:
    explicit StillClock(std::uint64_t nowMs) : now_(nowMs) {}
    std::uint64_t nowMs() override { return now_; }
    std::int64_t wallMs() override { return 1'700'000'000'000 + static_cast<std::int64_t>(now_); }
    void sleepMs(std::uint64_t) override { std::this_thread::yield(); }

private:
    const std::uint64_t now_;
};

// Device accounts (23 and its extended form 27) are checked by the device. A device without
// accounts answers S_FE_MFP_AUTH_DISABLED however often it is asked: no account was refused, so no
// check waits. One with accounts takes the right one and refuses the wrong one, and after five
// refusals the next check waits without asking it.
TEST_F(FaxRelayEngine, DeviceAccountsAreCheckedByTheDevice)
{
    const auto check = [&](const Device& device, std::uint32_t command, const char* account,
                           const char* password) {
        std::string r = request(command);
        faxpipe::PutText16(r, 12, 520, device.ip());
        FaxCredentials c{};
        EXPECT_EQ(CFaxCredentials::SetFromAccount(&c, account, password), S_OK);
        std::memcpy(r.data() + 532, &c, sizeof c);
        EXPECT_EQ(call(r), S_OK);
        return static_cast<HRESULT>(GetU32(r, 8));
    };
    {
        Device open;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(check(open,
                            i % 2 ? faxpipe::FAXWATCH_CMD_CHECK_JOB_CREDENTIALS_2
                                  : faxpipe::FAXWATCH_CMD_CHECK_CREDENTIALS,
                            "carol", "pw"),
                      S_FE_MFP_AUTH_DISABLED)
                << i;
    }
    Device accounts([](devsim::Description& d) {
        d.fax.caps = 0x01;
        d.fax.accounts = {{0, 10, 0}, {1, 10, 0}}; // each named account asked, the last repeating
    });
    EXPECT_EQ(check(accounts, faxpipe::FAXWATCH_CMD_CHECK_JOB_CREDENTIALS_2, "SALES\\carol", "right"), S_OK);
    const devsim::FaxRecords seen = accounts.sim->fax()->records();
    ASSERT_EQ(seen.accounts.size(), 1u);
    EXPECT_NE(seen.accounts[0].userId.find("carol"), std::string::npos) << seen.accounts[0].userId;
    EXPECT_EQ(seen.accounts[0].password, "right");
    // The five refusals and the next check within one minute: on the fake clock each exchange's
    // waits move time on by an amount the machine's load decides.
    const std::shared_ptr<plat::Clock> fake = plat::setClock(std::make_shared<StillClock>((**clock_).nowMs()));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(check(accounts, faxpipe::FAXWATCH_CMD_CHECK_CREDENTIALS, "carol", "wrong"),
                  E_FE_MFP_AUTH_FAILED)
            << i;
    const std::size_t asked = accounts.sim->fax()->records().accounts.size();
    EXPECT_EQ(check(accounts, faxpipe::FAXWATCH_CMD_CHECK_CREDENTIALS, "carol", "wrong"),
              HRESULT_FROM_WIN32(ERROR_RETRY));
    EXPECT_EQ(accounts.sim->fax()->records().accounts.size(), asked);
    plat::setClock(fake);
}

// A local port (no address) sends over USB: the device's USB side takes the pages, the job is the
// USB kind.
TEST_F(FaxRelayEngine, ALocalPortSendsOverUsb)
{
    Device device({}, true);
    portOwner_.address.clear();
    const std::uint32_t fax = convertedFax(1);
    ASSERT_NE(fax, 0u);
    ASSERT_EQ(module_.StartWorker(), S_OK);
    ASSERT_EQ(sendToItsEnd(fax, L"0123"), S_FE_FINISHED);
    const devsim::FaxRecords sent = device.settle([](const auto& s) { return s.jobEnds == 1; });
    ASSERT_EQ(sent.pages.size(), 1u);
    EXPECT_TRUE(sent.pages[0].decoded);
    const std::vector<JobRecord> jobs = jobsOf(fax);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].head.Flags & JOB_DEVICE_USB);

    // The connection check of the first local fax device (20, mode 0) finds it.
    std::string c = request(faxpipe::FAXWATCH_CMD_CHECK_CONNECTION);
    ASSERT_EQ(call(c), S_OK);
    EXPECT_EQ(GetU32(c, 4), 1u);
    EXPECT_EQ(GetU32(c, 8), 0u);
    EXPECT_NE(faxpipe::GetText16(c, 12, 4096).find(L"MODE:PCL,FAX3;"), std::wstring::npos);
}

// Jobs an ended run left sending, settled as the next run starts: one no live process sends and the
// device never took whole ends as failed; one the device took whole is followed on the track list;
// one already on the saved track list and one whose fax a live send holds stay as they are.
TEST_F(FaxRelayEngine, JobsAnEndedRunLeftSendingAreSettledAtTheStart)
{
    RequestPackage p;
    ASSERT_EQ(p.open(false), S_OK);
    const auto fax = [&] {
        ULONG id = 0;
        EXPECT_EQ(p->CreateEmptyFaxRecord(&id), S_OK);
        return id;
    };
    const auto sendingJob = [&](ULONG faxId, std::uint32_t flags) {
        ULONG id = 0;
        EXPECT_EQ(p->LockJobStorage(0, 5000), S_OK);
        EXPECT_EQ(p->CreateEmptyJobRecord(&id), S_OK);
        JobRecord job{};
        EXPECT_EQ(ReadJobRecord(p.get(), id, job), S_OK);
        job.JobState = JS_SENDING;
        job.RefFaxID = faxId;
        job.head.Flags |= flags | JOB_DEVICE_IPV4;
        const std::uint8_t ip[4] = {127, 0, 0, 7};
        std::memcpy(job.DeviceAddress, ip, sizeof ip);
        EXPECT_EQ(WriteJobRecord(p.get(), id, job), S_OK);
        p->UnlockJobStorage(0);
        return id;
    };
    const ULONG cut = sendingJob(fax(), 0), taken = sendingJob(fax(), JOB_TAKEN_BY_DEVICE);
    const ULONG tracked = sendingJob(fax(), 0), held = fax(), underWay = sendingJob(held, 0);
    TrackEntry saved;
    saved.JobID = tracked;
    saved.MFP = L"127.0.0.7";
    saved.TimeDownload = saved.TimeNextQuery = utcNow();
    module_.AddTrackEntries({saved});
    module_.SaveTrackList();
    // The live send: another engine object of this process holds its fax.
    RequestPackage live;
    ASSERT_EQ(live.open(false), S_OK);
    ASSERT_EQ(live->LockFaxStorage(held, 5000), S_OK);

    CFaxRelayModule next;
    EXPECT_EQ(next.EndInterruptedSends(), S_OK);
    live->UnlockFaxStorage(held);
    const auto state = [&](ULONG id) {
        JobRecord job{};
        EXPECT_EQ(ReadJobRecord(p.get(), id, job), S_OK);
        return job.JobState;
    };
    EXPECT_EQ(state(cut), JS_FAILED);
    EXPECT_EQ(state(taken), JS_SENDING);
    EXPECT_EQ(state(tracked), JS_SENDING);
    EXPECT_EQ(state(underWay), JS_SENDING);
    const std::vector<TrackEntry> followed = next.TrackListCopy();
    ASSERT_EQ(followed.size(), 1u);
    EXPECT_EQ(followed[0].JobID, taken);
    EXPECT_EQ(followed[0].MFP, L"127.0.0.7");
    EXPECT_EQ(followed[0].Status, 23u);
}

} // namespace
