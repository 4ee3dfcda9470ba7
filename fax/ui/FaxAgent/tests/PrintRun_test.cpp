// The fax user's print run at a private scheduler: the documents between the Header and the Trailer
// of one tag, each document's outcome as OnProgress, PostCompound with the Trailer's id, cancelling;
// the fax id from a port peer and the send run at a fax server peer, on the fake clock.
#include "CFaxAgent.h"
#include "EventSink.h"
#include "TestPdf.h"

#include "plat/path.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/pipepeer.h"

#include <faxcommon/FaxCredentials.h>
#include <faxcommon/FaxPipeMessage.h>
#include <faxcommon/PipeClient.h>
#include <faxcommon/PrinterInfo.h>

#include <plat/named.h>
#include <plat/pipe.h>
#include <plat/text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using faxagent::CFaxAgent;
using faxagenttest::Events;
using faxagenttest::Heard;

qvrtest::CupsLab::Options FaxLab()
{
    qvrtest::CupsLab::Options options;
    options.defaultPpd = FAX_PPD;
    options.faxFilter = FAX_FILTER;
    options.faxBackend = FAX_BACKEND;
    return options;
}

// The jobs the queue's backend took, once there are `count` of them (at most 30 s).
std::vector<qvrtest::CupsLab::Job> Settled(const qvrtest::CupsLab& lab, std::size_t count)
{
    std::vector<qvrtest::CupsLab::Job> jobs;
    for (int i = 0; i < 300 && (jobs = lab.jobs("fax")).size() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return lab.jobs("fax");
}

std::string Write(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
}

// A fax queue whose backend records what it takes, and an object with it selected.
class PrintRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lab_.started()) << lab_.log();
        ASSERT_TRUE(lab_.add("fax", "socket://127.0.0.1:9"));
        agent_ = plat::com::makeObject<CFaxAgent>();
        ASSERT_EQ(agent_->FinalConstruct(), S_OK);
        ASSERT_EQ(agent_->PrinterName(), L"fax");
    }
    fs::path dir_ = qvrtest::currentHome().root();
    qvrtest::CupsLab lab_{FaxLab()};
    plat::com::ComPtr<CFaxAgent> agent_;
};

// A fax pipe peer's answer from the request's payload: the reply's payload and status.
using PayloadAnswer = std::function<std::pair<std::string, HRESULT>(const std::string& payload)>;

std::string PayloadOf(const std::string& message)
{
    if (message.size() < faxpipe::kPipeHeaderSize)
        return {};
    return message.substr(faxpipe::kPipeHeaderSize, faxpipe::GetU16(message, 6));
}

// A peer of every exchange on the pipe, answering each request's payload.
class LoopPeer {
public:
    LoopPeer(const fs::path& path, PayloadAnswer answer)
        : peer_(
              path,
              [answer = std::move(answer)](const std::string& m) {
                  const auto [reply, status] = answer(PayloadOf(m));
                  return std::optional<std::string>(
                      faxpipe::BuildPipeMessageParts(reply, status, faxpipe::GetU16(m, 4)).front());
              },
              true)
    {
    }
    // The payloads of the requests so far.
    std::vector<std::string> requests()
    {
        std::vector<std::string> payloads;
        for (const std::string& m : peer_.requests())
            payloads.push_back(PayloadOf(m));
        return payloads;
    }

private:
    qvrtest::PipePeer peer_;
};

std::string Block(std::initializer_list<std::pair<std::size_t, std::uint32_t>> words)
{
    std::string b(faxpipe::kRequestSize, '\0');
    for (const auto& [at, value] : words)
        faxpipe::PutU32(b, at, value);
    return b;
}

} // namespace

TEST_F(PrintRunTest, DocumentsBetweenTheMarkersAndAFailedOneReported)
{
    Events events(agent_.get());
    ASSERT_EQ(agent_->AddFile(plat::toWide(faxtest::writeTestPdf(dir_ / "a.pdf", 1, false))), S_OK);
    ASSERT_EQ(agent_->AddFile(plat::fromUtf8(Write(dir_ / "b.html", "<html><body>x</body></html>"))), S_OK);
    ASSERT_EQ(agent_->AddFile(plat::toWide(faxtest::writeTestPdf(dir_ / "c.pdf", 2, true))), S_OK);
    EXPECT_EQ(agent_->Print(), E_FE_INCOMPLETEPRINTING);
    EXPECT_EQ(agent_->Flags() & faxagent::kBusy, 0u);
    const std::vector<Heard> expected{
        {false, DISPID_PROGRESS, {1, 1, 3}},   {true, DISPID_PROGRESS, {1, 1, 3}},
        {false, DISPID_PROGRESS, {257, 2, 3}}, {true, DISPID_PROGRESS, {257, 2, 3}},
        {false, DISPID_PROGRESS, {1, 3, 3}},   {true, DISPID_PROGRESS, {1, 3, 3}}};
    EXPECT_EQ(events.heard(), expected);

    const std::vector<qvrtest::CupsLab::Job> jobs = Settled(lab_, 5);
    ASSERT_EQ(jobs.size(), 5u) << lab_.log();
    const std::string header = jobs[0].title;
    ASSERT_TRUE(header.starts_with("__$$#CALDER~Header#$$___{")) << header;
    const std::string tag = header.substr(std::strlen("__$$#CALDER~Header#$$___"));
    EXPECT_EQ(tag.size(), 38u);
    EXPECT_NE(tag, "{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(jobs[0].bytes, header + std::string(1, '\0'));
    EXPECT_EQ(jobs[1].title, "a.pdf");
    EXPECT_EQ(jobs[2].title, "c.pdf");
    EXPECT_EQ(jobs[3].title, "__$$#CALDER~Trailer#$$___" + tag);
    EXPECT_EQ(jobs[3].bytes, jobs[3].title + std::string(1, '\0'));
    EXPECT_EQ(static_cast<ULONG>(jobs[3].id), agent_->EndMarkerJob());
    EXPECT_EQ(jobs[4].title, "__$$#CALDER~PostCompound#$$___" + std::to_string(jobs[3].id));

    // A second run has a tag of its own; with HideUI no PostCompound follows.
    agent_->HideUI(1);
    ASSERT_EQ(agent_->ClearFileList(), S_OK);
    // Text and PostScript are converted by the scheduler.
    ASSERT_EQ(agent_->AddFile(plat::fromUtf8(Write(dir_ / "d.txt", "A fax of plain text.\n"))), S_OK);
    ASSERT_EQ(
        agent_->AddFile(plat::fromUtf8(Write(dir_ / "e.ps", "%!PS\n/Helvetica findfont 24 scalefont setfont\n"
                                                            "72 720 moveto (Fax) show showpage\n"))),
        S_OK);
    // The run asks the port about its header and each document as that compound's run, which the
    // port then follows.
    faxutil::PRINTER_INFO_2W* info = nullptr;
    ASSERT_EQ(faxutil::QueryPrinterInfo2(&info, L"fax", faxutil::PRINTER_ACCESS_USE), S_OK);
    const std::wstring portName = info->pPortName ? info->pPortName : L"";
    faxutil::FreePrinterInfo(info);
    LoopPeer port(plat::namedPipeSocket(faxpipe::FaxPipePath(nullptr, portName)), [](const std::string&) {
        return std::pair{Block({}), S_OK};
    });
    EXPECT_EQ(agent_->Print(), S_OK) << lab_.log();
    const std::vector<qvrtest::CupsLab::Job> more = Settled(lab_, 9);
    ASSERT_EQ(more.size(), 9u) << lab_.log();
    const std::vector<std::string> asked = port.requests();
    ASSERT_EQ(asked.size(), 3u);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(faxpipe::GetU32(asked[i], 0), faxpipe::FAXWATCH_CMD_GET_JOB_INFO);
        EXPECT_EQ(faxpipe::GetU32(asked[i], 4), static_cast<std::uint32_t>(more[5 + i].id));
        EXPECT_EQ(faxpipe::GetU32(asked[i], 8), faxpipe::kAskedByItsRun);
    }
    EXPECT_TRUE(more[5].title.starts_with("__$$#CALDER~Header#$$___{"));
    EXPECT_NE(more[5].title.substr(std::strlen("__$$#CALDER~Header#$$___")), tag);
    EXPECT_EQ(more[6].title, "d.txt");
    EXPECT_EQ(more[7].title, "e.ps");
    EXPECT_TRUE(more[8].title.starts_with("__$$#CALDER~Trailer#$$___"));
}

TEST_F(PrintRunTest, StartPrintingCancelledInTheFirstDocument)
{
    Events events(agent_.get());
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        ASSERT_EQ(agent_->AddFile(plat::toWide(faxtest::writeTestPdf(dir_ / name, 1, false))), S_OK);
    ASSERT_EQ(agent_->StartPrinting(), S_OK);
    EXPECT_EQ(agent_->StartPrinting(), E_FAIL); // busy
    EXPECT_EQ(agent_->AddFile(L"x.pdf"), E_FAIL);
    EXPECT_EQ(agent_->CancelPrinting(), S_OK);
    ASSERT_TRUE(events.waitFor(DISPID_FAX_PRINTED));
    const std::vector<Heard> heard = events.heard();
    ASSERT_GE(heard.size(), 2u);
    // OnFaxPrinted, then OnFaxPrinted2, with the cancel's result and no fax.
    EXPECT_EQ(heard[heard.size() - 2], (Heard{false, DISPID_FAX_PRINTED, {S_FE_CANCELED, 0}}));
    EXPECT_EQ(heard.back(), (Heard{true, DISPID_FAX_PRINTED, {S_FE_CANCELED, 0}}));
    for (int i = 0; i < 100 && (agent_->Flags() & faxagent::kBusy); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(agent_->Flags() & (faxagent::kBusy | faxagent::kFaxHeld), 0u);
    std::vector<qvrtest::CupsLab::Job> jobs;
    for (int i = 0; i < 300; ++i) {
        jobs = lab_.jobs("fax");
        if (!jobs.empty() && jobs.back().title.starts_with("__$$#CALDER~Cancel"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_GE(jobs.size(), 2u);
    EXPECT_TRUE(jobs.back().title.starts_with("__$$#CALDER~Cancel#$$___")) << jobs.back().title;
    for (const qvrtest::CupsLab::Job& j : jobs)
        EXPECT_FALSE(j.title.starts_with("__$$#CALDER~PostCompound")) << j.title;
    EXPECT_LE(jobs.size(), 3u); // at most the first document between the markers
    EXPECT_EQ(agent_->CancelPrinting(), E_FAIL);
}

TEST(FaxAgentFaxId, RunningThenTheIdAndUnknownUntilItFails)
{
    qvrtest::ScopedFakeClock clock;
    qvrtest::CupsLab lab(FaxLab());
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("fax", "cdrfax:/CALDER%20PC%20Fax%20Port"));
    auto agent = plat::com::makeObject<CFaxAgent>();
    ASSERT_EQ(agent->FinalConstruct(), S_OK);
    agent->SetEndMarkerJob(31);
    {
        // Running for twelve asks, then completed with the fax id: the agent asks again five seconds
        // after each running answer. Told by the answers, not by the clock, which the exchanges'
        // own waits on the test clock move too.
        int answered = 0;
        LoopPeer port(plat::namedPipeSocket(L"\\\\.\\pipe\\CALDER PC Fax Port"), [&](const std::string&) {
            const bool running = ++answered <= 12;
            return std::pair{Block({{4, running ? 1u : 2u}, {16, running ? 0u : 4711u}}), S_OK};
        });
        EXPECT_EQ(agent->WaitForFaxId(), S_OK);
        EXPECT_EQ(agent->FaxId(), 4711u);
        const std::vector<std::string> requests = port.requests();
        EXPECT_EQ(requests.size(), 13u);
        const std::vector<std::uint64_t> sleeps = clock->sleeps();
        EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 5000u), 12);
        EXPECT_EQ(faxpipe::GetU32(requests.front(), 0), faxpipe::FAXWATCH_CMD_GET_JOB_INFO);
        EXPECT_EQ(faxpipe::GetU32(requests.front(), 4), 31u);
    }
    {
        LoopPeer port(plat::namedPipeSocket(L"\\\\.\\pipe\\CALDER PC Fax Port"), [](const std::string&) {
            return std::pair{Block({}), S_OK};
        });
        EXPECT_EQ(agent->WaitForFaxId(), E_FAIL);
        EXPECT_EQ(port.requests().size(), 182u);
    }
}

TEST(FaxAgentSend, TheStartSendBlock)
{
    faxagent::StartSendFields fields;
    fields.faxId = 9;
    fields.highQuality = false;
    fields.portName = L"CALDER PC Fax Port";
    // Numbers of 49 characters: 15 of them (750 characters) fit with their terminators.
    for (int i = 0; i < 20; ++i)
        fields.recipients.push_back(std::wstring(49, static_cast<wchar_t>(L'0' + i % 10)));
    fields.userName = L"DOMAIN\\user";
    fields.password = L"secret";
    fields.group = true;
    const std::string r = faxagent::BuildStartSendRequest(fields);
    ASSERT_EQ(r.size(), 8204u);
    EXPECT_EQ(faxpipe::GetU32(r, 0), 7u);
    EXPECT_EQ(faxpipe::GetU32(r, 4), 9u);
    EXPECT_EQ(faxpipe::GetU32(r, 8), 0u);
    EXPECT_EQ(faxpipe::GetU32(r, 12), 2408u);
    EXPECT_EQ(faxpipe::GetText16(r, 16, 260), L"CALDER PC Fax Port");
    std::size_t at = 12 + 524;
    int numbers = 0;
    while (!faxpipe::GetText16(r, at, 750).empty()) {
        EXPECT_EQ(faxpipe::GetText16(r, at, 750), fields.recipients[numbers]);
        at += 2 * 50;
        ++numbers;
    }
    EXPECT_EQ(numbers, 14); // a fifteenth would leave no room for the closing terminator
    EXPECT_LE(at + 2, 12u + 524 + 1500);
    FaxCredentials record{};
    std::memcpy(&record, r.data() + 12 + 2024, 383);
    wchar_t account[300] = {}, password[128] = {};
    EXPECT_EQ(CFaxCredentials::GetAccountW(&record, account, 300, password, sizeof password), S_OK);
    EXPECT_EQ(std::wstring(account), L"DOMAIN\\user");
    EXPECT_EQ(std::wstring(password), L"secret");
    EXPECT_EQ(r[12 + 2407], 1);
    EXPECT_EQ(r.find("secret"), std::string::npos);
}

TEST(FaxAgentSend, OneCancelThenTheServersEndAndASilentServerEnds)
{
    const qvrtest::ScopedFakeClock clock;
    qvrtest::CupsLab lab(FaxLab());
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("fax", "cdrfax:/CALDER%20PC%20Fax%20Port"));
    auto agent = plat::com::makeObject<CFaxAgent>();
    ASSERT_EQ(agent->FinalConstruct(), S_OK);
    Events events(agent.get());
    EXPECT_EQ(agent->StartSending(1), E_FAIL); // no recipient, no fax
    ASSERT_EQ(agent->AddRecipient(L"0301234567"), S_OK);
    EXPECT_EQ(agent->StartSending(1), E_FAIL); // no fax held
    agent->SetHeldFax(12);
    const fs::path server = plat::namedPipeSocket(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName));
    {
        // The task finishes only some questions after its cancel.
        std::atomic<int> questions{0};
        std::atomic<bool> cancelled{false};
        LoopPeer peer(server, [&](const std::string& p) {
            switch (faxpipe::GetU32(p, 0)) {
            case faxpipe::FAXWATCH_CMD_FAX_START_SEND:
                return std::pair{Block({{4, 77}}), S_OK};
            case faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND:
                cancelled = true;
                return std::pair{Block({}), S_OK};
            default:
                ++questions;
                return std::pair{Block({{4, cancelled && questions > 6 ? 2u : 1u}, {8, 0x80004004u}}), S_OK};
            }
        });
        ASSERT_EQ(agent->StartSending(1), S_OK);
        EXPECT_EQ(agent->StartSending(1), E_FAIL); // busy
        while (questions < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(agent->CancelSending(), S_OK);
        ASSERT_TRUE(events.waitFor(DISPID_FAX_SENT));
        const std::vector<std::string> requests = peer.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(faxpipe::GetU32(requests[0], 0), faxpipe::FAXWATCH_CMD_FAX_START_SEND);
        EXPECT_EQ(faxpipe::GetU32(requests[0], 4), 12u);
        EXPECT_EQ(faxpipe::GetText16(requests[0], 12 + 524, 750), L"0301234567");
        int cancels = 0;
        for (const std::string& r : requests) {
            cancels += faxpipe::GetU32(r, 0) == faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND;
            if (faxpipe::GetU32(r, 0) != faxpipe::FAXWATCH_CMD_FAX_START_SEND) {
                EXPECT_EQ(faxpipe::GetU32(r, 4), 77u);
            }
        }
        EXPECT_EQ(cancels, 1);
        EXPECT_EQ(faxpipe::GetU32(requests.back(), 0), faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS);
        EXPECT_EQ(events.heard().back(), (Heard{true, DISPID_FAX_SENT, {S_FE_CANCELED}}));
    }
    for (int i = 0; i < 200 && (agent->Flags() & faxagent::kBusy); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
        // The server goes after taking the send: the run ends with the missing pipe.
        auto peer = std::make_unique<LoopPeer>(server, [](const std::string&) {
            return std::pair{Block({{4, 78}}), S_OK};
        });
        std::vector<Heard> before = events.heard();
        ASSERT_EQ(agent->StartSending(0), S_OK);
        while (peer->requests().empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        peer.reset();
        for (int i = 0; i < 3000 && events.heard().size() < before.size() + 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(
            events.heard().back(),
            (Heard{true, DISPID_FAX_SENT, {static_cast<LONG>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))}}));
    }
    EXPECT_EQ(agent->CancelSending(), E_FAIL);
}

TEST_F(PrintRunTest, ACompoundFaxWaitsForTheOneUnderWay)
{
    // Another run of the user's holds the compound faxes' mutex.
    plat::NamedMutex other;
    ASSERT_EQ(other.create(L"CALDER PC Fax"), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(other.wait(0), plat::MutexWait::acquired);
    ASSERT_EQ(agent_->AddFile(plat::toWide(faxtest::writeTestPdf(dir_ / "a.pdf", 1, false))), S_OK);
    HRESULT printed = E_PENDING;
    std::thread run([&] { printed = agent_->Print(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_TRUE(lab_.jobs("fax").empty()); // (Print holds the object meanwhile: no call of it here)
    other.release();
    run.join();
    EXPECT_EQ(printed, S_OK);
    const std::vector<qvrtest::CupsLab::Job> jobs = Settled(lab_, 4);
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_TRUE(jobs[0].title.starts_with("__$$#CALDER~Header#$$___{"));
}

TEST_F(PrintRunTest, ADocumentStuckInAStoppedQueueIsCutShort)
{
    // Nothing leaves the stopped queue: the document's job is cancelled 300 s (on the test's clock)
    // after it was taken, and counts as failed.
    ASSERT_TRUE(lab_.stop("fax"));
    qvrtest::ScopedFakeClock clock;
    Events events(agent_.get());
    ASSERT_EQ(agent_->AddFile(plat::toWide(faxtest::writeTestPdf(dir_ / "a.pdf", 1, false))), S_OK);
    const std::uint64_t start = clock->nowMs();
    EXPECT_EQ(agent_->Print(), E_FE_INCOMPLETEPRINTING);
    EXPECT_GE(clock->nowMs() - start, 300000u);
    EXPECT_LT(clock->nowMs() - start, 301000u);
    EXPECT_EQ(faxagenttest::LastOf(events.heard(), DISPID_PROGRESS), (std::vector<LONG>{257, 1, 1}));
}
