// The fax tray's pipe: every request echoed with status 0, whole add-jobs requests kept, the end
// request, and a second instance that ends at once.
#include "CFaxBeacon.h"

#include <faxcommon/FaxPipeMessage.h>
#include <faxcommon/PipeClient.h>

#include <qvrtest/child.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

std::wstring TrayPipe()
{
    return faxpipe::FaxPipePath(L"\\\\.", faxpipe::kFaxTrayPipeName);
}

// An add-jobs request for the job and printer.
std::string AddJob(std::uint32_t job, const std::wstring& printer, std::uint32_t command = faxpipe::FAXBEACON_CMD_ADD_JOBS)
{
    std::string r(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(r, 0, command);
    faxpipe::PutU32(r, 4, job);
    faxpipe::PutText16(r, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize, printer);
    return r;
}

// Sends the request: the exchange's result and the reply.
HRESULT Send(const std::string& request, std::string& reply)
{
    reply.assign(faxpipe::kRequestSize, '\0');
    DWORD length = 0;
    const HRESULT hr = faxpipe::SendMessageReceiveReply(TrayPipe(), request.data(), static_cast<DWORD>(request.size()),
                                                        reply.data(), static_cast<DWORD>(reply.size()), &length, 10000);
    reply.resize(length);
    return hr;
}

} // namespace

TEST(FaxBeacon, KeepsWholeAddJobRequestsAndEndsOnJobZero)
{
    CFaxBeacon beacon;
    ASSERT_EQ(beacon.Start(), S_OK);
    CFaxBeacon second;
    EXPECT_TRUE(FAILED(second.Start())) << "one instance owns the tray pipe";
    std::thread run([&] { beacon.Run(); });

    std::string reply;
    const std::string job = AddJob(1234, L"Fax on desk");
    EXPECT_EQ(Send(job, reply), S_OK);
    EXPECT_EQ(reply, job) << "the request comes back unchanged";
    const std::string other = AddJob(77, L"x", faxpipe::FAXWATCH_CMD_GET_PORT_INFO);
    EXPECT_EQ(Send(other, reply), S_OK);
    EXPECT_EQ(reply, other);
    const std::string shortOne = job.substr(0, 100);
    EXPECT_EQ(Send(shortOne, reply), S_OK);
    EXPECT_EQ(reply, shortOne);
    EXPECT_EQ(Send(AddJob(5, L"Fax on desk"), reply), S_OK);
    EXPECT_EQ(Send(AddJob(0, L""), reply), S_OK);
    run.join();

    const auto jobs = beacon.Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].jobId, 1234u);
    EXPECT_EQ(jobs[0].printer, L"Fax on desk");
    EXPECT_EQ(jobs[1].jobId, 5u);
}

TEST(FaxBeacon, ASecondProgramEndsAtOnce)
{
    qvrtest::Child first;
    ASSERT_TRUE(first.start(FAXBEACON_PROGRAM, {}));
    // The first instance serves once its pipe answers.
    std::string reply;
    HRESULT hr = E_FAIL;
    for (int i = 0; i < 200 && FAILED(hr); ++i) {
        hr = Send(AddJob(9, L"Fax"), reply);
        if (FAILED(hr))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(hr, S_OK);
    const qvrtest::ChildResult second = qvrtest::runChild(FAXBEACON_PROGRAM, {}, {}, 10000);
    EXPECT_TRUE(second.started && !second.timedOut && second.exitCode == 0) << second.describe();
    EXPECT_EQ(Send(AddJob(0, L""), reply), S_OK);
    const qvrtest::ChildResult r = first.finish(10000);
    EXPECT_TRUE(r.started && !r.timedOut && r.exitCode == 0) << r.describe();
}
