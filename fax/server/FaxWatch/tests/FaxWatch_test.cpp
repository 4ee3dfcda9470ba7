// The fax monitor: its command lines, its exchanges with a scripted port pipe (the account, the
// polls on the process's clock, the dialog it opens or not), the exports it falls back on, and a job
// printed to the fax queue of a private scheduler through faxportd to the fax server, whose send
// dialog it opens with the job's record, fax and numbers.
#include "faxwatch/FaxWatch.h"

#include "CFaxRelayModule.h"
#include "RecordingPackage.h"
#include "TestPdf.h"
#include "qvrtest/child.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/loopback.h"

#include <faxcommon/FaxCredentials.h>
#include <faxcommon/PipeClient.h>
#include <faxcommon/PipeServer.h>
#include <faxdriverui/FaxDevMode.h>
#include <faxdriverui/UserDevMode.h>

#include <plat/folders.h>
#include <plat/pipe.h>
#include <plat/text.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace faxwatch;
using faxpipe::GetU32;
using faxpipe::PutU32;

const std::wstring kPortPipe = faxpipe::FaxPipePath(nullptr, L"CALDER PC Fax Port");

// A clock whose sleeps pass at once in its time and in a hundredth of it really.
class QuickClock final : public plat::Clock {
public:
    std::uint64_t nowMs() override { return now_.load(); }
    std::int64_t wallMs() override { return 1'700'000'000'000 + static_cast<std::int64_t>(now_.load()); }
    void sleepMs(std::uint64_t ms) override
    {
        {
            std::lock_guard<std::mutex> l(lock_);
            sleeps_.push_back(ms);
        }
        now_ += ms;
        std::this_thread::sleep_for(std::chrono::microseconds(ms * 10));
    }
    std::vector<std::uint64_t> sleeps()
    {
        std::lock_guard<std::mutex> l(lock_);
        return sleeps_;
    }

private:
    std::atomic<std::uint64_t> now_{1'000'000};
    std::mutex lock_;
    std::vector<std::uint64_t> sleeps_;
};

template <class C> struct ClockInForce {
    ClockInForce() : clock(std::make_shared<C>()) { plat::setClock(clock); }
    ~ClockInForce() { plat::setClock(nullptr); }
    std::shared_ptr<C> clock;
};

// A scheduler nobody answers for: no printer and no job can be read.
struct NoScheduler {
    NoScheduler() { ::setenv("CUPS_SERVER", (address.ip() + ":1").c_str(), 1); }
    ~NoScheduler() { ::unsetenv("CUPS_SERVER"); }
    qvrtest::LoopbackAddress address;
};

// The recording dialogs of an export set ("all", "showonly", "noshow") and what they were called with.
struct Dialogs {
    explicit Dialogs(const std::string& kind = "all") : record(plat::tempDir() / "dialogs.txt")
    {
        hooks.programFolder = std::string(FAKE_DIALOGS) + kind;
        ::setenv("QVR_FAKE_DIALOGS_RECORD", record.c_str(), 1);
        hooks.onExchange = [this](DWORD command, HRESULT hr, DWORD state) {
            std::lock_guard<std::mutex> l(lock);
            exchanges.push_back({command, hr, state});
        };
        hooks.tell = [this](const std::wstring& text) { told.push_back(text); };
        hooks.notice = [this](const std::wstring& text) {
            std::lock_guard<std::mutex> l(lock);
            notices.push_back({text, exchanges.size()});
        };
    }
    struct Notice {
        std::wstring text;
        std::size_t afterExchanges;
    };
    std::vector<Notice> notices;
    std::vector<std::string> calls() const
    {
        std::ifstream in(record);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    struct Exchange {
        DWORD command;
        HRESULT hr;
        DWORD state;
    };
    std::vector<DWORD> commands()
    {
        std::lock_guard<std::mutex> l(lock);
        std::vector<DWORD> out;
        for (const Exchange& e : exchanges)
            out.push_back(e.command);
        return out;
    }
    fs::path record;
    std::vector<std::wstring> told;
    Hooks hooks;
    std::mutex lock;
    std::vector<Exchange> exchanges;
};

// The port pipe answering each request with the next of the scripted states (the last one again
// when they run out); a completed job with the block's fax id, flags and numbers.
class ScriptedPort {
public:
    ScriptedPort(std::vector<DWORD> states, DWORD flags = kJobAskBeforeSend, DWORD faxId = 7)
        : states_(std::move(states)), flags_(flags), faxId_(faxId),
          server_("port", [this](const faxpipe::PipeCaller&, std::string& request,
                                 faxpipe::PipeReply& reply) { return answer(request, reply); })
    {
    }
    bool start() { return server_.Start(kPortPipe) == S_OK; }
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> l(lock_);
        return requests_;
    }

private:
    HRESULT answer(std::string& request, faxpipe::PipeReply& reply)
    {
        std::lock_guard<std::mutex> l(lock_);
        requests_.push_back(request);
        reply.useRequest();
        if (GetU32(request, 0) != faxpipe::FAXWATCH_CMD_GET_JOB_INFO)
            return S_OK;
        const DWORD state = states_[std::min(next_++, states_.size() - 1)];
        PutU32(request, 4, state);
        if (state == kJobCompleted) {
            PutU32(request, 16, faxId_);
            PutU32(request, 20, flags_);
            const std::u16string numbers(u"0123\0+49 89 456\0\0", 17);
            std::memcpy(request.data() + 1876, numbers.data(), numbers.size() * 2);
        }
        return S_OK;
    }

    std::vector<DWORD> states_;
    DWORD flags_;
    DWORD faxId_;
    std::size_t next_ = 0;
    std::mutex lock_;
    std::vector<std::string> requests_;
    faxpipe::PipeServerCore server_;
};

TEST(FaxWatchCommand, CommandLines)
{
    using Kind = Command::Kind;
    struct Case {
        std::vector<std::string> args;
        Kind kind;
        DWORD job;
        std::wstring printer;
    } cases[] = {
        {{"-showjournal"}, Kind::Journal, 0, L""},
        {{"-SHOWJOURNAL"}, Kind::Journal, 0, L""},
        {{"0000001A", "Fax am Empfang"}, Kind::Job, 0x1A, L"Fax am Empfang"},
        {{"0000001A"}, Kind::Job, 0x1A, L"CALDER PC Fax"}, // an id alone
        {{"1a   My Fax"}, Kind::Job, 0x1A, L"My Fax"},     // one line
        {{"0x2B", ""}, Kind::Job, 0x2B, L"CALDER PC Fax"},
        {{"0"}, Kind::Job, 0, L"CALDER PC Fax"},
        {{"FFFFFFFF"}, Kind::Job, 0xFFFFFFFF, L"CALDER PC Fax"},
        {{"123456789ABC"}, Kind::Job, 0xFFFFFFFF, L"CALDER PC Fax"}, // too large: the largest
        {{"zz", "fax"}, Kind::Invalid, 0, L""},                      // not hex
        {{"-ShowJournal", "x"}, Kind::Invalid, 0, L""},
        {{}, Kind::Invalid, 0, L""},
    };
    for (const Case& c : cases) {
        const Command got = ParseCommand(c.args);
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(got.kind, c.kind) << what;
        EXPECT_EQ(got.jobId, c.job) << what;
        EXPECT_EQ(got.printer, c.printer) << what;
    }
}

TEST(FaxWatchJob, IdsThatNameNoJobSendNothing)
{
    NoScheduler none;
    ClockInForce<qvrtest::FakeClock> clock;
    ScriptedPort port({kJobCompleted});
    ASSERT_TRUE(port.start());
    Dialogs dialogs;
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"0"}, {"FFFFFFFF", "fax"}, {"nothex"}, {}})
        EXPECT_EQ(RunFaxWatch(args, dialogs.hooks), 0);
    EXPECT_TRUE(port.requests().empty());
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST(FaxWatchJob, RunningJobPolledEveryFiveSecondsThenTheDialog)
{
    NoScheduler none;
    ClockInForce<qvrtest::FakeClock> clock;
    ScriptedPort port({kJobNone, kJobRunning, kJobRunning, kJobRunning, kJobCompleted});
    ASSERT_TRUE(port.start());
    Dialogs dialogs;
    EXPECT_EQ(RunFaxWatch({"0000002A", "fax"}, dialogs.hooks), 0);

    // No job record and no printer: the older account command with an empty record, then the polls.
    const std::vector<std::string> requests = port.requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(GetU32(requests[0], 0), static_cast<DWORD>(faxpipe::FAXWATCH_CMD_SET_JOB_CREDENTIALS));
    EXPECT_EQ(GetU32(requests[0], 4), 0x2Au);
    EXPECT_EQ(requests[0], std::string(requests[0].substr(0, 8)) + std::string(8196, '\0'));
    for (std::size_t i = 1; i < requests.size(); ++i)
        EXPECT_EQ(GetU32(requests[i], 0), static_cast<DWORD>(faxpipe::FAXWATCH_CMD_GET_JOB_INFO));
    // The job read for 5 s in 50 ms steps, one second after the unknown job, 5 s while it runs.
    const std::vector<std::uint64_t> sleeps = clock.clock->sleeps();
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), kPollRunningMs), 3);
    EXPECT_GE(std::count(sleeps.begin(), sleeps.end(), kPollRetryMs), 1);
    EXPECT_GE(std::count(sleeps.begin(), sleeps.end(), kJobReadRetryMs), 5000 / 50 - 1);
    EXPECT_EQ(dialogs.calls(),
              std::vector<std::string>{"ShowDialogEx job=42 parent=none printer=fax fax=7 notify=1 "
                                       "recipients=0123|+49 89 456"});
}

TEST(FaxWatchJob, WhatOpensNoDialog)
{
    NoScheduler none;
    ClockInForce<qvrtest::FakeClock> clock;
    struct Case {
        const char* what;
        std::vector<DWORD> states;
        DWORD flags;
        std::size_t polls;
    } cases[] = {
        {"a marker document of a compound fax (state 3)", {3}, kJobAskBeforeSend, 1},
        {"the port sends by itself (bit 1 clear)", {kJobCompleted}, kJobNoDeliveryNotify, 1},
        {"182 answers of no job, then the end", {kJobNone}, kJobAskBeforeSend, 182},
    };
    for (const Case& c : cases) {
        ScriptedPort port(c.states, c.flags);
        ASSERT_TRUE(port.start());
        Dialogs dialogs;
        EXPECT_EQ(RunJobMode(5, L"fax", dialogs.hooks), 0);
        EXPECT_EQ(port.requests().size(), 1 + c.polls) << c.what;
        EXPECT_TRUE(dialogs.calls().empty()) << c.what;
        EXPECT_TRUE(dialogs.told.empty()) << c.what;
    }
    // Answers no state is made of, to the end: the user is told the port could not be asked.
    {
        ScriptedPort port({0x5A5A5A5A}, kJobAskBeforeSend);
        ASSERT_TRUE(port.start());
        Dialogs dialogs;
        EXPECT_EQ(RunJobMode(5, L"fax", dialogs.hooks), 0);
        EXPECT_EQ(port.requests().size(), 1u + 182u);
        EXPECT_TRUE(dialogs.calls().empty());
        EXPECT_EQ(dialogs.told, std::vector<std::wstring>{kPortNotAskedText});
    }
    // No port pipe at all: 182 failed asks one second apart; within seconds the user is told that the
    // port does not answer yet, the asks go on, and the notice goes before the end is told.
    Dialogs dialogs;
    EXPECT_EQ(RunJobMode(5, L"fax", dialogs.hooks), 0);
    ASSERT_EQ(dialogs.notices.size(), 2u);
    EXPECT_EQ(dialogs.notices[0].text, kPortNotYetAskedText);
    EXPECT_LE(dialogs.notices[0].afterExchanges, 1 + 5u) << "within seconds";
    EXPECT_TRUE(dialogs.notices[1].text.empty());
    const std::vector<DWORD> commands = dialogs.commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), faxpipe::FAXWATCH_CMD_GET_JOB_INFO), 182);
    for (const auto& e : dialogs.exchanges)
        EXPECT_EQ(e.hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(dialogs.calls().empty());
    EXPECT_EQ(dialogs.told, std::vector<std::wstring>{kPortNotAskedText});
}

// A port that does not answer about the job for a few seconds is told at once, and asked on: once
// it answers, the notice goes and the send dialog opens.
TEST(FaxWatchJob, APortSilentForSecondsIsToldAndAskedOn)
{
    NoScheduler none;
    ClockInForce<qvrtest::FakeClock> clock;
    std::vector<DWORD> states(8, 0x5A5A5A5A);
    states.push_back(kJobCompleted);
    ScriptedPort port(states, kJobAskBeforeSend);
    ASSERT_TRUE(port.start());
    Dialogs dialogs;
    EXPECT_EQ(RunJobMode(5, L"fax", dialogs.hooks), 0);
    ASSERT_EQ(dialogs.notices.size(), 2u);
    EXPECT_EQ(dialogs.notices[0].text, kPortNotYetAskedText);
    EXPECT_LE(dialogs.notices[0].afterExchanges, 1 + 5u) << "within seconds";
    EXPECT_TRUE(dialogs.notices[1].text.empty()) << "taken down once the port answered";
    EXPECT_EQ(dialogs.notices[1].afterExchanges, 1 + states.size());
    EXPECT_TRUE(dialogs.told.empty());
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].rfind("ShowDialogEx job=5", 0), 0u);
}

TEST(FaxWatchJob, ExportsItFallsBackOnAndTheJournal)
{
    NoScheduler none;
    ClockInForce<qvrtest::FakeClock> clock;
    struct Case {
        const char* kind;
        DWORD flags;
        std::vector<std::string> calls;
    } cases[] = {
        {"showonly",
         kJobAskBeforeSend | kJobNoDeliveryNotify,
         {"ShowDialog parent=none printer=fax fax=9 notify=0 recipients=0123|+49 89 456"}},
        {"noshow", kJobAskBeforeSend, {}}, // without ShowDialog nothing is called
    };
    for (const Case& c : cases) {
        ScriptedPort port({kJobCompleted}, c.flags, 9);
        ASSERT_TRUE(port.start());
        Dialogs dialogs(c.kind);
        EXPECT_EQ(RunJobMode(5, L"fax", dialogs.hooks), 0);
        EXPECT_EQ(dialogs.calls(), c.calls) << c.kind;
        fs::remove(dialogs.record);
    }
    // A dialog that throws ends the monitor all the same.
    {
        ScriptedPort port({kJobCompleted});
        ASSERT_TRUE(port.start());
        Dialogs dialogs;
        ::setenv("QVR_FAKE_DIALOGS_THROW", "1", 1);
        EXPECT_EQ(RunJobMode(5, L"fax", dialogs.hooks), 0);
        ::unsetenv("QVR_FAKE_DIALOGS_THROW");
        EXPECT_EQ(dialogs.calls().size(), 1u);
        fs::remove(dialogs.record);
    }
    // The journal, from the program's folder only.
    Dialogs journal;
    EXPECT_EQ(RunFaxWatch({"-ShowJournal"}, journal.hooks), 0);
    EXPECT_EQ(journal.calls(), std::vector<std::string>{"ShowLocalJournal parent=none"});
    fs::remove(journal.record);
    Dialogs elsewhere;
    elsewhere.hooks.programFolder = plat::tempDir() / "empty";
    EXPECT_EQ(RunFaxWatch({"-ShowJournal"}, elsewhere.hooks), 0);
    EXPECT_TRUE(elsewhere.calls().empty());
}

TEST(FaxWatchJob, AccountOfThePrintersDeviceModeWhenTheJobCannotBeRead)
{
    qvrtest::CupsLab lab(qvrtest::CupsLab::Options::fax(FAX_PPD, FAX_FILTER, FAX_BACKEND));
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("fax", "cdrfax:/CALDER%20PC%20Fax%20Port")) << lab.log();
    // The user's own device mode: an account whose domain is stored but not flagged.
    faxdrv::FaxDevMode d;
    faxdrv::InitDevMode(d);
    FaxCredentials account{};
    ASSERT_EQ(CFaxCredentials::Set(&account, "alice", "secret", "OFFICE"), S_OK);
    std::memcpy(d.fax.credentials, &account, sizeof account);
    d.fax.dwFlags = faxdrv::FAXPARAM_HAS_CREDENTIALS;
    ASSERT_EQ(faxdrv::SaveUserDevMode(L"fax", d), S_OK);

    ClockInForce<qvrtest::FakeClock> clock;
    ScriptedPort port({3});
    ASSERT_TRUE(port.start());
    Dialogs dialogs;
    EXPECT_EQ(RunFaxWatch({"00000999", "fax"}, dialogs.hooks), 0); // no such job at the scheduler
    const std::vector<std::string> requests = port.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(GetU32(requests[0], 0), static_cast<DWORD>(faxpipe::FAXWATCH_CMD_SET_JOB_CREDENTIALS_2));
    FaxCredentials sent;
    std::memcpy(&sent, requests[0].data() + 12, sizeof sent);
    char name[260], password[260];
    ASSERT_EQ(CFaxCredentials::GetAccount(&sent, name, sizeof name, password, sizeof password), S_OK);
    EXPECT_STREQ(name, "alice");
    EXPECT_STREQ(password, "secret");
    EXPECT_EQ(sent.DomainLength, 0);
    EXPECT_EQ(std::count(std::begin(sent.Domain), std::end(sent.Domain), 0), 126);
    EXPECT_TRUE(dialogs.calls().empty());
}

TEST(FaxWatchProgram, JournalFromTheDialogsBesideTheProgram)
{
    // The program as installed: FaxDialogs.so in its folder.
    const fs::path folder = plat::tempDir() / "installed";
    fs::create_directories(folder);
    fs::copy_file(FAXWATCH_PROGRAM, folder / "FaxWatch");
    fs::copy_file(std::string(FAKE_DIALOGS) + "all/FaxDialogs.so", folder / "FaxDialogs.so");
    const fs::path record = plat::tempDir() / "program.txt";
    const qvrtest::ChildResult r = qvrtest::runChild(
        folder / "FaxWatch", {"-ShowJournal"},
        {{"QVR_FAKE_DIALOGS_RECORD", record.string()}, {"QT_QPA_PLATFORM", "offscreen"}}, 60000);
    EXPECT_TRUE(r.ok()) << r.describe();
    std::ifstream in(record);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "ShowLocalJournal parent=none");
    // Job 0 ends at once, asking nothing.
    const qvrtest::ChildResult zero = qvrtest::runChild(folder / "FaxWatch", {"00000000", "fax"}, {}, 60000);
    EXPECT_TRUE(zero.ok()) << zero.describe();
}

TEST(FaxWatchJob, JobInfoReplies)
{
    std::string reply(faxpipe::kRequestSize, '\0');
    PutU32(reply, 4, kJobCompleted);
    PutU32(reply, 16, 11);
    PutU32(reply, 20, 3);
    const std::u16string numbers(u"12\0"
                                 u"345\0\0",
                                 8);
    std::memcpy(reply.data() + 1876, numbers.data(), 16);
    JobInfo info;
    ASSERT_TRUE(ReadJobInfoReply(reply, info));
    EXPECT_EQ(info.faxId, 11u);
    EXPECT_EQ(info.flags, 3u);
    EXPECT_EQ(info.recipients, std::wstring(L"12\0"
                                            L"345\0\0",
                                            8));
    // A number that runs to the block's end is no number; a short reply has no block.
    std::memcpy(reply.data() + 1876, std::u16string(750, u'9').data(), 1500);
    ASSERT_TRUE(ReadJobInfoReply(reply, info));
    EXPECT_EQ(info.recipients, std::wstring(1, L'\0'));
    EXPECT_FALSE(ReadJobInfoReply(reply.substr(0, 3000), info));
    EXPECT_TRUE(ReadJobInfoReply(reply.substr(0, 8).replace(4, 4, std::string("\1\0\0\0", 4)), info));
    EXPECT_EQ(info.state, kJobRunning);
    EXPECT_FALSE(ReadJobInfoReply(std::string(7, '\0'), info));
}

// The fax server in this process (its package recording), faxportd as a program, and a fax queue.
class FaxWatchQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        faxrelaytest::resetScript(plat::tempDir() / "FaxData");
        ASSERT_EQ(relay_.pipeServer().Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)),
                  S_OK);
        ASSERT_TRUE(faxportd_.start(FAXPORTD_PROGRAM, {}));
        qvrtest::waitForPipe(L"\\\\.\\pipe\\CALDER PC Fax Spooler", faxportd_.pid());
        ASSERT_TRUE(lab_.started()) << lab_.log();
        ASSERT_TRUE(lab_.add("fax", "cdrfax:/CALDER%20PC%20Fax%20Port")) << lab_.log();
    }
    // lp against the lab: the new job's id, 0 when lp failed.
    int lp(const std::vector<std::string>& options, const std::string& title)
    {
        std::vector<std::string> args{"-d", "fax", "-t", title};
        for (const std::string& o : options)
            args.insert(args.end(), {"-o", o});
        args.push_back(faxtest::writeTestPdf(plat::tempDir() / "bars.pdf", 1, true).string());
        return lab_.lp(args);
    }
    static qvrtest::CupsLab::Options faxLab()
    {
        qvrtest::CupsLab::Options o;
        o.defaultPpd = FAX_PPD;
        o.faxFilter = FAX_FILTER;
        o.faxBackend = FAX_BACKEND;
        return o;
    }
    faxrelaytest::Registration registration_;
    faxrelay::CFaxRelayModule relay_;
    qvrtest::Child faxportd_;
    qvrtest::CupsLab lab_{faxLab()};
};

TEST_F(FaxWatchQueue, PrintedJobReachesTheFaxServerAndItsSendDialogOpens)
{
    // The user's device mode of the queue carries an account.
    faxdrv::FaxDevMode d;
    faxdrv::InitDevMode(d);
    FaxCredentials account{};
    ASSERT_EQ(CFaxCredentials::Set(&account, "alice", "secret", "OFFICE"), S_OK);
    std::memcpy(d.fax.credentials, &account, sizeof account);
    d.fax.dwFlags = faxdrv::FAXPARAM_HAS_CREDENTIALS | faxdrv::FAXPARAM_ASK_BEFORE_SEND;
    ASSERT_EQ(faxdrv::SaveUserDevMode(L"fax", d), S_OK);

    ClockInForce<QuickClock> clock;
    const int job = lp({"FaxNumber1=Custom.0123", "FaxNotifyDelivery=False"}, "Quarterly");
    ASSERT_GT(job, 0) << lab_.log();
    char id[16];
    std::snprintf(id, sizeof id, "%08X", job);
    Dialogs dialogs;
    EXPECT_EQ(RunFaxWatch({id, "fax"}, dialogs.hooks), 0);

    // The account reached the port with the newer command; the job ran until the port handed it on.
    ASSERT_FALSE(dialogs.exchanges.empty());
    EXPECT_EQ(dialogs.exchanges.front().command,
              static_cast<DWORD>(faxpipe::FAXWATCH_CMD_SET_JOB_CREDENTIALS_2));
    EXPECT_EQ(dialogs.exchanges.front().hr, S_OK);
    EXPECT_EQ(dialogs.exchanges.back().state, kJobCompleted) << lab_.log();
    std::vector<ULONG> faxes;
    {
        std::lock_guard<std::mutex> l(faxrelaytest::script().lock);
        for (const auto& [faxId, record] : faxrelaytest::script().faxes)
            faxes.push_back(faxId);
    }
    ASSERT_EQ(faxes.size(), 1u);
    EXPECT_EQ(dialogs.calls(),
              std::vector<std::string>{"ShowDialogJI2 job=" + std::to_string(job) +
                                       " document=Quarterly parent=none printer=fax fax=" +
                                       std::to_string(faxes[0]) + " notify=0 recipients=0123"});
}

} // namespace
