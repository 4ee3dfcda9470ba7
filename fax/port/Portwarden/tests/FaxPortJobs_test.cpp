// Jobs on a fax port through faxportd in this process: the job path with compound faxes, cancels
// and failed streams, the port pipe's commands, and the hand-off to a fax server's pipe with the
// port's own send.
#include "PortTestSupport.h"

#include "PipeFlood.h"
#include "PortSettings.h"

#include "qvrtest/child.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/otheruser.h"

#include <faxcommon/ConnectionSlots.h>
#include <faxcommon/FaxCredentials.h>

#include <faxcore/FaxRecords.h>
#include <faxcore/TelvoTypes.h>

#include <plat/system.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/socket.h>

namespace {

using namespace porttest;

const std::wstring kHeader = L"__$$#CALDER~Header#$$__{5A0F2C9E-1111-4222-8333-944455556666}";
const std::wstring kTrailer = L"__$$#CALDER~Trailer#$$__";
const std::wstring kCancel = L"__$$#CALDER~Cancel#$$__";
const std::wstring kDialogSends = L"FaxAskBeforeSend=True";
const std::wstring kPortSends = L"FaxAskBeforeSend=False FaxNumber1=Custom.0123456 FaxNumber2=777";

std::string oneJob(int pages = 1)
{
    std::string s = block();
    for (int i = 0; i < pages; ++i)
        s += page(64, 96, static_cast<std::uint8_t>(40 * i));
    return s;
}

std::size_t tiffPages(const std::filesystem::path& tif)
{
    const qvrtest::ChildResult r = qvrtest::runChild("tiffinfo", {tif.string()});
    std::size_t n = 0;
    for (std::size_t at = r.out.find("TIFF Directory"); at != std::string::npos;
         at = r.out.find("TIFF Directory", at + 1))
        ++n;
    return n;
}

// What the port asked of the fax server but its reads of the journal (a fax shown in Fax Options is
// awaited there).
std::vector<std::uint32_t> besidesJournal(RelayPeer& peer)
{
    std::vector<std::uint32_t> c = peer.commands();
    std::erase(c, faxpipe::FAXWATCH_CMD_GET_JOURNAL);
    return c;
}

PortJobRecord recordOf(FaxPort* port, std::uint32_t id)
{
    for (const PortJobRecord& r : port->JobsCopy())
        if (r.printJobId == id)
            return r;
    return {};
}

// A job's data with the account given for it on the port pipe while it prints, as a fax monitor
// gives it; the account is never sent back.
std::function<void(int)> withAccount(SpoolerLab& lab, std::uint32_t id, const FaxCredentials& given)
{
    return [&lab, id, given](int fd) {
        const std::string bytes = oneJob();
        ::write(fd, bytes.data(), bytes.size());
        std::string r = request(faxpipe::FAXWATCH_CMD_SET_JOB_CREDENTIALS_2, id);
        std::memcpy(r.data() + 12, &given, sizeof given);
        for (int i = 0; i < 200 && recordOf(lab.port(), id).printJobId == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(portCall(r), S_OK);
        EXPECT_EQ(r.substr(12), std::string(8192, '\0')) << "never sent back";
        ::close(fd);
    };
}

// Job 1 handed to faxportd as the backend hands it, on the connection given, its data read from
// the descriptor (closed here).
bool submitAsBackend(plat::PipeConnection& backend, const std::wstring& title, const std::wstring& options, int fd,
                     std::uint32_t id = 1)
{
    const std::string submit = faxspool::SpoolWriter()
                                   .u32(faxspool::kSpoolSubmitJob)
                                   .text(kPort)
                                   .text(L"fax")
                                   .u32(id)
                                   .text(L"root")
                                   .text(title)
                                   .text(L"")
                                   .text(options)
                                   .data();
    const bool sent = backend.connect(faxspool::kSpoolerPipeName, kTimeout) == ERROR_SUCCESS &&
                      backend.sendWithDescriptor(submit, fd, kTimeout) == ERROR_SUCCESS;
    ::close(fd);
    return sent;
}

// A job handed to faxportd as the backend hands it, its data written whole: true once the fax
// server was asked `command` for it. The backend's connection ends with `backend`.
bool handUntil(plat::PipeConnection& backend, RelayPeer& peer, const std::wstring& title, const std::wstring& options,
               std::uint32_t id, std::uint32_t command)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    if (!submitAsBackend(backend, title, options, fds[0], id)) {
        ::close(fds[1]);
        return false;
    }
    const std::string bytes = oneJob();
    const bool written = ::write(fds[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fds[1]);
    for (int i = 0; written && i < 500; ++i) {
        if (!peer.last(command).empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The port's clock in a test: it moves at once when the port waits in its own steps (its waits for
// a fax monitor, a send's progress or the journal look at their time every quarter of a second), and
// when the test moves it. Every other sleep, the slices of a wait on the spooler's or the fax server's
// pipe, takes its real time and moves the clock by just that, so a peer that the machine's load makes
// slow keeps the real time of its deadline, however fast the port's own waits run.
class ScopedPortStepClock {
public:
    static constexpr std::uint64_t kPortStepMs = 250;
    ScopedPortStepClock()
    {
        clock_->realSleepsExcept(kPortStepMs);
        clock_->wallFromNow();
    }
    qvrtest::FakeClock* operator->() { return clock_.operator->(); }

private:
    qvrtest::ScopedFakeClock clock_;
};

class PortJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No scheduler unless a test starts one: none is asked whether it cancelled a job.
        ::setenv("CUPS_SERVER", (plat::tempDir() / "no-scheduler").c_str(), 1);
        ASSERT_TRUE(lab_.started());
        lab_.faxOptions = [this](std::uint32_t fax) { peer_.sendFromFaxOptions(fax); };
        ASSERT_EQ(relay_.Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)), S_OK);
    }
    // A job printed with no fax monitor of its user watching: the port's wait for one, before it
    // stores the fax, runs out at once, while its exchanges with faxportd and the fax server keep
    // their real time.
    SpoolerLab::Outcome printUnwatched(std::uint32_t id, const std::wstring& title,
                                       const std::wstring& options)
    {
        ScopedPortStepClock clock;
        return lab_.print(id, title, oneJob(), options, false);
    }
    RelayPeer peer_;
    faxpipe::CPipeServerT<RelayPeer> relay_{peer_};
    SpoolerLab lab_;
};

TEST_F(PortJobs, DocumentsCompoundFaxesCancelsAndFailedStreams)
{
    // One document: handed with 26 as it printed, its page file then removed.
    auto o = lab_.print(1, L"report.pdf", oneJob(), kDialogSends);
    EXPECT_EQ(o.outcome, faxspool::kJobSent) << plat::toUtf8(o.why);
    ASSERT_EQ(besidesJournal(peer_), std::vector<std::uint32_t>{faxpipe::FAXWATCH_CMD_PROCESS_JOB_2});
    std::string r26 = peer_.last(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2);
    EXPECT_EQ(GetU32(r26, 12), 2608u);
    EXPECT_EQ(GetU32(r26, 16), 1u);
    const std::wstring pagePath = dataText(r26, 20);
    EXPECT_EQ(std::filesystem::path(plat::toUtf8(pagePath)).parent_path(), PageWriter::PageFolder());
    EXPECT_FALSE(std::filesystem::exists(plat::toUtf8(pagePath)));
    EXPECT_EQ(dataText(r26, 540), L"localhost");
    EXPECT_EQ(dataText(r26, 1060), plat::fromUtf8(plat::computerName()) + L"\\root");
    EXPECT_EQ(dataText(r26, 1580), L"fax");
    EXPECT_EQ(dataText(r26, 2100), L"report.pdf");
    PortJobRecord rec = recordOf(lab_.port(), 1);
    EXPECT_TRUE(rec.completed);
    EXPECT_EQ(rec.result, S_OK);
    EXPECT_EQ(rec.faxId, 41u);

    // Header, two documents, trailer: one page file, handed once under the first document's name.
    for (auto [id, title, bytes] : {std::tuple{2, kHeader, std::string()},
                                    {3, std::wstring(L"first.pdf"), oneJob(2)},
                                    {4, std::wstring(L"second.pdf"), oneJob(1)},
                                    {5, kTrailer, std::string()}})
        EXPECT_EQ(lab_.print(id, title, bytes, kDialogSends).outcome, faxspool::kJobSent) << id;
    ASSERT_EQ(besidesJournal(peer_).size(), 2u);
    r26 = peer_.last(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2);
    EXPECT_EQ(dataText(r26, 2100), L"first.pdf");
    EXPECT_EQ(GetU32(r26, 16), 5u);
    EXPECT_EQ(tiffPages(peer_.copies.back()), 3u);
    EXPECT_TRUE(recordOf(lab_.port(), 3).partOfCompound);
    EXPECT_FALSE(recordOf(lab_.port(), 5).partOfCompound);

    // A header, a document, then the cancel marker: nothing handed on, every job ends well.
    for (auto [id, title, bytes] : {std::tuple{6, kHeader, std::string()},
                                    {7, std::wstring(L"x.pdf"), oneJob()},
                                    {8, kCancel, std::string()}})
        EXPECT_EQ(lab_.print(id, title, bytes, kDialogSends).outcome, faxspool::kJobSent) << id;
    // A trailer with no compound fax open changes nothing.
    EXPECT_EQ(lab_.print(9, kTrailer, std::string(), kDialogSends).outcome, faxspool::kJobSent);
    EXPECT_EQ(besidesJournal(peer_).size(), 2u);
    EXPECT_FALSE(lab_.port()->HasOpenRun(L"root"));

    // The fail record: held, not handed on.
    o = lab_.print(10, L"bad.pdf", block() + page(64, 96) + failRecord(), kDialogSends);
    EXPECT_EQ(o.outcome, faxspool::kJobHeld);
    EXPECT_EQ(besidesJournal(peer_).size(), 2u);
    EXPECT_EQ(recordOf(lab_.port(), 10).result, E_FAIL);
    // A stream without its parameter block: held.
    EXPECT_EQ(lab_.print(11, L"short.pdf", std::string(100, 'x'), kDialogSends).outcome, faxspool::kJobHeld);

    // Cancelled through the port pipe before its end: running until then, not handed on, ends well.
    o = lab_.print(
        12, L"cancelled.pdf",
        [](int fd) {
            const std::string bytes = oneJob();
            ::write(fd, bytes.data(), bytes.size());
            std::string r = request(faxpipe::FAXWATCH_CMD_GET_JOB_INFO, 12);
            PutU32(r, 8, 0xABCD);
            for (int i = 0; i < 200 && GetU32(r, 4) != 1; ++i) {
                r = request(faxpipe::FAXWATCH_CMD_GET_JOB_INFO, 12);
                PutU32(r, 8, 0xABCD);
                EXPECT_EQ(portCall(r), S_OK);
                if (GetU32(r, 4) != 1)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_EQ(GetU32(r, 4), 1u) << "running";
            EXPECT_EQ(GetU32(r, 8), 0xABCDu) << "left as sent";
            std::string cancel = request(faxpipe::FAXWATCH_CMD_CANCEL_JOB, 12);
            EXPECT_EQ(portCall(cancel), S_OK);
            ::close(fd);
        },
        kDialogSends);
    EXPECT_EQ(o.outcome, faxspool::kJobSent);
    EXPECT_EQ(besidesJournal(peer_).size(), 2u);
    EXPECT_EQ(recordOf(lab_.port(), 12).result, S_FALSE);

    // The header of another compound fax while one is open: the open one's pages go, the new one's
    // are handed on alone.
    for (auto [id, title, bytes] :
         {std::tuple{13, kHeader, std::string()},
          {14, std::wstring(L"left.pdf"), oneJob()},
          {15, std::wstring(L"__$$#CALDER~Header#$$__{0B1C2D3E-4F50-4162-8374-958697A8B9CA}"), std::string()},
          {16, std::wstring(L"kept.pdf"), oneJob(2)},
          {17, kTrailer, std::string()}})
        EXPECT_EQ(lab_.print(id, title, bytes, kDialogSends).outcome, faxspool::kJobSent) << id;
    ASSERT_EQ(besidesJournal(peer_).size(), 3u);
    EXPECT_EQ(dataText(peer_.last(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2), 2100), L"kept.pdf");
    EXPECT_EQ(tiffPages(peer_.copies.back()), 2u);

    // No page file stays behind: neither one handed on, nor one of a cancelled, failed, held or
    // abandoned run.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(PageWriter::PageFolder()))
        left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.size() << " left, the first " << (left.empty() ? "" : left[0]);
}

TEST_F(PortJobs, PortPipeStatesSettingsDeviceModesAndCallers)
{
    ASSERT_EQ(lab_.print(1, L"a.pdf", oneJob(), kPortSends).outcome, faxspool::kJobSent);
    ASSERT_EQ(lab_.print(2, kHeader, std::string(), kDialogSends).outcome, faxspool::kJobSent);

    // States: 2 with the job block, 3 for a marker document, 0 for a job never printed.
    std::string r = request(faxpipe::FAXWATCH_CMD_GET_JOB_INFO, 1);
    ASSERT_EQ(portCall(r), S_OK);
    EXPECT_EQ(GetU32(r, 4), 2u);
    EXPECT_EQ(GetU32(r, 12), 3364u);
    EXPECT_EQ(GetU32(r, 16), 41u);
    EXPECT_EQ(GetU32(r, 20), 0u) << "flags: the port sends";
    EXPECT_EQ(GetU32(r, 24), static_cast<std::uint32_t>(S_OK));
    EXPECT_EQ(dataText(r, 12 + 1864), L"0123456");
    r = request(faxpipe::FAXWATCH_CMD_GET_JOB_INFO, 2);
    ASSERT_EQ(portCall(r), S_OK);
    EXPECT_EQ(GetU32(r, 4), 3u);
    EXPECT_EQ(GetU32(r, 16), 0u);
    r = request(faxpipe::FAXWATCH_CMD_GET_JOB_INFO, 99);
    ASSERT_EQ(portCall(r), S_OK);
    EXPECT_EQ(GetU32(r, 4), 0u);

    // A local port, then a network one set through the pipe, then local again.
    r = request(faxpipe::FAXWATCH_CMD_GET_PORT_INFO);
    PutU32(r, 8, 7);
    ASSERT_EQ(portCall(r), S_OK);
    EXPECT_EQ(GetU32(r, 4), 0u);
    EXPECT_EQ(GetU32(r, 8), 0u);
    EXPECT_EQ(dataText(r), L"");
    r = request(faxpipe::FAXWATCH_CMD_SET_PORT_INFO);
    const std::u16string host = u"127.0.0.9";
    std::memcpy(r.data() + 12, host.data(), host.size() * 2);
    ASSERT_EQ(portCall(r), S_OK);
    r = request(faxpipe::FAXWATCH_CMD_SET_PORT_INFO_2, 1);
    const std::u16string community = u"private";
    std::memcpy(r.data() + 12, community.data(), community.size() * 2);
    ASSERT_EQ(portCall(r), S_OK);
    r = request(faxpipe::FAXWATCH_CMD_GET_PORT_INFO);
    ASSERT_EQ(portCall(r), S_OK);
    EXPECT_EQ(GetU32(r, 4), 1u);
    EXPECT_EQ(GetU32(r, 8), ::inet_addr("127.0.0.9"));
    EXPECT_EQ(dataText(r), L"127.0.0.9");
    r = request(faxpipe::FAXWATCH_CMD_GET_PORT_INFO_2, 1);
    PutU32(r, 8, 0x1234);
    ASSERT_EQ(portCall(r), S_OK);
    EXPECT_EQ(dataText(r), L"private");
    EXPECT_EQ(GetU32(r, 4), 1u);
    EXPECT_EQ(GetU32(r, 8), 0x1234u);
    // The community is the administrators' to read.
    {
        const faxpipe::PipeCaller other{65534, 65534, 1};
        faxpipe::PipeReply answer;
        r = request(faxpipe::FAXWATCH_CMD_GET_PORT_INFO_2, 1);
        EXPECT_EQ(lab_.port()->OnMessage(other, r, answer), S_OK);
        EXPECT_EQ(dataText(r), L"");
    }
    PortSettings stored;
    stored.portName = "CALDER PC Fax Port";
    ASSERT_EQ(stored.Load(), S_OK);
    EXPECT_EQ(stored, (PortSettings{"CALDER PC Fax Port", "127.0.0.9", "private", true}));
    r = request(faxpipe::FAXWATCH_CMD_SET_PORT_INFO);
    ASSERT_EQ(portCall(r), S_OK);
    EXPECT_FALSE(lab_.port()->Settings().network);
    EXPECT_EQ(lab_.port()->Settings().deviceName, "");

    // A device mode of 220 + 4000 bytes: clamped to the 3776 of the job's copy.
    r = request(faxpipe::FAXWATCH_CMD_MODIFY_DEVMODE, 1);
    for (std::size_t i = 12; i < 12 + 4220; ++i)
        r[i] = static_cast<char>(i * 7);
    faxpipe::PutU16(r, 80, 220);
    faxpipe::PutU16(r, 82, 4000);
    const std::string sent = r;
    ASSERT_EQ(portCall(r), S_OK);
    const PortJobRecord rec = recordOf(lab_.port(), 1);
    ASSERT_EQ(rec.devMode.size(), 3776u);
    EXPECT_EQ(std::string(rec.devMode.begin(), rec.devMode.end()), sent.substr(12, 3776));

    // Commands the port does not answer, and a request a byte short.
    r = request(faxpipe::FAXWATCH_CMD_CHECK_JOB_CREDENTIALS_2, 1);
    EXPECT_EQ(portCall(r), E_INVALIDARG);
    std::string shortRequest(8203, '\0');
    PutU32(shortRequest, 0, faxpipe::FAXWATCH_CMD_GET_JOB_INFO);
    std::string reply(8204, '\0');
    DWORD length = 0;
    EXPECT_EQ(faxpipe::SendMessageReceiveReply(faxpipe::FaxPipePath(nullptr, kPort), shortRequest.data(),
                                               8203, reply.data(), 8204, &length, kTimeout),
              E_INVALIDARG);

    // Another user may neither give a job's credentials nor change the port, nor read the community
    // or another's job.
    const faxpipe::PipeCaller other{65534, 65534, 1};
    faxpipe::PipeReply answer;
    r = request(faxpipe::FAXWATCH_CMD_SET_JOB_CREDENTIALS_2, 1);
    EXPECT_EQ(lab_.port()->OnMessage(other, r, answer), E_ACCESSDENIED);
    r = request(faxpipe::FAXWATCH_CMD_SET_PORT_INFO_2, 1);
    EXPECT_EQ(lab_.port()->OnMessage(other, r, answer), E_ACCESSDENIED);
    r = request(faxpipe::FAXWATCH_CMD_CANCEL_JOB, 1);
    EXPECT_EQ(lab_.port()->OnMessage(other, r, answer), E_ACCESSDENIED);
    r = request(faxpipe::FAXWATCH_CMD_GET_JOB_INFO, 1);
    EXPECT_EQ(lab_.port()->OnMessage(other, r, answer), S_OK);
    EXPECT_EQ(GetU32(r, 4), 0u);
}

TEST_F(PortJobs, HandOffsAndThePortsOwnSend)
{
    {
        ScopedPortStepClock clock;
        // Flags bit 1 clear with numbers: 26, then 7 with the fax, high quality and the port, then 8
        // every 2 s, then the journal until the send's jobs ended; the credentials given on the port pipe
        // while it printed go with it and are then forgotten.
        peer_.states = {1, 1, 2};
        peer_.resultText = "12\t0123456\r\n13\t777\r\n";
        peer_.journal = {{12, 41, JS_SENT, L"0123456"}, {13, 41, JS_SENT, L"777"}};
        FaxCredentials given{};
        ASSERT_EQ(CFaxCredentials::SetFromAccount(&given, "dom\\alice", "secret"), S_OK);
        auto o = lab_.print(2, L"b.pdf", withAccount(lab_, 2, given), kPortSends);
        EXPECT_EQ(o.outcome, faxspool::kJobSent);
        const std::vector<std::uint32_t> commands = peer_.commands();
        ASSERT_EQ(commands.size(), 6u);
        EXPECT_EQ(commands[0], faxpipe::FAXWATCH_CMD_PROCESS_JOB_2);
        EXPECT_EQ(commands[1], faxpipe::FAXWATCH_CMD_FAX_START_SEND);
        EXPECT_EQ(commands[5], faxpipe::FAXWATCH_CMD_GET_JOURNAL);
        const std::string r7 = peer_.last(faxpipe::FAXWATCH_CMD_FAX_START_SEND);
        EXPECT_EQ(GetU32(r7, 4), 41u);
        EXPECT_EQ(GetU32(r7, 8), 1u);
        EXPECT_EQ(GetU32(r7, 12), 2408u);
        EXPECT_EQ(dataText(r7, 16), kPort);
        EXPECT_EQ(dataText(r7, 536), L"0123456");
        EXPECT_EQ(dataText(r7, 536 + 16), L"777");
        EXPECT_EQ(std::memcmp(r7.data() + 2036, &given, sizeof given), 0);
        PortJobRecord rec = recordOf(lab_.port(), 2);
        EXPECT_EQ(rec.result, S_OK);
        EXPECT_EQ(rec.text, L"12\t0123456\r\n13\t777\r\n");
        EXPECT_EQ(rec.deviceAddress, 0u) << "a local port";
        EXPECT_FALSE(rec.credentials);
        EXPECT_EQ(std::string(rec.devMode.begin() + 1724, rec.devMode.begin() + 2108),
                  std::string(384, '\0'));
        // Two waits of 2 s, each in steps of 250 ms that look for the job's cancel, never one sleep of
        // 2 s. The test clock is the process's: another thread's steps may take some steps' place.
        int steps = 0;
        std::uint64_t longest = 0;
        for (std::uint64_t s : clock->sleeps()) {
            steps += s == 250;
            longest = std::max(longest, s);
        }
        EXPECT_GE(steps, 2);
        EXPECT_LT(longest, 2000u);

        // A send that never ends is followed for 180 s; the job counts as handed on.
        peer_.states.assign(1000, 1);
        const std::uint64_t before = clock->nowMs();
        ASSERT_EQ(lab_.print(3, L"c.pdf", oneJob(), kPortSends).outcome, faxspool::kJobSent);
        EXPECT_GE(clock->nowMs() - before, 180000u);
        int progress = 0;
        for (std::uint32_t c : peer_.commands())
            progress += c == faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS;
        // Every 2 s for 180 s (the real time the exchanges wait moves the test clock too).
        EXPECT_GT(progress - 3, 45);
        EXPECT_LE(progress - 3, 91);
        EXPECT_EQ(recordOf(lab_.port(), 3).result, S_OK);
    }

    // Flags bit 1 set: 26, then the journal until its user sent it from Fax Options. On the real
    // clock, as the port awaits that choice for up to 30 minutes in its own steps: the step clock
    // would pass them at once, and every exchange in the process would see that time go by.
    const std::size_t earlier = peer_.commands().size();
    ASSERT_EQ(lab_.print(1, L"a.pdf", oneJob(), kDialogSends).outcome, faxspool::kJobSent);
    std::vector<std::uint32_t> handed = peer_.commands();
    handed.erase(handed.begin(), handed.begin() + static_cast<std::ptrdiff_t>(earlier));
    std::erase(handed, faxpipe::FAXWATCH_CMD_GET_JOURNAL);
    EXPECT_EQ(handed, std::vector<std::uint32_t>{faxpipe::FAXWATCH_CMD_PROCESS_JOB_2});
}

// The port's own send ends its print job as the journal tells each of the send's jobs once it is
// final: sent, or held with the journal's text of the state (the device's code beside a failure of
// no state of its own), after the states the device will still change.
TEST_F(PortJobs, APortSendEndsAsTheJournalTellsItsJobs)
{
    ScopedPortStepClock clock;
    const struct {
        std::uint32_t state;
        std::uint8_t code;
        const wchar_t* why;
    } table[] = {
        {JS_SENT, 0, L""},
        {JS_NO_ANSWER, 1, L"No answer"},
        {JS_LINE_BUSY, 10, L"Line busy"},
        {JS_PERMISSION_FAIL, 39, L"Permission fail (the number was refused)"},
        {JS_FAILED, 99, L"Error (device result 99)"},
        {JS_CANCELED, 0, L"Cancelled"},
    };
    std::uint32_t id = 20;
    for (const auto& c : table) {
        SCOPED_TRACE(plat::toUtf8(c.why));
        peer_.resultText = std::to_string(id) + "\t0123456\r\n";
        // Tried again by the device first, then its end.
        peer_.journal = {{id, 0, JS_NO_ANSWER | JS_NOT_COMPLETED, L"0123456", 0}};
        peer_.journalAfterRead = {{id, 0, c.state, L"0123456", c.code}};
        const auto o = lab_.print(id, L"d.pdf", oneJob(), kPortSends);
        if (c.state == JS_SENT) {
            EXPECT_EQ(o.outcome, faxspool::kJobSent) << plat::toUtf8(o.why);
        } else {
            EXPECT_EQ(o.outcome, faxspool::kJobHeld);
            EXPECT_EQ(o.why, std::wstring(L"The fax device on USB ended the fax to 0123456: ") + c.why + L".");
        }
        ++id;
    }
}

// A send whose jobs stay pending in the journal past the follow's bound (a device redialling) is
// followed to its end; one whose jobs leave the journal, or whose journal cannot be read for that
// long (its server silent or refusing its store), is held as not known, never told sent.
TEST_F(PortJobs, AnOutcomeNotKnownIsNeverToldSent)
{
    ScopedPortStepClock clock;
    enum class Then { Ends, Vanishes, Unreadable, Refused };
    const struct {
        const char* what;
        Then then;
        const wchar_t* why;
    } table[] = {
        {"pending past the bound, then no answer", Then::Ends,
         L"The fax device on USB ended the fax to 0123456: No answer."},
        {"gone from the journal", Then::Vanishes, L"no longer lists its jobs"},
        {"the journal unreadable", Then::Unreadable, L"could not be read"},
        {"the journal refused by its server", Then::Refused, L"could not be read"},
    };
    std::uint32_t id = 60;
    for (const auto& c : table) {
        SCOPED_TRACE(c.what);
        peer_.resultText = std::to_string(id) + "\t0123456\r\n";
        peer_.journal = {{id, 0, JS_SENDING, L"0123456", 0}};
        const std::uint64_t begun = clock->nowMs();
        std::thread later([&, id] {
            // 20 minutes of the port's clock in the journal's pending state, then the change.
            for (int i = 0; i < 15000 && clock->nowMs() - begun < 20 * 60 * 1000; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::lock_guard<std::mutex> l(peer_.lock);
            if (c.then == Then::Ends)
                peer_.journal = {{id, 0, JS_NO_ANSWER, L"0123456", 1}};
            else if (c.then == Then::Vanishes)
                peer_.journal.clear();
            else if (c.then == Then::Unreadable)
                peer_.journalFails = true;
            else
                peer_.journalRefused = E_FE_DATA_DAMAGED;
        });
        // The port's clock runs past the submit's own wait: the job's end is read from the port.
        lab_.print(id, L"d.pdf", oneJob(), kPortSends);
        later.join();
        for (int i = 0; i < 1000 && (lab_.port()->HasCurrentJob() || !recordOf(lab_.port(), id).completed); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const PortJobRecord r = recordOf(lab_.port(), id);
        EXPECT_TRUE(r.completed);
        EXPECT_TRUE(FAILED(r.result)) << "told sent";
        EXPECT_NE(r.holdReason.find(c.why), std::wstring::npos) << plat::toUtf8(r.holdReason);
        if (c.then != Then::Ends) {
            EXPECT_NE(r.holdReason.find(L"outcome is not known"), std::wstring::npos) << plat::toUtf8(r.holdReason);
        }
        std::lock_guard<std::mutex> l(peer_.lock);
        peer_.journalFails = false;
        peer_.journalRefused = S_OK;
        ++id;
    }
}

// A device that refuses a send for its account: held as refusing the account given, or, when the
// job had none, as asking for one that is not set; an account given before the job came is its.
TEST_F(PortJobs, AnAccountRefusedOrNoneSet)
{
    ScopedPortStepClock clock;
    peer_.sendResult = E_FE_MFP_AUTH_FAILED;
    auto o = lab_.print(1, L"a.pdf", oneJob(), kPortSends);
    EXPECT_EQ(o.outcome, faxspool::kJobHeld);
    EXPECT_EQ(o.why, L"The fax device on USB asks for an account: no account set (the fax queue's printing "
                     L"preferences, Advanced page).");
    FaxCredentials given{};
    ASSERT_EQ(CFaxCredentials::SetFromAccount(&given, "alice", "secret"), S_OK);
    o = lab_.print(2, L"b.pdf", withAccount(lab_, 2, given), kPortSends);
    EXPECT_EQ(o.outcome, faxspool::kJobHeld);
    EXPECT_EQ(o.why, L"The fax device on USB refused the account.");

    // The fax monitor of the job's owner, started as the job is queued, gives the account before
    // the job reaches the port: the job takes it all the same, and sends with it.
    peer_.sendResult = S_OK;
    std::string r = request(faxpipe::FAXWATCH_CMD_SET_JOB_CREDENTIALS_2, 3);
    std::memcpy(r.data() + 12, &given, sizeof given);
    ASSERT_EQ(portCall(r), S_OK);
    EXPECT_EQ(lab_.print(3, L"c.pdf", oneJob(), kPortSends).outcome, faxspool::kJobSent);
    const std::string sent = peer_.last(faxpipe::FAXWATCH_CMD_FAX_START_SEND);
    EXPECT_EQ(std::memcmp(sent.data() + 2036, &given, sizeof given), 0) << "the account went with the send";

    // Another user's accounts given early, however many, push out none of the owner's; of two the
    // owner gave before the job came, the newest goes with it.
    FaxCredentials older{}, newer{};
    ASSERT_EQ(CFaxCredentials::SetFromAccount(&older, "alice", "older"), S_OK);
    ASSERT_EQ(CFaxCredentials::SetFromAccount(&newer, "alice", "newer"), S_OK);
    const auto giveEarly = [](std::uint32_t id, const FaxCredentials& account) {
        std::string g = request(faxpipe::FAXWATCH_CMD_SET_JOB_CREDENTIALS_2, id);
        std::memcpy(g.data() + 12, &account, sizeof account);
        return portCall(g);
    };
    ASSERT_EQ(giveEarly(4, older), S_OK);
    const faxpipe::PipeCaller other{65534, 65534, 1};
    for (std::uint32_t id = 100; id < 140; ++id) {
        faxpipe::PipeReply answer;
        r = request(faxpipe::FAXWATCH_CMD_SET_JOB_CREDENTIALS_2, id);
        std::memcpy(r.data() + 12, &given, sizeof given);
        EXPECT_EQ(lab_.port()->OnMessage(other, r, answer), S_OK);
    }
    EXPECT_EQ(lab_.print(4, L"d.pdf", oneJob(), kPortSends).outcome, faxspool::kJobSent);
    EXPECT_EQ(std::memcmp(peer_.last(faxpipe::FAXWATCH_CMD_FAX_START_SEND).data() + 2036, &older, sizeof older), 0)
        << "pushed out by another user's";
    ASSERT_EQ(giveEarly(5, older), S_OK);
    ASSERT_EQ(giveEarly(5, newer), S_OK);
    EXPECT_EQ(lab_.print(5, L"e.pdf", oneJob(), kPortSends).outcome, faxspool::kJobSent);
    EXPECT_EQ(std::memcmp(peer_.last(faxpipe::FAXWATCH_CMD_FAX_START_SEND).data() + 2036, &newer, sizeof newer), 0)
        << "not the newest account";
}

// Whether the test's scheduler started with the queue "held", whose jobs it holds.
bool startedWithHeldQueue(qvrtest::CupsLab& lab)
{
    return lab.started() && lab.add("held", "socket://127.0.0.1:9");
}

// A job of the test's scheduler standing for a fax job: held there, and cancelled when asked; its id.
int schedulersJob(qvrtest::CupsLab& lab, bool cancelled)
{
    const std::filesystem::path file = plat::tempDir() / "job.txt";
    std::ofstream(file) << "x";
    const int id = lab.lp({"-d", "held", "-H", "hold", file.string()});
    if (id != 0 && cancelled &&
        !qvrtest::runChild("/usr/bin/cancel", {"-h", lab.server(), std::to_string(id)}, {}, 20000).ok())
        return 0;
    return id;
}

// The scheduler's cancel of a job the port sends ends its backend: faxportd finds the job cancelled
// at the scheduler and tells the port, which cancels the send at the fax server as the send dialog
// does. A cancelled send the fax server then lost (it ended before the device had a job of the fax,
// and the new one does not know the task) is not started again: the job ends cancelled.
TEST_F(PortJobs, TheSchedulersCancelCancelsThePortsSend)
{
    qvrtest::CupsLab scheduler;
    ASSERT_TRUE(startedWithHeldQueue(scheduler)) << scheduler.log();
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "the server lost the send" : "the server cancels the send");
        const int id = schedulersJob(scheduler, true);
        ASSERT_GT(id, 0) << scheduler.log();
        {
            std::lock_guard<std::mutex> l(peer_.lock);
            peer_.requests.clear();
            peer_.runsUntilCancel = true;
            peer_.resultText = "30\t0123456\r\n";
            peer_.journal = {{30, peer_.nextFax + 1, JS_SENDING, L"0123456"}};
            if (lost) {
                peer_.states = {0};
                peer_.journal.clear();
            }
        }
        {
            plat::PipeConnection backend;
            ASSERT_TRUE(handUntil(backend, peer_, L"sent.pdf", kPortSends, static_cast<std::uint32_t>(id),
                                  faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS));
        } // the scheduler ends the backend
        std::string cancel;
        for (int i = 0; i < 500 && (cancel = peer_.last(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND)).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(cancel.empty()) << "the send went on";
        EXPECT_EQ(GetU32(cancel, 4), 5u) << "its task";
        for (int i = 0; i < 500 && !recordOf(lab_.port(), id).completed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(recordOf(lab_.port(), id).completed);
        const std::vector<std::uint32_t> c = peer_.commands();
        EXPECT_EQ(std::count(c.begin(), c.end(), faxpipe::FAXWATCH_CMD_FAX_START_SEND), 1) << "started again";
        if (lost) {
            EXPECT_EQ(recordOf(lab_.port(), id).result, HRESULT_FROM_WIN32(ERROR_CANCELLED));
        }
    }
}

// After the scheduler's stop mid-send, its next print of the job waits for the earlier one's end; the
// scheduler's cancel of that print reaches the send all the same.
TEST_F(PortJobs, TheCancelOfAPrintAfterTheSchedulersStopCancelsTheSend)
{
    qvrtest::CupsLab scheduler;
    ASSERT_TRUE(startedWithHeldQueue(scheduler)) << scheduler.log();
    const int id = schedulersJob(scheduler, false);
    ASSERT_GT(id, 0) << scheduler.log();
    {
        std::lock_guard<std::mutex> l(peer_.lock);
        peer_.runsUntilCancel = true;
        peer_.resultText = "30\t0123456\r\n";
        peer_.journal = {{30, peer_.nextFax + 1, JS_SENDING, L"0123456"}};
    }
    {
        plat::PipeConnection backend;
        ASSERT_TRUE(handUntil(backend, peer_, L"sent.pdf", kPortSends, static_cast<std::uint32_t>(id),
                              faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS));
    } // the scheduler's stop ends the backend
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ASSERT_TRUE(peer_.last(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND).empty()) << "the stop cancelled the send";
    {
        // The scheduler back prints the job again, then cancels it.
        plat::PipeConnection again;
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        ASSERT_TRUE(submitAsBackend(again, L"sent.pdf", kPortSends, fds[0], static_cast<std::uint32_t>(id)));
        const std::string bytes = oneJob();
        EXPECT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fds[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(
            qvrtest::runChild("/usr/bin/cancel", {"-h", scheduler.server(), std::to_string(id)}, {}, 20000)
                .ok());
    } // the cancel ends that print's backend
    std::string cancel;
    for (int i = 0; i < 500 && (cancel = peer_.last(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND)).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(cancel.empty()) << "the send went on";
    EXPECT_EQ(GetU32(cancel, 4), 5u) << "its task";
    const std::vector<std::uint32_t> c = peer_.commands();
    EXPECT_EQ(std::count(c.begin(), c.end(), faxpipe::FAXWATCH_CMD_PROCESS_JOB_2), 1) << "handed again";
}

// A job whose fax the device took already (its numbers still in progress) lets go of the port and of
// its queue: its backend is answered that the outcome is awaited, with a text saying the device has the
// fax (the scheduler holds the job meanwhile), its outcome followed in the journal while another user's
// fax goes to the device at once. The scheduler's cancel of the held job ends the follow, saying the
// device may still send the fax.
TEST_F(PortJobs, AFollowedFaxFreesThePortAndItsCancelEndsTheFollow)
{
    qvrtest::CupsLab scheduler;
    ASSERT_TRUE(startedWithHeldQueue(scheduler)) << scheduler.log();
    const int id = schedulersJob(scheduler, false);
    ASSERT_GT(id, 0) << scheduler.log();
    peer_.states = {2};
    peer_.resultText = "32\t0123456\r\n";
    peer_.journal = {{32, 41, JS_LINE_BUSY | JS_NOT_COMPLETED, L"0123456"}};
    plat::PipeConnection backend;
    ASSERT_TRUE(handUntil(backend, peer_, L"followed.pdf", kPortSends, static_cast<std::uint32_t>(id),
                          faxpipe::FAXWATCH_CMD_GET_JOURNAL));
    std::string answer;
    ASSERT_EQ(backend.receive(answer, 4096, 20000), ERROR_SUCCESS) << "the backend waits for the follow";
    faxspool::SpoolReader r(answer);
    EXPECT_EQ(r.u32(), faxspool::kJobAwaited);
    const std::wstring why = r.text();
    EXPECT_NE(why.find(L"took the fax"), std::wstring::npos) << plat::toUtf8(why);
    EXPECT_NE(why.find(L"it may send it even if this job is cancelled"), std::wstring::npos)
        << plat::toUtf8(why);

    // Another user's fax is sent at once, the first one's number still redialling.
    {
        std::lock_guard<std::mutex> l(peer_.lock);
        peer_.states = {2};
        peer_.resultText = "33\t777\r\n";
        peer_.journalOnStart = {{32, 41, JS_LINE_BUSY | JS_NOT_COMPLETED, L"0123456"}, {33, 42, JS_SENT, L"777"}};
    }
    auto second = std::async(std::launch::async, [this] {
        return lab_.print(
            900, L"other.pdf",
            [](int fd) {
                const std::string bytes = oneJob();
                ::write(fd, bytes.data(), bytes.size());
                ::close(fd);
            },
            kPortSends, kPort, L"nobody");
    });
    const bool atOnce = second.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(atOnce) << "the second fax waited for the first one's follow";
    EXPECT_EQ(second.get().outcome, faxspool::kJobSent);

    // The first job is followed still: the fax monitor sees it printing.
    PortJobRecord record = recordOf(lab_.port(), id);
    EXPECT_FALSE(record.completed);
    std::string info = request(faxpipe::FAXWATCH_CMD_GET_JOB_INFO, static_cast<std::uint32_t>(id));
    ASSERT_EQ(portCall(info), S_OK);
    EXPECT_EQ(GetU32(info, 4), 1u) << "not printing";

    // Held at the scheduler, it runs no backend: faxportd finds its cancel there.
    ASSERT_TRUE(
        qvrtest::runChild("/usr/bin/cancel", {"-h", scheduler.server(), std::to_string(id)}, {}, 20000).ok());
    for (int i = 0; i < 1000 && !(record = recordOf(lab_.port(), id)).completed; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(record.completed) << "the follow goes on";
    EXPECT_NE(record.holdReason.find(L"the device may still send it"), std::wstring::npos)
        << plat::toUtf8(record.holdReason);
    const std::filesystem::path kept = plat::userDataDir() / "CALDER PC Fax Port";
    const std::string name = "fax-" + std::to_string(id);
    bool stays = true;
    for (int i = 0; i < 200 && (stays = std::filesystem::exists(kept / "handoffs" / name) ||
                                        std::filesystem::exists(kept / "awaited" / name));
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(stays) << "its hand-off or what it awaited stays";
    EXPECT_FALSE(std::filesystem::exists(kept / "outcomes" / name)) << "an end kept for a cancelled job";
}

// faxportd's stop ends the follow of a fax the device has at once (its backend answered that the
// outcome is awaited), its hand-off and what it awaited kept: the next faxportd's print of the job
// follows that fax to its end, sending nothing again.
TEST(PortFollow, FaxportdsStopEndsTheFollowAndTheNextOneFollowsTheFaxAgain)
{
    ::setenv("CUPS_SERVER", (plat::tempDir() / "no-scheduler").c_str(), 1);
    RelayPeer peer;
    faxpipe::CPipeServerT<RelayPeer> relay{peer};
    ASSERT_EQ(relay.Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)), S_OK);
    std::optional<SpoolerLab> lab(std::in_place);
    ASSERT_TRUE(lab->started());
    peer.states = {2};
    peer.resultText = "34\t0123456\r\n";
    peer.journal = {{34, 41, JS_SENDING | JS_NOT_COMPLETED, L"0123456"}};
    plat::PipeConnection backend;
    ASSERT_TRUE(handUntil(backend, peer, L"stopped.pdf", kPortSends, 61, faxpipe::FAXWATCH_CMD_GET_JOURNAL));
    std::string reply;
    ASSERT_EQ(backend.receive(reply, 4096, 20000), ERROR_SUCCESS);
    EXPECT_EQ(faxspool::SpoolReader(reply).u32(), faxspool::kJobAwaited);
    const auto begun = std::chrono::steady_clock::now();
    lab.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10))
        << "the stop waited for the follow";
    EXPECT_TRUE(std::filesystem::exists(plat::userDataDir() / "CALDER PC Fax Port" / "handoffs" / "fax-61"));
    EXPECT_TRUE(std::filesystem::exists(plat::userDataDir() / "CALDER PC Fax Port" / "awaited" / "fax-61"));

    {
        std::lock_guard<std::mutex> l(peer.lock);
        peer.journal = {{34, 41, JS_SENT, L"0123456"}};
    }
    lab.emplace();
    ASSERT_TRUE(lab->started());
    EXPECT_EQ(lab->print(61, L"stopped.pdf", oneJob(), kPortSends).outcome, faxspool::kJobSent);
    const std::vector<std::uint32_t> c = peer.commands();
    EXPECT_EQ(std::count(c.begin(), c.end(), faxpipe::FAXWATCH_CMD_PROCESS_JOB_2), 1) << "handed again";
    EXPECT_EQ(std::count(c.begin(), c.end(), faxpipe::FAXWATCH_CMD_FAX_START_SEND), 1) << "sent again";
}

// A backend ended by the scheduler's stop (an update, a reboot) is no cancel: the send goes on to its
// end, and the scheduler's print of the job once it is back is told that end, nothing sent again; for
// a scheduler that is away, and one that answers that the job is not cancelled. An end that cannot be
// kept for that print (no room for it) leaves the job's hand-off, which tells it.
TEST_F(PortJobs, TheSchedulersStopIsNoCancel)
{
    const std::filesystem::path outcomes = plat::userDataDir() / "CALDER PC Fax Port" / "outcomes";
    const struct {
        const char* what;
        bool answers;  // the scheduler answers when the backend went
        bool unkept;   // the send's end cannot be kept for the next print (no room for it)
        bool followed; // the device has the fax when the send's wait ends
        int id;
    } table[] = {
        {"the scheduler is away", false, false, true, 7},
        {"the scheduler answers", true, false, true, 0},
        {"its end not kept, its jobs followed", false, true, true, 8},
        {"its end not kept, its send ended", false, true, false, 9},
    };
    int row = 0;
    for (const auto& c : table) {
        SCOPED_TRACE(c.what);
        ++row;
        std::optional<qvrtest::CupsLab> scheduler;
        int id = c.id;
        if (c.answers) {
            scheduler.emplace();
            ASSERT_TRUE(startedWithHeldQueue(*scheduler)) << scheduler->log();
            ASSERT_GT(id = schedulersJob(*scheduler, false), 0) << scheduler->log();
        }
        std::error_code ec;
        std::filesystem::remove_all(outcomes, ec);
        if (c.unkept) {
            std::filesystem::create_directories(outcomes.parent_path());
            std::ofstream(outcomes) << "no folder\n";
        }
        {
            std::lock_guard<std::mutex> l(peer_.lock);
            peer_.requests.clear();
            peer_.states = {2};
            peer_.resultText = c.followed ? "31\t0123456\r\n" : "";
            peer_.journal = {{31, peer_.nextFax + 1, JS_SENT, L"0123456"}};
        }
        // The send starts once the backend is gone.
        peer_.waitsOn = faxpipe::FAXWATCH_CMD_FAX_START_SEND;
        const std::wstring options = kPortSends + L" job-uuid=urn:uuid:" + std::to_wstring(row);
        {
            plat::PipeConnection backend;
            ASSERT_TRUE(handUntil(backend, peer_, L"sent.pdf", options, static_cast<std::uint32_t>(id),
                                  faxpipe::FAXWATCH_CMD_FAX_START_SEND));
        } // the scheduler's stop ends the backend
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        peer_.waitsOn = 0;
        // The port lets go of the job once the device has the fax; its follow ends it.
        for (int i = 0; i < 500 && (lab_.port()->HasCurrentJob() || !recordOf(lab_.port(), id).completed); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(peer_.last(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND).empty()) << "the send was cancelled";
        EXPECT_EQ(recordOf(lab_.port(), id).result, S_OK);

        // The scheduler back prints the job again: it ends as sent, nothing handed again, whether
        // the end was kept for it or the job's hand-off tells it.
        EXPECT_EQ(lab_.print(static_cast<std::uint32_t>(id), L"sent.pdf", oneJob(), options).outcome,
                  faxspool::kJobSent);
        const std::vector<std::uint32_t> sent = peer_.commands();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), faxpipe::FAXWATCH_CMD_PROCESS_JOB_2), 1)
            << "handed again";
        EXPECT_EQ(std::count(sent.begin(), sent.end(), faxpipe::FAXWATCH_CMD_FAX_START_SEND), 1)
            << "sent again";
    }
    std::error_code ec;
    std::filesystem::remove_all(outcomes, ec);
}

// The scheduler's cancel while the fax server takes the job (converting its pages): nothing of it is
// sent or held for its user, and its stored fax is deleted; for a job the port sends, one that asks
// before it is sent, and the release of a held one (its held jobs deleted too).
TEST_F(PortJobs, ACancelBeforeTheSendStartsSendsNothingAndDeletesTheFax)
{
    qvrtest::CupsLab scheduler;
    ASSERT_TRUE(startedWithHeldQueue(scheduler)) << scheduler.log();
    struct Case {
        const char* what;
        std::wstring options;
        bool released; // its fax was held for its user before
    };
    for (const Case& c :
         {Case{"the port sends", kPortSends, false}, Case{"asks before the send", kDialogSends, false},
          Case{"a held job released", kPortSends, true}}) {
        SCOPED_TRACE(c.what);
        const int id = schedulersJob(scheduler, true);
        ASSERT_GT(id, 0) << scheduler.log();
        std::uint32_t fax = 0;
        {
            std::lock_guard<std::mutex> l(peer_.lock);
            peer_.requests.clear();
            peer_.journal.clear();
            fax = ++peer_.nextFax;
            if (c.released) {
                // Held for its user before: its hand-off kept, its jobs waiting in the journal.
                const std::filesystem::path kept =
                    plat::userDataDir() / "CALDER PC Fax Port" / "handoffs" / ("fax-" + std::to_string(id));
                std::filesystem::create_directories(kept.parent_path());
                std::ofstream(kept) << fax << "\nroot\njob.pdf\n";
                peer_.journal = {{7, fax, JS_READY, L"0123456"}};
            } else {
                --peer_.nextFax;
            }
        }
        // The release finds its fax in the journal; the others wait for the intake.
        const std::uint32_t step = c.released ? faxpipe::FAXWATCH_CMD_GET_JOURNAL : faxpipe::FAXWATCH_CMD_PROCESS_JOB_2;
        peer_.waitsOn = step;
        // A fax monitor of the user shows the job that asks before it is sent.
        std::atomic<bool> ended{false};
        std::thread monitor([&] {
            while (!ended) {
                std::string r = request(faxpipe::FAXWATCH_CMD_GET_JOB_INFO, static_cast<std::uint32_t>(id));
                portCall(r);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        {
            plat::PipeConnection backend;
            ASSERT_TRUE(handUntil(backend, peer_, L"job.pdf", c.options, static_cast<std::uint32_t>(id), step));
        } // the scheduler's cancel ends the backend
        for (int i = 0; i < 300 && !recordOf(lab_.port(), id).cancelRequested; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(recordOf(lab_.port(), id).cancelRequested);
        peer_.waitsOn = 0;
        // The port lets go of the job once the device has the fax; its follow ends it.
        for (int i = 0; i < 500 && (lab_.port()->HasCurrentJob() || !recordOf(lab_.port(), id).completed); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ended = true;
        monitor.join();
        ASSERT_FALSE(lab_.port()->HasCurrentJob());
        EXPECT_EQ(recordOf(lab_.port(), id).result, S_FALSE);
        const std::vector<std::uint32_t> sent = peer_.commands();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), faxpipe::FAXWATCH_CMD_FAX_START_SEND), 0) << "sent";
        EXPECT_EQ(std::count(sent.begin(), sent.end(), faxpipe::FAXWATCH_CMD_FAX_HOLD_FOR_USER), 0);
        const std::string deleted = peer_.last(faxpipe::FAXWATCH_CMD_DELETE_FAX);
        ASSERT_FALSE(deleted.empty()) << "the stored fax stays";
        EXPECT_EQ(GetU32(deleted, 4), fax);
        const std::string jobs = peer_.last(faxpipe::FAXWATCH_CMD_FAX_DELETE_JOBS);
        EXPECT_EQ(jobs.empty(), !c.released);
        if (c.released && !jobs.empty()) {
            EXPECT_EQ(GetU32(jobs, 8), 1u);
            EXPECT_EQ(GetU32(jobs, 12), 7u);
        }
    }
}

// A job that asks before it is sent and that no fax monitor takes is stored and held for its user
// in the journal; released with its send left to the port, that fax is sent, no second one stored.
TEST_F(PortJobs, AnUnconfirmedJobWaitsInTheJournalAndItsReleaseSendsIt)
{
    auto o = printUnwatched(1, L"ask.pdf", L"FaxAskBeforeSend=True FaxNumber1=Custom.0123");
    EXPECT_EQ(o.outcome, faxspool::kJobHeld);
    EXPECT_NE(o.why.find(L"No one was there to confirm the fax"), std::wstring::npos) << plat::toUtf8(o.why);
    ASSERT_EQ(peer_.commands(), (std::vector<std::uint32_t>{faxpipe::FAXWATCH_CMD_PROCESS_JOB_2,
                                                            faxpipe::FAXWATCH_CMD_FAX_HOLD_FOR_USER}));
    const std::string hold = peer_.last(faxpipe::FAXWATCH_CMD_FAX_HOLD_FOR_USER);
    EXPECT_EQ(GetU32(hold, 4), 41u);
    EXPECT_EQ(dataText(hold, 536), L"0123");

    peer_.journal = {{7, 41, JS_READY, L"0123"}};
    peer_.resultText = "8\t0123\r\n";
    peer_.states = {2};
    peer_.journalOnStart = {{8, 41, JS_SENT, L"0123"}};
    o = lab_.print(1, L"ask.pdf", oneJob(), L"FaxAskBeforeSend=False FaxNumber1=Custom.0123", false);
    EXPECT_EQ(o.outcome, faxspool::kJobSent) << plat::toUtf8(o.why);
    const std::vector<std::uint32_t> c = peer_.commands();
    EXPECT_EQ(std::count(c.begin(), c.end(), faxpipe::FAXWATCH_CMD_PROCESS_JOB_2), 1) << "no second fax";
    EXPECT_EQ(GetU32(peer_.last(faxpipe::FAXWATCH_CMD_FAX_START_SEND), 4), 41u);

    // A fax the server did not hold for its user is deleted, nothing referring to it; the job's
    // release hands its pages anew, one fax stored.
    {
        std::lock_guard<std::mutex> l(peer_.lock);
        peer_.holdResult = E_OUTOFMEMORY;
        peer_.requests.clear();
    }
    o = printUnwatched(3, L"unheld.pdf", L"FaxAskBeforeSend=True FaxNumber1=Custom.0123");
    EXPECT_EQ(o.outcome, faxspool::kJobHeld);
    EXPECT_NE(o.why.find(L"did not hold the fax for its user"), std::wstring::npos) << plat::toUtf8(o.why);
    EXPECT_EQ(GetU32(peer_.last(faxpipe::FAXWATCH_CMD_DELETE_FAX), 4), peer_.nextFax) << "its fax stays";
    {
        std::lock_guard<std::mutex> l(peer_.lock);
        peer_.holdResult = S_OK;
    }
    o = printUnwatched(3, L"unheld.pdf", L"FaxAskBeforeSend=True FaxNumber1=Custom.0123");
    EXPECT_EQ(o.outcome, faxspool::kJobHeld);
    const std::vector<std::uint32_t> unheld = peer_.commands();
    EXPECT_EQ(std::count(unheld.begin(), unheld.end(), faxpipe::FAXWATCH_CMD_PROCESS_JOB_2), 2) << "not handed anew";
    EXPECT_EQ(GetU32(peer_.last(faxpipe::FAXWATCH_CMD_FAX_HOLD_FOR_USER), 4), peer_.nextFax);

    // A new job whose id repeats (the scheduler's ids started again), of the same user and title:
    // its own pages are sent, not the fax held for the job before it.
    {
        std::lock_guard<std::mutex> l(peer_.lock);
        peer_.requests.clear();
    }
    o = printUnwatched(2, L"again.pdf", L"FaxAskBeforeSend=True FaxNumber1=Custom.0123 job-uuid=urn:uuid:a");
    EXPECT_EQ(o.outcome, faxspool::kJobHeld);
    {
        std::lock_guard<std::mutex> l(peer_.lock);
        peer_.journal = {{9, peer_.nextFax, JS_READY, L"0123"}};
        peer_.resultText = "10\t0123\r\n";
        peer_.states = {2};
        peer_.journalOnStart = {{10, peer_.nextFax + 1, JS_SENT, L"0123"}};
    }
    const std::uint32_t own = peer_.nextFax + 1;
    o = lab_.print(2, L"again.pdf", oneJob(), L"FaxAskBeforeSend=False FaxNumber1=Custom.0123 job-uuid=urn:uuid:b",
                   false);
    EXPECT_EQ(o.outcome, faxspool::kJobSent) << plat::toUtf8(o.why);
    const std::vector<std::uint32_t> again = peer_.commands();
    EXPECT_EQ(std::count(again.begin(), again.end(), faxpipe::FAXWATCH_CMD_PROCESS_JOB_2), 2) << "the old fax taken";
    EXPECT_EQ(GetU32(peer_.last(faxpipe::FAXWATCH_CMD_FAX_START_SEND), 4), own);
}

// A held fax released to its user is shown in Fax Options, the job printing until the user's choice:
// closed without sending (the fax deleted with the jobs that held it) the job ends cancelled, its
// hand-off gone; sent, it ends as handed on, also when the port's first look at the journal came
// only after the user's send.
TEST_F(PortJobs, AReleasedFaxItsUserDoesNotSendEndsCancelled)
{
    const std::wstring ask = L"FaxAskBeforeSend=True FaxNumber1=Custom.0123";
    const std::filesystem::path handoffs = plat::userDataDir() / "CALDER PC Fax Port" / "handoffs";
    lab_.faxOptions = nullptr; // the user's choice below
    enum class User { Closes, Sends, SentAtOnce };
    for (const User choice : {User::Closes, User::Sends, User::SentAtOnce}) {
        SCOPED_TRACE(choice == User::Closes  ? "not sent"
                     : choice == User::Sends ? "sent from Fax Options"
                                             : "sent before the port looked again");
        const std::uint32_t id = 11 + static_cast<std::uint32_t>(choice);
        const bool sends = choice != User::Closes;
        ASSERT_EQ(printUnwatched(id, L"ask.pdf", ask).outcome, faxspool::kJobHeld);
        const std::uint32_t fax = peer_.nextFax;
        {
            std::lock_guard<std::mutex> l(peer_.lock);
            peer_.journal = {{id * 10, fax, JS_READY, L"0123"}};
            // The release's look finds the fax held; the next one finds only its send.
            if (choice == User::SentAtOnce)
                peer_.journalAfterRead = {{id * 10 + 1, fax, JS_SENDING, L"0123"}};
        }
        // The user's choice once the fax monitor has the fax to show.
        std::thread user([&, id, fax, choice] {
            PortJobRecord r;
            for (int i = 0; i < 1000 && !((r = recordOf(lab_.port(), id)).completed && r.result == S_OK); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(r.result, S_OK) << "not handed to its user";
            EXPECT_EQ(r.faxId, fax);
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            std::lock_guard<std::mutex> l(peer_.lock);
            // Sent to a number its user changed in Fax Options.
            if (choice == User::Sends)
                peer_.journal.push_back({id * 10 + 1, fax, JS_SENDING, L"0456"});
            else if (choice == User::Closes)
                peer_.journal.clear();
        });
        const auto o = lab_.print(id, L"ask.pdf", oneJob(), ask);
        user.join();
        EXPECT_EQ(o.outcome, sends ? faxspool::kJobSent : faxspool::kJobCancelled) << plat::toUtf8(o.why);
        if (!sends) {
            EXPECT_NE(o.why.find(L"closed Fax Options without sending"), std::wstring::npos) << plat::toUtf8(o.why);
        }
        const std::vector<std::uint32_t> c = peer_.commands();
        EXPECT_EQ(std::count(c.begin(), c.end(), faxpipe::FAXWATCH_CMD_FAX_START_SEND), 0) << "the port sent it";
        if (choice == User::Sends) {
            const std::string deleted = peer_.last(faxpipe::FAXWATCH_CMD_FAX_DELETE_JOBS);
            ASSERT_FALSE(deleted.empty()) << "the job that held it for the old number stays";
            EXPECT_EQ(GetU32(deleted, 8), 1u);
            EXPECT_EQ(GetU32(deleted, 12), id * 10);
        }
        bool kept = true;
        for (int i = 0; i < 200 && (kept = std::filesystem::exists(handoffs / ("fax-" + std::to_string(id)))); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(kept) << "its hand-off stays";
    }
}

// faxportd ending once the fax server took a job's fax, before the port kept the answer: the hand-off
// kept pending since the ask makes the job's next print ask the server for the copy it stored since
// then, rather than for a second one; the job ends as its send does.
TEST_F(PortJobs, AnIntakeAnsweredAsFaxportdEndsIsAskedForAgainNotStoredTwice)
{
    std::atomic<int> ends{1};
    IntakeAnsweredHook() = [&ends] { return ends-- > 0; };
    EXPECT_NE(lab_.print(21, L"once.pdf", oneJob(), kPortSends).outcome, faxspool::kJobSent);
    const std::filesystem::path kept = plat::userDataDir() / "CALDER PC Fax Port" / "handoffs" / "fax-21";
    std::string first;
    std::getline(std::ifstream(kept), first);
    EXPECT_EQ(first, "0") << "no pending hand-off";
    EXPECT_EQ(GetU32(peer_.last(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2), 4), 0u);

    peer_.states = {2};
    peer_.journalOnStart = {{35, peer_.nextFax + 1, JS_SENT, L"0123456"}, {36, peer_.nextFax + 1, JS_SENT, L"777"}};
    peer_.resultText = "35\t0123456\r\n36\t777\r\n";
    EXPECT_EQ(lab_.print(21, L"once.pdf", oneJob(), kPortSends).outcome, faxspool::kJobSent);
    IntakeAnsweredHook() = nullptr;
    const std::string again = peer_.last(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2);
    EXPECT_EQ(GetU32(again, 4), faxpipe::kIntakeSenderEnded) << "asked as a new intake";
    EXPECT_GE(GetU32(again, 8), 1u);
    EXPECT_LE(GetU32(again, 8), 60u);
    bool stays = true;
    for (int i = 0; i < 200 && (stays = std::filesystem::exists(kept)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(stays);
}

TEST_F(PortJobs, AJobWhoseBackendWentIsNotHandedOnInPart)
{
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    {
        plat::PipeConnection backend;
        ASSERT_TRUE(submitAsBackend(backend, L"cancelled.pdf", kDialogSends, fds[0]));
        const std::string first = oneJob(2);
        ASSERT_EQ(::write(fds[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
        for (int i = 0; i < 200 && !lab_.port()->HasCurrentJob(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(lab_.port()->HasCurrentJob());
    } // the backend ends: its job was cancelled
    ::close(fds[1]);
    for (int i = 0; i < 300 && (lab_.port()->HasCurrentJob() || !recordOf(lab_.port(), 1).completed); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(recordOf(lab_.port(), 1).completed);
    EXPECT_EQ(recordOf(lab_.port(), 1).result, S_FALSE);
    EXPECT_TRUE(peer_.commands().empty());

    // The job's next print (the scheduler's stop ended the backend, or its job ids started again) is
    // not that cancel's: it is handed whole.
    const auto again = lab_.print(1, L"cancelled.pdf", oneJob(2), kDialogSends);
    EXPECT_EQ(again.outcome, faxspool::kJobSent) << plat::toUtf8(again.why);
    const std::vector<std::uint32_t> c = peer_.commands();
    EXPECT_EQ(std::count(c.begin(), c.end(), faxpipe::FAXWATCH_CMD_PROCESS_JOB_2), 1) << "not handed";
}

// The port's administration request that reads its settings, as faxportd takes it.
std::string configInfoRequest()
{
    return faxspool::SpoolWriter()
        .u32(faxspool::kSpoolXcvData)
        .text(L",XcvPort CALDER PC Fax Port")
        .u32(faxspool::SERVER_ACCESS_ADMINISTER)
        .text(L"GetConfigInfo")
        .bytes(std::string(plat::toCodePage(kPort)) + '\0')
        .u32(1024)
        .data();
}

// The child side: as another user, holds many silent connections to faxportd's socket (named in
// its environment) and says how many it kept, then asks for the port's settings with
// administration and says what it was given.
// An answered caller ends its connection itself: faxportd leaves it open meanwhile (shut at once, the
// kernel now and then showed the caller faxportd's end before the reply queued ahead of it).
TEST_F(PortJobs, AnAnsweredCallerEndsItsConnection)
{
    plat::PipeConnection caller;
    ASSERT_EQ(caller.connect(faxspool::kSpoolerPipeName, kTimeout), ERROR_SUCCESS);
    ASSERT_EQ(caller.send(faxspool::SpoolWriter().u32(faxspool::kSpoolEnumPorts).data(), kTimeout), ERROR_SUCCESS);
    std::string reply;
    ASSERT_EQ(caller.receive(reply, faxspool::kMaxSpoolMessage, kTimeout), ERROR_SUCCESS);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    char b[4];
    EXPECT_EQ(caller.peek(b, sizeof b), 0) << "faxportd ended the connection under its reply";
    // Its next caller is served as ever.
    EXPECT_EQ(faxspool::SpoolCall(faxspool::SpoolWriter().u32(faxspool::kSpoolEnumPorts).data(), reply),
              ERROR_SUCCESS);
}

TEST(PortJobsChild, DISABLED_OtherUser)
{
    ASSERT_EQ(qvrtest::childRole(), "other");
    const std::filesystem::path socket = std::getenv("QVR_SOCKET");
    ASSERT_TRUE(qvrtest::becomeOtherUserIn(socket.parent_path()));
    std::vector<int> held;
    for (int i = 0; i < 70; ++i) {
        const int fd = qvrtest::connectSeqPacketHere(socket.filename());
        ASSERT_GE(fd, 0) << i << ": " << std::strerror(errno);
        held.push_back(fd);
    }
    const auto open = [&held] {
        std::size_t n = 0;
        for (int fd : held) {
            char b;
            n += ::recv(fd, &b, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN;
        }
        return n;
    };
    for (int i = 0; i < 300 && open() > faxpipe::ConnectionSlots::kPerUser; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    qvrtest::childSay("holding " + std::to_string(open()));
    plat::PipeConnection pipe(qvrtest::connectSeqPacketHere(socket.filename()));
    std::string reply;
    if (pipe.send(configInfoRequest(), kTimeout) == ERROR_SUCCESS)
        pipe.receive(reply, faxspool::kMaxSpoolMessage, kTimeout);
    faxspool::SpoolReader r(reply);
    const std::uint32_t call = r.u32(), status = r.u32(), needed = r.u32();
    const std::string record = r.bytes();
    PortSettings settings;
    const bool read = call == ERROR_SUCCESS && status == ERROR_SUCCESS && needed == record.size() &&
                      SUCCEEDED(settings.Deserialize(record.data(), record.size()));
    qvrtest::childSay("settings " + std::string(read ? "read" : "not read") + " device '" +
                      settings.deviceName + "' community '" + settings.community + "'");
    ::sleep(30);
    _exit(0);
}

// The child side of a fax monitor that asks about a job once and ends.
TEST(PortJobsChild, DISABLED_MonitorThatEnds)
{
    // A fax monitor, or ("run") the print run of a compound fax asking about its header job, which
    // then runs until it is killed.
    ASSERT_TRUE(qvrtest::childRole() == "monitor" || qvrtest::childRole() == "run");
    ::setenv("QVR_MACHINE_RUNTIME_DIR", std::getenv("QVR_TEST_RUNTIME"), 1);
    // The jobs asked about, separated by commas (a run names its header, then its documents).
    std::istringstream jobs(std::getenv("QVR_TEST_JOB"));
    for (std::string job; std::getline(jobs, job, ',');) {
        std::string r(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
        PutU32(r, 0, faxpipe::FAXWATCH_CMD_GET_JOB_INFO);
        PutU32(r, 4, static_cast<std::uint32_t>(std::stoul(job)));
        if (qvrtest::childRole() == "run")
            PutU32(r, 8, faxpipe::kAskedByItsRun);
        ASSERT_EQ(faxpipe::SendPortPipeRequest(nullptr, kPort, r.data(), reply.data(), kTimeout), S_OK);
    }
    qvrtest::childSay("asked");
    if (qvrtest::childRole() == "run")
        ::sleep(120);
}

// The child below, started as `role` to ask about the jobs ("60,61"): true once it asked.
bool startAsker(qvrtest::Child& child, const char* role, const std::string& jobs)
{
    return child.startSelf("PortJobsChild.DISABLED_MonitorThatEnds",
                           {{"QVR_CHILD_ROLE", role},
                            {"QVR_TEST_JOB", jobs},
                            {"QVR_TEST_RUNTIME", std::getenv("QVR_MACHINE_RUNTIME_DIR")}}) &&
           child.waitForOutput("asked", 20000);
}

// A fax monitor that asked about a job and ended (killed, or its session's end) before the job
// reached the port shows nothing: the job that asks before it is sent is held for its user, as with
// no monitor at all.
TEST_F(PortJobs, AMonitorThatEndedConfirmsNothing)
{
    qvrtest::Child monitor;
    ASSERT_TRUE(startAsker(monitor, "monitor", "31")) << monitor.output();
    const qvrtest::ChildResult ended = monitor.finish(20000);
    ASSERT_TRUE(ended.ok()) << ended.describe();
    const auto o = printUnwatched(31, L"ask.pdf", L"FaxAskBeforeSend=True FaxNumber1=Custom.0123");
    EXPECT_EQ(o.outcome, faxspool::kJobHeld) << plat::toUtf8(o.why);
    EXPECT_NE(o.why.find(L"No one was there to confirm the fax"), std::wstring::npos) << plat::toUtf8(o.why);
}

// A compound fax whose print run ended (killed) between its header and its trailer is cancelled at
// its user's next job, which is handed on as a fax of its own; one whose run still runs goes on.
TEST_F(PortJobs, ACompoundFaxWhoseRunEndedIsCancelledAtTheNextJob)
{
    const auto askAsRun = [](std::uint32_t header) {
        std::string r = request(faxpipe::FAXWATCH_CMD_GET_JOB_INFO, header);
        PutU32(r, 8, faxpipe::kAskedByItsRun);
        return portCall(r);
    };
    // This process as the run: header, a document, the trailer make one fax.
    ASSERT_EQ(askAsRun(40), S_OK);
    ASSERT_EQ(lab_.print(40, kHeader, std::string(), kDialogSends).outcome, faxspool::kJobSent);
    ASSERT_EQ(lab_.print(41, L"part.pdf", oneJob(), kDialogSends).outcome, faxspool::kJobSent);
    EXPECT_TRUE(recordOf(lab_.port(), 41).partOfCompound);
    ASSERT_EQ(lab_.print(42, kTrailer, std::string(), kDialogSends).outcome, faxspool::kJobSent);
    ASSERT_EQ(besidesJournal(peer_), std::vector<std::uint32_t>{faxpipe::FAXWATCH_CMD_PROCESS_JOB_2});
    EXPECT_EQ(dataText(peer_.last(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2), 2100), L"part.pdf");

    // A run that asked, killed after its header and first part.
    qvrtest::Child run;
    ASSERT_TRUE(startAsker(run, "run", "50")) << run.output();
    ASSERT_EQ(lab_.print(50, kHeader, std::string(), kDialogSends).outcome, faxspool::kJobSent);
    ASSERT_EQ(lab_.print(51, L"left.pdf", oneJob(2), kDialogSends).outcome, faxspool::kJobSent);
    EXPECT_TRUE(recordOf(lab_.port(), 51).partOfCompound);
    run.kill();
    const auto o = lab_.print(52, L"plain.pdf", oneJob(), kDialogSends);
    EXPECT_EQ(o.outcome, faxspool::kJobSent) << plat::toUtf8(o.why);
    EXPECT_FALSE(recordOf(lab_.port(), 52).partOfCompound) << "swallowed into the ended run's compound";
    // The journal says the compound was cancelled, then the job is handed on.
    ASSERT_EQ(besidesJournal(peer_), (std::vector<std::uint32_t>{faxpipe::FAXWATCH_CMD_PROCESS_JOB_2,
                                                                 faxpipe::FAXWATCH_CMD_ADD_CANCELLED_FAX,
                                                                 faxpipe::FAXWATCH_CMD_PROCESS_JOB_2}));
    const std::string note = peer_.last(faxpipe::FAXWATCH_CMD_ADD_CANCELLED_FAX);
    EXPECT_EQ(dataText(note, 2100), L"left.pdf");
    EXPECT_EQ(GetU32(note, faxpipe::kCancelledPagesAt), 2u);
    const std::string r26 = peer_.last(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2);
    EXPECT_EQ(dataText(r26, 2100), L"plain.pdf");
    EXPECT_EQ(GetU32(r26, 16), 52u);
    EXPECT_EQ(tiffPages(peer_.copies.back()), 1u) << "with the ended run's pages";
    EXPECT_FALSE(lab_.port()->HasOpenRun(L"root"));
}

// A compound whose run is gone is cancelled then, with no next job of its user to wait for: once
// its followed run ended and the port had no job for a moment (time for an end marker the run
// queued to come), and, followed or not, once the port had no job for the bound; the journal says
// so each time. A document the run named is its part even when it comes after the run ended; an end
// marker that comes after the cancel ends nothing, and the next job is a fax of its own.
TEST_F(PortJobs, ACompoundFaxWhoseRunIsGoneIsCancelledWithoutANextJob)
{
    ScopedPortStepClock clock;
    const auto notes = [this] {
        const std::vector<std::uint32_t> c = peer_.commands();
        return std::count(c.begin(), c.end(), faxpipe::FAXWATCH_CMD_ADD_CANCELLED_FAX);
    };
    const auto noted = [&](std::ptrdiff_t n) {
        for (int i = 0; i < 400 && notes() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return notes() == n;
    };
    // A run killed once it printed its header and queued its document, which comes after its end.
    qvrtest::Child run;
    ASSERT_TRUE(startAsker(run, "run", "60,61")) << run.output();
    ASSERT_EQ(lab_.print(60, kHeader, std::string(), kDialogSends).outcome, faxspool::kJobSent);
    run.kill();
    ASSERT_EQ(lab_.print(61, L"left.pdf", oneJob(2), kDialogSends).outcome, faxspool::kJobSent);
    EXPECT_TRUE(recordOf(lab_.port(), 61).partOfCompound)
        << "the ended run's document taken for a fax of its own";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(notes(), 0) << "cancelled before an end marker it queued could come";
    EXPECT_TRUE(lab_.port()->HasOpenRun(L"root"));
    clock->advance(kRunGoneGraceMs);
    ASSERT_TRUE(noted(1));
    std::string note = peer_.last(faxpipe::FAXWATCH_CMD_ADD_CANCELLED_FAX);
    EXPECT_EQ(dataText(note, 2100), L"left.pdf");
    EXPECT_EQ(dataText(note, 1060), plat::fromUtf8(plat::computerName()) + L"\\root");
    EXPECT_EQ(GetU32(note, faxpipe::kCancelledPagesAt), 2u);
    EXPECT_EQ(dataText(note, faxpipe::kCancelledReasonAt), L"Its printing ended before its end");
    EXPECT_FALSE(lab_.port()->HasOpenRun(L"root"));
    ASSERT_EQ(lab_.print(62, kTrailer, std::string(), kDialogSends).outcome, faxspool::kJobSent);

    // No run follows this one: open while the port had a job within the bound, cancelled once it
    // had none for it.
    ASSERT_EQ(lab_.print(70, L"__$$#CALDER~Header#$$__{5A0F2C9E-2222-4222-8333-944455556666}", std::string(),
                         kDialogSends)
                  .outcome,
              faxspool::kJobSent);
    ASSERT_EQ(lab_.print(71, L"quiet.pdf", oneJob(), kDialogSends).outcome, faxspool::kJobSent);
    clock->advance(kRunSilentMs - 5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(notes(), 1);
    EXPECT_TRUE(lab_.port()->HasOpenRun(L"root"));
    clock->advance(5000);
    ASSERT_TRUE(noted(2));
    note = peer_.last(faxpipe::FAXWATCH_CMD_ADD_CANCELLED_FAX);
    EXPECT_EQ(dataText(note, 2100), L"quiet.pdf");
    EXPECT_EQ(dataText(note, faxpipe::kCancelledReasonAt), L"No part came for 10 minutes");
    EXPECT_TRUE(peer_.last(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2).empty()) << "a cancelled compound handed on";

    const auto o = lab_.print(72, L"plain.pdf", oneJob(), kDialogSends);
    EXPECT_EQ(o.outcome, faxspool::kJobSent) << plat::toUtf8(o.why);
    const std::string r26 = peer_.last(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2);
    EXPECT_EQ(dataText(r26, 2100), L"plain.pdf");
    ASSERT_EQ(peer_.copies.size(), 1u);
    EXPECT_EQ(tiffPages(peer_.copies.back()), 1u);
}

// Another user who holds many connections to faxportd keeps only slots of their own: the
// scheduler's jobs and root's calls are all served, and that user's next call too, which reads the
// port's settings without its SNMP community.
TEST_F(PortJobs, AnotherUsersConnectionsShutOutNotTheSchedulersJobs)
{
    if (!qvrtest::otherUserId())
        GTEST_SKIP() << "acting as another user needs root";
    std::string reply;
    ASSERT_EQ(faxspool::SpoolCall(
                  faxspool::SpoolWriter()
                      .u32(faxspool::kSpoolXcvData)
                      .text(L",XcvPort CALDER PC Fax Port")
                      .u32(faxspool::SERVER_ACCESS_ADMINISTER)
                      .text(L"ConfigPort")
                      .bytes(PortSettings{"CALDER PC Fax Port", "10.0.0.9", "s3cret", true}.Serialize())
                      .u32(0)
                      .data(),
                  reply),
              ERROR_SUCCESS);
    qvrtest::Child child;
    ASSERT_TRUE(
        child.startSelf("PortJobsChild.DISABLED_OtherUser",
                        {{"QVR_CHILD_ROLE", "other"},
                         {"QVR_SOCKET", plat::namedPipeSocket(faxspool::kSpoolerPipeName).string()}}));
    ASSERT_TRUE(child.waitForOutput("settings", 20000)) << child.output();
    EXPECT_NE(child.output().find("holding " + std::to_string(faxpipe::ConnectionSlots::kPerUser) + "\n"),
              std::string::npos)
        << child.output();
    EXPECT_NE(child.output().find("settings read device '10.0.0.9' community ''"), std::string::npos)
        << child.output();
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(faxspool::SpoolCall(faxspool::SpoolWriter().u32(faxspool::kSpoolEnumPorts).data(), reply),
                  ERROR_SUCCESS)
            << i;
    for (std::uint32_t id = 1; id <= 3; ++id) {
        const auto o = lab_.print(id, L"report.pdf", oneJob(), kDialogSends);
        EXPECT_EQ(o.outcome, faxspool::kJobSent) << plat::toUtf8(o.why);
    }
    // Root, as an administrator, reads the community.
    ASSERT_EQ(faxspool::SpoolCall(configInfoRequest(), reply), ERROR_SUCCESS);
    faxspool::SpoolReader r(reply);
    r.u32();
    r.u32();
    r.u32();
    const std::string record = r.bytes();
    PortSettings settings;
    ASSERT_EQ(settings.Deserialize(record.data(), record.size()), S_OK);
    EXPECT_EQ(settings.community, "s3cret");
}

// The child side of a flood.
TEST(PortJobsChild, DISABLED_Flood)
{
    ASSERT_EQ(qvrtest::childRole(), "flood");
    pipeflood::RunFloodChild();
}

// One user's eight connections to the port pipe each send 32 MB at once: each is refused at its
// first part, since the port takes only request blocks, and the port holds tens of MB at most (held
// whole, they were 256 MB) while root is served. A message past faxportd's own bound ends its
// connection unanswered and the next call is served.
TEST_F(PortJobs, OneUsersFloodHoldsNoMemoryAndOthersAreServed)
{
    if (!qvrtest::otherUserId())
        GTEST_SKIP() << "acting as another user needs root";
    const long before = pipeflood::PeakResidentMb();
    qvrtest::Child child;
    ASSERT_TRUE(child.startSelf(
        "PortJobsChild.DISABLED_Flood",
        pipeflood::FloodEnvironment({plat::namedPipeSocket(faxpipe::FaxPipePath(nullptr, kPort)),
                                     8,
                                     32u << 20,
                                     faxpipe::FAXWATCH_CMD_GET_JOB_INFO,
                                     {}})));
    for (int i = 0; i < 20; ++i) {
        std::string r = request(faxpipe::FAXWATCH_CMD_GET_PORT_INFO);
        EXPECT_EQ(portCall(r), S_OK) << i;
    }
    ASSERT_TRUE(child.waitForOutput("flooded", 60000)) << child.output();
    EXPECT_EQ(pipeflood::Answered(child.output(), static_cast<std::uint32_t>(E_OUTOFMEMORY), 0), 8u)
        << child.output();
    EXPECT_LT(pipeflood::PeakResidentMb() - before, 48);

    plat::PipeConnection large;
    ASSERT_EQ(large.connect(faxspool::kSpoolerPipeName, kTimeout), ERROR_SUCCESS);
    ASSERT_EQ(large.send(faxspool::SpoolWriter()
                             .u32(faxspool::kSpoolEnumPorts)
                             .bytes(std::string(faxspool::kMaxSpoolMessage + 1000, 'x'))
                             .data(),
                         kTimeout),
              ERROR_SUCCESS);
    std::string reply;
    EXPECT_EQ(large.receive(reply, faxspool::kMaxSpoolMessage, kTimeout), ERROR_BROKEN_PIPE);
    EXPECT_EQ(faxspool::SpoolCall(faxspool::SpoolWriter().u32(faxspool::kSpoolEnumPorts).data(), reply),
              ERROR_SUCCESS);
}

TEST(PortHandOff, NoFaxServerTwoTriesThreeSecondsApartAndHeld)
{
    qvrtest::ScopedFakeClock clock;
    SpoolerLab lab;
    ASSERT_TRUE(lab.started());
    const auto o = lab.print(1, L"a.pdf", oneJob(), L"");
    EXPECT_EQ(o.outcome, faxspool::kJobHeld);
    const PortJobRecord rec = recordOf(lab.port(), 1);
    EXPECT_TRUE(rec.completed);
    EXPECT_EQ(rec.result, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    int threeSeconds = 0;
    for (std::uint64_t s : clock->sleeps())
        threeSeconds += s == 3000;
    EXPECT_EQ(threeSeconds, 1);
}

} // namespace

// What faxportd keeps for a job the scheduler no longer has (its hand-off, run count and the end kept
// for the scheduler's next print of it) goes with the stored fax it refers to:
// at faxportd's start, at its next job (off that job's path) and a minute on for a job held in the
// scheduler and cancelled there (no backend ran to tell the port). A job the scheduler still holds keeps it;
// a scheduler that does not answer drops nothing.
TEST(PortGoneJobs, AJobGoneFromTheSchedulerLeavesNothingBehind)
{
    ::setenv("CUPS_SERVER", (plat::tempDir() / "no-scheduler").c_str(), 1);
    RelayPeer peer;
    faxpipe::CPipeServerT<RelayPeer> relay{peer};
    ASSERT_EQ(relay.Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)), S_OK);
    const std::filesystem::path root = plat::userDataDir() / "CALDER PC Fax Port";
    const auto file = [&](const char* folder, int id) { return root / folder / ("fax-" + std::to_string(id)); };
    const auto keep = [&](int id, std::uint32_t fax) {
        std::filesystem::create_directories(root / "handoffs");
        std::filesystem::create_directories(root / "runs");
        std::filesystem::create_directories(root / "outcomes");
        std::ofstream(file("handoffs", id)) << fax << "\nroot\njob.pdf\n";
        std::ofstream(file("runs", id)) << 1 << '\n';
        std::ofstream(file("outcomes", id)) << 0 << "\nurn:uuid:" << id << "\n\n";
    };
    const auto kept = [&](int id) {
        return std::filesystem::exists(file("handoffs", id)) && std::filesystem::exists(file("runs", id)) &&
               std::filesystem::exists(file("outcomes", id));
    };
    const auto left = [&](int id) {
        return std::filesystem::exists(file("handoffs", id)) || std::filesystem::exists(file("runs", id)) ||
               std::filesystem::exists(file("outcomes", id));
    };
    ScopedPortStepClock clock;
    const auto deleted = [&] {
        std::set<std::uint32_t> faxes;
        std::lock_guard<std::mutex> l(peer.lock);
        for (const std::string& r : peer.requests)
            if (GetU32(r, 0) == faxpipe::FAXWATCH_CMD_DELETE_FAX)
                faxes.insert(GetU32(r, 4));
        return faxes;
    };

    keep(900, 90);
    {
        SpoolerLab lab;
        ASSERT_TRUE(lab.started());
    }
    EXPECT_TRUE(kept(900)) << "dropped without a scheduler's answer";
    EXPECT_TRUE(deleted().empty());

    qvrtest::CupsLab scheduler;
    ASSERT_TRUE(startedWithHeldQueue(scheduler)) << scheduler.log();
    const int cancelled = schedulersJob(scheduler, true), held = schedulersJob(scheduler, false);
    ASSERT_GT(cancelled, 0) << scheduler.log();
    ASSERT_GT(held, 0) << scheduler.log();
    keep(cancelled, 91);
    keep(held, 92);
    // Left beside the held job's hand-off by a faxportd killed as it kept it: no job's, whatever
    // number its name ends in.
    std::ofstream(root / "handoffs" / ("fax-" + std::to_string(held) + ".tmp4321-17-900"))
        << 92 << "\nroot\njob.pdf\n";
    {
        std::lock_guard<std::mutex> l(peer.lock);
        peer.journal = {{5, 91, JS_READY, L"0123"}, {6, 92, JS_READY, L"0123"}};
    }
    SpoolerLab lab;
    ASSERT_TRUE(lab.started());
    // Its start: a job the scheduler does not know and one it cancelled go, the held one stays.
    for (int i = 0; i < 500 && (left(900) || left(cancelled)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(left(900));
    EXPECT_FALSE(left(cancelled));
    EXPECT_TRUE(kept(held));
    EXPECT_EQ(deleted(), (std::set<std::uint32_t>{90, 91}));
    const std::string jobs = peer.last(faxpipe::FAXWATCH_CMD_FAX_DELETE_JOBS);
    ASSERT_FALSE(jobs.empty()) << "its Ready entries stay";
    EXPECT_EQ(GetU32(jobs, 8), 1u);
    EXPECT_EQ(GetU32(jobs, 12), 5u);

    // The held job cancelled in the scheduler goes at faxportd's next job, by a look off the job's
    // path: a fax server slow to delete the stored fax holds up no job.
    ASSERT_TRUE(qvrtest::runChild("/usr/bin/cancel", {"-h", scheduler.server(), std::to_string(held)}, {}, 20000).ok());
    peer.waitsOn = faxpipe::FAXWATCH_CMD_DELETE_FAX;
    auto printed = std::async(std::launch::async, [&] {
        return lab.print(11, L"short.pdf", std::string(100, 'x'), kDialogSends).outcome;
    });
    EXPECT_EQ(printed.wait_for(std::chrono::seconds(8)), std::future_status::ready)
        << "the job waited for the look";
    EXPECT_EQ(printed.get(), faxspool::kJobHeld);
    peer.waitsOn = 0;
    for (int i = 0; i < 500 && left(held); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(left(held));
    EXPECT_EQ(deleted(), (std::set<std::uint32_t>{90, 91, 92}));
    EXPECT_EQ(GetU32(peer.last(faxpipe::FAXWATCH_CMD_FAX_DELETE_JOBS), 12), 6u);

    // With no job to come: a minute on.
    const int later = schedulersJob(scheduler, false);
    ASSERT_GT(later, 0) << scheduler.log();
    keep(later, 93);
    ASSERT_TRUE(qvrtest::runChild("/usr/bin/cancel", {"-h", scheduler.server(), std::to_string(later)}, {}, 20000).ok());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(kept(later)) << "dropped before its time";
    clock->advance(61000);
    for (int i = 0; i < 500 && left(later); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(left(later));
    EXPECT_EQ(deleted().count(93), 1u);
}

// A compound fax open when faxportd ends (its header and a document printed, its end marker not
// yet): the port's next start says in the journal that it was cancelled, under its first document's
// name, its account and pages, and keeps nothing of it once the journal has it. What its print run,
// still running, prints after that goes with it (the documents it names and its end marker), no
// fax of its own; the next job is one.
TEST(PortRestart, ACompoundOpenWhenFaxportdEndsIsCancelledInTheJournalAtItsNextStart)
{
    ::setenv("CUPS_SERVER", (plat::tempDir() / "no-scheduler").c_str(), 1);
    RelayPeer peer;
    faxpipe::CPipeServerT<RelayPeer> relay{peer};
    ASSERT_EQ(relay.Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)), S_OK);
    const auto notes = [&] {
        const std::vector<std::uint32_t> c = peer.commands();
        return std::count(c.begin(), c.end(), faxpipe::FAXWATCH_CMD_ADD_CANCELLED_FAX);
    };
    // This process as the print run: it names its header and each document as it prints them.
    const auto nameAsRun = [](std::uint32_t job) {
        std::string r = request(faxpipe::FAXWATCH_CMD_GET_JOB_INFO, job);
        PutU32(r, 8, faxpipe::kAskedByItsRun);
        return portCall(r);
    };
    {
        SpoolerLab ended;
        ASSERT_TRUE(ended.started());
        ASSERT_EQ(nameAsRun(80), S_OK);
        ASSERT_EQ(ended.print(80, kHeader, std::string(), kDialogSends).outcome, faxspool::kJobSent);
        ASSERT_EQ(nameAsRun(81), S_OK);
        ASSERT_EQ(ended.print(81, L"first part.pdf", oneJob(2), kDialogSends).outcome, faxspool::kJobSent);
    }
    EXPECT_EQ(notes(), 0);
    SpoolerLab lab;
    ASSERT_TRUE(lab.started());
    lab.faxOptions = [&peer](std::uint32_t fax) { peer.sendFromFaxOptions(fax); };
    for (int i = 0; i < 400 && notes() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(notes(), 1) << "the compound open when faxportd ended is not in the journal";
    const std::string note = peer.last(faxpipe::FAXWATCH_CMD_ADD_CANCELLED_FAX);
    EXPECT_EQ(dataText(note, 2100), L"first part.pdf");
    EXPECT_EQ(dataText(note, 1060), plat::fromUtf8(plat::computerName()) + L"\\root");
    EXPECT_EQ(GetU32(note, faxpipe::kCancelledPagesAt), 2u);
    EXPECT_EQ(dataText(note, faxpipe::kCancelledReasonAt), L"The port service ended before its end");
    const std::filesystem::path kept = plat::userDataDir() / "CALDER PC Fax Port" / "compounds";
    for (int i = 0; i < 100 && !std::filesystem::is_empty(kept); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(std::filesystem::is_empty(kept)) << "kept after the journal has it";

    ASSERT_EQ(nameAsRun(84), S_OK);
    ASSERT_EQ(lab.print(84, L"second part.pdf", oneJob(), kDialogSends).outcome, faxspool::kJobSent);
    EXPECT_TRUE(recordOf(lab.port(), 84).partOfCompound)
        << "the run's next document taken for a fax of its own";
    ASSERT_EQ(
        lab.print(85, kTrailer + kHeader.substr(kHeader.find(L'{')), std::string(), kDialogSends).outcome,
        faxspool::kJobSent);
    EXPECT_TRUE(peer.last(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2).empty()) << "a cancelled compound handed on";
    const auto o = lab.print(86, L"plain.pdf", oneJob(), kDialogSends);
    EXPECT_EQ(o.outcome, faxspool::kJobSent) << plat::toUtf8(o.why);
    EXPECT_EQ(dataText(peer.last(faxpipe::FAXWATCH_CMD_PROCESS_JOB_2), 2100), L"plain.pdf");
    ASSERT_EQ(peer.copies.size(), 1u);
    EXPECT_EQ(tiffPages(peer.copies.back()), 1u);
    EXPECT_EQ(notes(), 1);
}
