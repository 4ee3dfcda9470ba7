// The fax pipes: the message's parts, the server's loop and the client's exchanges.
#include "faxcommon/ConnectionSlots.h"
#include "faxcommon/FaxPipeMessage.h"
#include "faxcommon/PipeClient.h"
#include "faxcommon/PipeServer.h"

#include "PipeFlood.h"

#include <plat/clock.h>
#include <plat/pipe.h>
#include <plat/trace.h>

#include "qvrtest/child.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/otheruser.h"
#include "qvrtest/pipepeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace faxpipe;

constexpr wchar_t kPipe[] = L"\\\\.\\pipe\\CALDER Fax Server";

std::string header(std::uint16_t magic, std::uint16_t headerLength, std::uint16_t payload, std::uint32_t index,
                   std::uint32_t count, std::uint32_t status = 0)
{
    std::string h(kPipeHeaderSize, '\0');
    FaxPipeHeader fh;
    fh.magic = magic;
    fh.headerLength = headerLength;
    fh.payloadLength = payload;
    fh.partIndex = index;
    fh.partCount = count;
    fh.status = status;
    WritePipeHeader(h, fh);
    return h;
}

std::string request(std::uint32_t command, std::size_t size = kRequestSize)
{
    std::string r(size, '\0');
    if (size >= 4)
        PutU32(r, 0, command);
    return r;
}

TEST(FaxPipeMessage, PartsOfLogicalMessages)
{
    struct Case {
        std::size_t length;
        std::vector<std::size_t> payloads;
    };
    // An empty message, one full part, one byte more, an 8204-byte block, a journal of 200 entries.
    const Case cases[] = {{0, {0}},
                          {16364, {16364}},
                          {16365, {16364, 1}},
                          {8204, {8204}},
                          {4 + 200 * 860, {16364, 16364, 16364, 16364, 16364, 16364, 16364, 16364, 16364, 16364, 8364}}};
    for (const Case& c : cases) {
        std::string message(c.length, '\0');
        for (std::size_t i = 0; i < c.length; ++i)
            message[i] = static_cast<char>(i * 7);
        const auto parts = BuildPipeMessageParts(message, static_cast<HRESULT>(0x80004001u), 0x12345);
        ASSERT_EQ(parts.size(), c.payloads.size()) << c.length;
        PipePartReader reader;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const FaxPipeHeader h = ReadPipeHeader(parts[i]);
            EXPECT_EQ(h.magic, 0xDADA);
            EXPECT_EQ(h.headerLength, 20);
            EXPECT_EQ(h.sequence, 0x2345);
            EXPECT_EQ(h.payloadLength, c.payloads[i]);
            EXPECT_EQ(h.partIndex, i);
            EXPECT_EQ(h.partCount, parts.size());
            EXPECT_EQ(h.status, 0x80004001u);
            EXPECT_EQ(parts[i].size(), 20 + c.payloads[i]);
            EXPECT_EQ(reader.add(parts[i]), i + 1 == parts.size() ? PipePartReader::Step::Done : PipePartReader::Step::More);
        }
        EXPECT_EQ(reader.message(), message) << c.length;
    }
    // The header keeps the low 16 bits while the counter goes on.
    FaxPipeSequenceCounter() = 65535;
    EXPECT_EQ(NextFaxPipeSequence(), 65536u);
    EXPECT_EQ(ReadPipeHeader(ErrorOnlyReply(E_FAIL)).sequence, 1);
    EXPECT_EQ(NextFaxPipeSequence(), 65538u);
    EXPECT_STREQ(FaxPipeCommandName(7), "FAXWATCH_CMD_FAX_START_SEND");
    EXPECT_STREQ(FaxPipeCommandName(30), "FAXWATCH_CMD_SET_PORT_INFO_2");
    EXPECT_STREQ(FaxPipeCommandName(31), "FAXWATCH_CMD_FAX_HOLD_FOR_USER");
    EXPECT_STREQ(FaxPipeCommandName(32), "FAXWATCH_CMD_ADD_CANCELLED_FAX");
    EXPECT_STREQ(FaxPipeCommandName(33), "UNKNOWN COMMAND");
    EXPECT_STREQ(FaxPipeCommandName(1), "UNKNOWN COMMAND");
}

TEST(FaxPipeMessage, ReaderChecksEveryHeaderAgainstWhatCame)
{
    // An 8204-byte request in a full 16384-byte message: the zeros behind it are not taken.
    {
        std::string m = header(0xDADA, 20, 8204, 0, 1) + std::string(16364, '\0');
        PipePartReader r;
        EXPECT_EQ(r.add(m), PipePartReader::Step::Done);
        EXPECT_EQ(r.message().size(), 8204u);
    }
    struct Case {
        const char* what;
        std::vector<std::string> parts;
        HRESULT error;
    };
    const Case cases[] = {
        {"under 20 bytes", {std::string(19, '\0')}, E_FAIL},
        {"wrong magic", {header(0xDADB, 20, 0, 0, 1)}, E_FAIL},
        {"header length not 20", {header(0xDADA, 24, 4, 0, 1) + std::string(8, '\0')}, E_FAIL},
        {"payload beyond the bytes", {header(0xDADA, 20, 100, 0, 1) + std::string(99, '\0')}, E_FAIL},
        {"payload over 16364", {header(0xDADA, 20, 16365, 0, 1) + std::string(16365, '\0')}, E_FAIL},
        {"no parts", {header(0xDADA, 20, 0, 0, 0)}, E_FAIL},
        {"empty parts", {header(0xDADA, 20, 0, 0, 2)}, E_FAIL},
        {"a huge part count", {header(0xDADA, 20, 16364, 0, 0xFFFFFFFF) + std::string(16364, '\0')}, E_OUTOFMEMORY},
        {"a later part over the buffer",
         {header(0xDADA, 20, 10, 0, 2) + std::string(10, '\0'), header(0xDADA, 20, 11, 1, 2) + std::string(11, '\0')},
         E_FAIL},
    };
    for (const Case& c : cases) {
        PipePartReader r;
        PipePartReader::Step step = PipePartReader::Step::More;
        for (const std::string& p : c.parts)
            step = r.add(p);
        EXPECT_EQ(step, PipePartReader::Step::Failed) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what;
        EXPECT_TRUE(r.message().empty()) << c.what;
    }
}

// A pipe server whose handler records its callers and answers as the test tells it; it holds
// requests of many parts whole, for the reader's cases.
struct Owner {
    static constexpr const char* kPipeOwnerName = "TestOwner";
    static constexpr std::size_t kPipeRequestLimit = 1u << 20;
    std::mutex lock;
    std::vector<std::size_t> lengths;
    std::vector<PipeCaller> callers;
    std::function<HRESULT(std::string&, PipeReply&)> answer = [](std::string& r, PipeReply& reply) {
        if (r.size() >= 8)
            PutU32(r, 4, 0x11223344);
        reply.useRequest();
        return S_OK;
    };
    HRESULT OnMessage(const PipeCaller& caller, std::string& request, PipeReply& reply)
    {
        {
            std::lock_guard<std::mutex> l(lock);
            lengths.push_back(request.size());
            callers.push_back(caller);
        }
        return answer(request, reply);
    }
};

class FaxPipeServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(server_.Start(kPipe), S_OK); }
    Owner owner_;
    CPipeServerT<Owner> server_{owner_};
};

TEST_F(FaxPipeServer, SingleExchangeAndRepliesOfTheirOwn)
{
    std::string req = request(FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    std::string reply(kRequestSize, '\0');
    DWORD length = 0;
    EXPECT_EQ(SendMessageReceiveReply(kPipe, req.data(), kRequestSize, reply.data(), kRequestSize, &length, 5000), S_OK);
    EXPECT_EQ(length, kRequestSize);
    EXPECT_EQ(GetU32(reply, 4), 0x11223344u);
    ASSERT_EQ(owner_.callers.size(), 1u);
    EXPECT_EQ(owner_.lengths[0], kRequestSize);
    EXPECT_EQ(owner_.callers[0].uid, ::geteuid());
    EXPECT_EQ(owner_.callers[0].pid, ::getpid());

    // A reply over the caller's capacity.
    owner_.answer = [](std::string&, PipeReply& reply) {
        reply.set(std::string(8205, 'x'));
        return S_OK;
    };
    EXPECT_EQ(SendMessageReceiveReply(kPipe, req.data(), kRequestSize, reply.data(), kRequestSize, &length, 5000),
              static_cast<HRESULT>(0x8007006Fu));
    // The multi-part exchange takes a reply of many parts whole; a data request wants exactly 8204.
    owner_.answer = [](std::string&, PipeReply& reply) {
        std::string journal(4 + 200 * 860, '\0');
        PutU32(journal, 0, 860);
        journal.back() = 'z';
        reply.set(journal);
        return S_OK;
    };
    std::string large;
    EXPECT_EQ(SendFaxRelayRequestLarge(nullptr, req.data(), &large, 5000), S_OK);
    EXPECT_EQ(large.size(), 4u + 200 * 860);
    EXPECT_EQ(large.back(), 'z');
    for (std::size_t size : {8203u, 8205u}) {
        owner_.answer = [size](std::string&, PipeReply& reply) {
            reply.set(std::string(size, '\0'));
            return S_OK;
        };
        EXPECT_EQ(SendFaxRelayDataRequest(nullptr, req.data(), kRequestSize, reply.data(), 5000), E_FAIL) << size;
    }
    // A request longer than one message goes in parts and arrives whole.
    owner_.answer = [](std::string&, PipeReply& reply) {
        reply.useRequest();
        return S_OK;
    };
    const std::string data(kRequestSize + 16 + 40000, 'd');
    std::string back(kRequestSize, '\0');
    EXPECT_EQ(SendFaxRelayDataRequest(nullptr, data.data(), static_cast<DWORD>(data.size()), back.data(), 5000), E_FAIL);
    EXPECT_EQ(owner_.lengths.back(), data.size());
    // A handler's failure with no reply: exactly a header with the status.
    owner_.answer = [](std::string&, PipeReply&) { return E_NOTIMPL; };
    plat::PipeConnection pipe;
    ASSERT_EQ(pipe.connect(kPipe, 5000), ERROR_SUCCESS);
    ASSERT_EQ(WritePipeMessageParts(pipe, req.data(), kRequestSize, S_OK), S_OK);
    std::string m;
    ASSERT_EQ(ReadPipeMessage(pipe, m, kPipeMessageSize, 5000), S_OK);
    EXPECT_EQ(m.size(), 20u);
    EXPECT_EQ(ReadPipeHeader(m).status, 0x80004001u);
    EXPECT_EQ(ReadPipeHeader(m).payloadLength, 0u);
}

TEST_F(FaxPipeServer, MalformedRequestsAreDroppedOrAnsweredAndTheNextIsServed)
{
    struct Case {
        const char* what;
        std::vector<std::string> messages;
        bool answered;     // false: dropped without a reply
        std::uint32_t status;
    };
    const Case cases[] = {
        {"wrong magic", {header(0xBEEF, 20, 8204, 0, 1) + std::string(8204, '\0')}, false, 0},
        {"under 20 bytes", {std::string(12, '\xDA')}, false, 0},
        {"header length not 20", {header(0xDADA, 16, 8204, 0, 1) + std::string(8204, '\0')}, true, 0x80004005u},
        {"payload over 16364", {header(0xDADA, 20, 16365, 0, 1) + std::string(16364, '\0')}, true, 0x80004005u},
        {"message over 16384 bytes", {header(0xDADA, 20, 8204, 0, 1) + std::string(16400, '\0')}, true, 0x80004005u},
        {"a huge part count", {header(0xDADA, 20, 16364, 0, 0x7FFFFFFF) + std::string(16364, '\0')}, true,
         0x8007000Eu},
        {"a later part over the buffer", {header(0xDADA, 20, 10, 0, 2) + std::string(10, '\0'),
                                          header(0xDADA, 20, 11, 1, 2) + std::string(11, '\0')}, true, 0x80004005u},
    };
    for (const Case& c : cases) {
        plat::PipeConnection pipe;
        ASSERT_EQ(pipe.connect(kPipe, 5000), ERROR_SUCCESS) << c.what;
        for (const std::string& m : c.messages)
            pipe.send(m, 5000);
        std::string reply;
        const DWORD error = pipe.receive(reply, kPipeMessageSize, 5000);
        if (c.answered) {
            ASSERT_EQ(error, ERROR_SUCCESS) << c.what;
            EXPECT_EQ(reply.size(), 20u) << c.what;
            EXPECT_EQ(ReadPipeHeader(reply).status, c.status) << c.what;
        } else {
            EXPECT_EQ(error, ERROR_BROKEN_PIPE) << c.what;
        }
        // The next client is served.
        std::string req = request(FAXWATCH_CMD_FAX_QUERY_PROGRESS);
        std::string out(kRequestSize, '\0');
        EXPECT_EQ(SendFaxRelayRequest(nullptr, req.data(), out.data(), 5000), S_OK) << c.what;
    }
    EXPECT_EQ(owner_.callers.size(), std::size(cases)); // no malformed request reached the handler
}

// A request refused at one of its first parts while later ones are still on their way: the refusal
// reaches the client, it is not lost to a reset of the connection.
TEST_F(FaxPipeServer, ARequestRefusedBeforeItsLastPartGetsItsAnswer)
{
    struct Case {
        const char* what;
        std::vector<std::string> parts;
        std::uint32_t status;
    };
    const std::string bulk(kPartPayloadSize, 'p');
    const Case cases[] = {
        {"a huge part count",
         {header(0xDADA, 20, 16364, 0, 0x7FFFFFFF) + bulk, header(0xDADA, 20, 16364, 1, 0x7FFFFFFF) + bulk},
         0x8007000Eu},
        {"a part over the size the first announced",
         {header(0xDADA, 20, 10, 0, 3) + std::string(10, '\0'), header(0xDADA, 20, 40, 1, 3) + std::string(40, '\0'),
          header(0xDADA, 20, 10, 2, 3) + std::string(10, '\0')},
         0x80004005u},
    };
    for (const Case& c : cases) {
        // The server's thread is held in another client's handler while this client sends every part,
        // so all of them wait in the connection when the server reads the first.
        std::mutex m;
        std::condition_variable cv;
        bool entered = false, release = false;
        owner_.answer = [&](std::string&, PipeReply& reply) {
            std::unique_lock<std::mutex> l(m);
            entered = true;
            cv.notify_all();
            cv.wait(l, [&] { return release; });
            reply.useRequest();
            return S_OK;
        };
        std::thread held([] {
            std::string req = request(FAXWATCH_CMD_FAX_QUERY_PROGRESS);
            std::string out(kRequestSize, '\0');
            EXPECT_EQ(SendFaxRelayRequest(nullptr, req.data(), out.data(), 5000), S_OK);
        });
        {
            std::unique_lock<std::mutex> l(m);
            ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [&] { return entered; })) << c.what;
        }
        plat::PipeConnection pipe;
        ASSERT_EQ(pipe.connect(kPipe, 5000), ERROR_SUCCESS) << c.what;
        for (const std::string& part : c.parts)
            ASSERT_EQ(pipe.send(part, 5000), ERROR_SUCCESS) << c.what;
        {
            std::lock_guard<std::mutex> l(m);
            release = true;
        }
        cv.notify_all();
        held.join();
        std::string reply;
        ASSERT_EQ(pipe.receive(reply, kPipeMessageSize, 5000), ERROR_SUCCESS) << c.what;
        EXPECT_EQ(reply.size(), 20u) << c.what;
        EXPECT_EQ(ReadPipeHeader(reply).status, c.status) << c.what;
        // Then the server's end, and the next client is served.
        EXPECT_EQ(pipe.receive(reply, kPipeMessageSize, 5000), ERROR_BROKEN_PIPE) << c.what;
        pipe.close();
        owner_.answer = [](std::string&, PipeReply& reply) {
            reply.useRequest();
            return S_OK;
        };
        std::string req = request(FAXWATCH_CMD_FAX_QUERY_PROGRESS);
        std::string out(kRequestSize, '\0');
        EXPECT_EQ(SendFaxRelayRequest(nullptr, req.data(), out.data(), 5000), S_OK) << c.what;
    }
}

TEST_F(FaxPipeServer, SilentClientDelaysNoOneAndGoesAt120Seconds)
{
    qvrtest::ScopedFakeClock clock;
    plat::PipeConnection silent;
    ASSERT_EQ(silent.connect(kPipe, 5000), ERROR_SUCCESS);
    // One that sent half of its request is as silent.
    plat::PipeConnection half;
    ASSERT_EQ(half.connect(kPipe, 5000), ERROR_SUCCESS);
    half.send(header(0xDADA, 20, 16364, 0, 2) + std::string(16364, '\0'), 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string req = request(FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    std::string out(kRequestSize, '\0');
    EXPECT_EQ(SendFaxRelayRequest(nullptr, req.data(), out.data(), 5000), S_OK);
    char b[4];
    EXPECT_EQ(silent.peek(b, sizeof b), 0); // still connected
    clock->advance(119'000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(silent.peek(b, sizeof b), 0);
    clock->advance(1'100);
    for (int i = 0; i < 200 && silent.peek(b, sizeof b) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(silent.peek(b, sizeof b), -1); // dropped without a reply
    EXPECT_EQ(half.peek(b, sizeof b), -1);
    EXPECT_EQ(owner_.callers.size(), 1u);
}

// A handler that defers its reply frees the pipe thread: another client is served while the first
// waits, and the first gets the reply given later from another thread; a handle let go unanswered
// answers E_UNEXPECTED. A handler called by no pipe cannot defer.
TEST_F(FaxPipeServer, DeferredRepliesComeLaterWhileOthersAreServed)
{
    std::mutex lock;
    std::map<std::uint32_t, std::shared_ptr<DeferredReply>> later; // by the request's value
    owner_.answer = [&](std::string& r, PipeReply& reply) {
        if (GetU32(r, 4) == 0) {
            reply.useRequest();
            return S_OK;
        }
        EXPECT_TRUE(reply.canDefer());
        std::lock_guard<std::mutex> l(lock);
        later[GetU32(r, 4)] = reply.defer();
        return S_OK;
    };
    const auto exchange = [](std::uint32_t value, std::string& out) {
        std::string req = request(FAXWATCH_CMD_CHECK_CONNECTION);
        PutU32(req, 4, value);
        out.assign(kRequestSize, '\0');
        return SendFaxRelayRequest(nullptr, req.data(), out.data(), 5000);
    };
    HRESULT first = E_FAIL, dropped = S_OK;
    std::string firstReply, droppedReply;
    std::thread a([&] { first = exchange(1, firstReply); });
    std::thread b([&] { dropped = exchange(2, droppedReply); });
    const auto deferred = [&] {
        std::lock_guard<std::mutex> l(lock);
        return later.size();
    };
    for (int i = 0; i < 500 && deferred() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(deferred(), 2u);
    std::string other;
    EXPECT_EQ(exchange(0, other), S_OK) << "the pipe thread serves others meanwhile";

    std::thread([&] {
        std::lock_guard<std::mutex> l(lock);
        std::string body = request(FAXWATCH_CMD_CHECK_CONNECTION);
        PutU32(body, 8, 0x55);
        later[1]->Complete(S_OK, body);
        later[1]->Complete(E_FAIL, {}); // only the first counts
        later[2].reset();
    }).join();
    a.join();
    b.join();
    EXPECT_EQ(first, S_OK);
    EXPECT_EQ(GetU32(firstReply, 8), 0x55u);
    EXPECT_EQ(dropped, E_UNEXPECTED);

    PipeReply direct;
    EXPECT_FALSE(direct.canDefer());
}

TEST_F(FaxPipeServer, StopAnswersTheRequestBeingHandledAndFreesThePipe)
{
    std::atomic<bool> entered{false};
    owner_.answer = [&entered](std::string&, PipeReply& reply) {
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        reply.useRequest();
        return S_OK;
    };
    HRESULT hr = E_FAIL;
    std::thread client([&hr] {
        std::string req = request(FAXWATCH_CMD_FAX_QUERY_PROGRESS);
        std::string out(kRequestSize, '\0');
        hr = SendFaxRelayRequest(nullptr, req.data(), out.data(), 5000);
    });
    while (!entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server_.Stop();
    client.join();
    EXPECT_EQ(hr, S_OK);
    EXPECT_FALSE(server_.running());
    // A second server may take the name now; while one serves, another cannot.
    Owner other;
    CPipeServerT<Owner> again(other);
    EXPECT_EQ(again.Start(kPipe), S_OK);
    CPipeServerT<Owner> third(other);
    EXPECT_EQ(third.Start(kPipe), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    third.Stop(); // safe after a failed start
}

// The CPU time this process has used, in milliseconds.
long cpuMs()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000L +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000L;
}

// Whether the server has closed its end of the connection.
bool droppedByServer(const plat::PipeConnection& pipe)
{
    char b[4];
    return pipe.peek(b, sizeof b) == -1;
}

// Waits up to two seconds for the condition.
template <typename F> bool within2s(F done)
{
    for (int i = 0; i < 200 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// A user who holds more connections than their slots loses their own oldest idle ones, at once and
// without the server spinning on its queue, but never one waiting for a reply given later; their
// next request is answered.
TEST_F(FaxPipeServer, ConnectionsBeyondAUsersSlotsCloseTheirOldestAndCostNoTime)
{
    std::shared_ptr<DeferredReply> later;
    std::mutex lock;
    owner_.answer = [&](std::string& r, PipeReply& reply) {
        if (GetU32(r, 4) == 1) {
            std::lock_guard<std::mutex> l(lock);
            later = reply.defer();
        } else {
            reply.useRequest();
        }
        return S_OK;
    };
    HRESULT waited = E_FAIL;
    std::thread waiter([&waited] {
        std::string req = request(FAXWATCH_CMD_CHECK_CONNECTION), out(kRequestSize, '\0');
        PutU32(req, 4, 1);
        waited = SendFaxRelayRequest(nullptr, req.data(), out.data(), 10000);
    });
    ASSERT_TRUE(within2s([&] {
        std::lock_guard<std::mutex> l(lock);
        return later != nullptr;
    }));
    // Root's slots (this test runs as root or as the server's user), one of them busy.
    const std::size_t idleSlots = PipeServerCore::kMaxClients - 1;
    std::vector<plat::PipeConnection> silent(idleSlots + 8);
    for (plat::PipeConnection& c : silent)
        ASSERT_EQ(c.connect(kPipe, 5000), ERROR_SUCCESS);
    EXPECT_TRUE(within2s([&] { return droppedByServer(silent[7]); }));
    for (std::size_t i = 0; i < silent.size(); ++i)
        EXPECT_EQ(droppedByServer(silent[i]), i < 8) << i;
    // Nothing is served while they wait: the server sleeps.
    const long before = cpuMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_LT(cpuMs() - before, 150) << "the pipe server spins while connections wait";
    std::string req = request(FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    std::string out(kRequestSize, '\0');
    EXPECT_EQ(SendFaxRelayRequest(nullptr, req.data(), out.data(), 5000), S_OK);
    EXPECT_TRUE(droppedByServer(silent[8])) << "the oldest idle one made room";
    EXPECT_FALSE(droppedByServer(silent[9]));
    {
        std::lock_guard<std::mutex> l(lock);
        later->Complete(S_OK, request(FAXWATCH_CMD_CHECK_CONNECTION));
    }
    waiter.join();
    EXPECT_EQ(waited, S_OK) << "the client waiting for its later reply kept its slot";
}

// An answered connection is ended by its client, after it read the reply: closed by the server at
// once, the kernel now and then dropped the reply still queued for the client, which saw only the end
// (a few exchanges in a million failed so). What the client sends meanwhile is dropped unanswered.
TEST_F(FaxPipeServer, AnAnsweredConnectionIsEndedByItsClient)
{
    plat::PipeConnection pipe;
    ASSERT_EQ(pipe.connect(kPipe, 5000), ERROR_SUCCESS);
    const std::string req = request(FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    ASSERT_EQ(WritePipeMessageParts(pipe, req.data(), kRequestSize, S_OK), S_OK);
    std::string m;
    ASSERT_EQ(ReadPipeMessage(pipe, m, kPipeMessageSize, 5000), S_OK);
    EXPECT_EQ(ReadPipeHeader(m).payloadLength, kRequestSize);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(droppedByServer(pipe)) << "the server closed the connection under its reply";
    ASSERT_EQ(WritePipeMessageParts(pipe, req.data(), kRequestSize, S_OK), S_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    char b[4];
    EXPECT_EQ(pipe.peek(b, sizeof b), 0) << "nothing answers a second request on the connection";
    // Others are served meanwhile, and the client's end frees its slot.
    std::string out(kRequestSize, '\0');
    EXPECT_EQ(SendFaxRelayRequest(nullptr, req.data(), out.data(), 5000), S_OK);
    EXPECT_EQ(owner_.lengths.size(), 2u);
}

// The child side: as another user, holds many silent connections to the pipe (the socket named in
// its environment), says how many the server kept, then sends one request of its own and says its
// status.
TEST(FaxPipeServerChild, DISABLED_OtherUser)
{
    ASSERT_EQ(qvrtest::childRole(), "other");
    const std::filesystem::path socket = std::getenv("QVR_SOCKET");
    ASSERT_TRUE(qvrtest::becomeOtherUserIn(socket.parent_path()));
    std::vector<int> held;
    for (int i = 0; i < 40; ++i) {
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
    within2s([&] { return open() <= ConnectionSlots::kPerUser; });
    qvrtest::childSay("holding " + std::to_string(open()));
    plat::PipeConnection pipe(qvrtest::connectSeqPacketHere(socket.filename()));
    std::string req = request(FAXWATCH_CMD_FAX_QUERY_PROGRESS), reply;
    HRESULT hr = WritePipeMessageParts(pipe, req.data(), kRequestSize, S_OK);
    if (SUCCEEDED(hr))
        hr = ReadPipeMessage(pipe, reply, kPipeMessageSize, 5000);
    qvrtest::childSay("answered " + std::to_string(SUCCEEDED(hr) ? ReadPipeHeader(reply).status : hr));
    ::sleep(30);
    _exit(0);
}

// Another user's many silent connections shut out no one else: root's requests are all answered,
// and that user's own next request is too.
TEST_F(FaxPipeServer, AnotherUsersConnectionsShutOutNoOneElse)
{
    const auto other = qvrtest::otherUserId();
    if (!other)
        GTEST_SKIP() << "acting as another user needs root";
    qvrtest::Child child;
    ASSERT_TRUE(child.startSelf(
        "FaxPipeServerChild.DISABLED_OtherUser",
        {{"QVR_CHILD_ROLE", "other"}, {"QVR_SOCKET", plat::namedPipeSocket(kPipe).string()}}));
    ASSERT_TRUE(child.waitForOutput("answered", 15000)) << child.output();
    EXPECT_NE(child.output().find("holding " + std::to_string(ConnectionSlots::kPerUser) + "\n"),
              std::string::npos)
        << child.output();
    EXPECT_NE(child.output().find("answered 0\n"), std::string::npos) << child.output();
    std::string req = request(FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    for (int i = 0; i < 60; ++i) {
        std::string out(kRequestSize, '\0');
        ASSERT_EQ(SendFaxRelayRequest(nullptr, req.data(), out.data(), 5000), S_OK) << i;
    }
    std::lock_guard<std::mutex> l(owner_.lock);
    ASSERT_EQ(owner_.callers.size(), 61u);
    EXPECT_EQ(std::count_if(owner_.callers.begin(), owner_.callers.end(),
                            [&](const PipeCaller& c) { return c.uid == *other; }),
              1);
}

// A cancel from another thread ends an exchange whose server holds the request unanswered, and the
// wait before a missing pipe is tried again; once cancelled, no exchange connects.
TEST_F(FaxPipeServer, ACancelEndsAHeldExchangeAndTheWaitForAMissingPipe)
{
    std::mutex hold;
    std::condition_variable letGo;
    bool released = false;
    std::atomic<bool> entered{false};
    owner_.answer = [&](std::string&, PipeReply& reply) {
        entered = true;
        std::unique_lock<std::mutex> l(hold);
        letGo.wait(l, [&] { return released; });
        reply.useRequest();
        return S_OK;
    };
    const std::string req = request(FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    PipeCancel cancel;
    HRESULT hr = S_OK;
    const auto start = std::chrono::steady_clock::now();
    std::thread client([&] {
        std::string large;
        hr = SendFaxRelayRequestLarge(nullptr, req.data(), &large, 60000, &cancel);
    });
    while (!entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancel.Cancel();
    client.join();
    EXPECT_EQ(hr, E_ABORT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "not the exchange's 60 s";
    {
        std::lock_guard<std::mutex> l(hold);
        released = true;
    }
    letGo.notify_all();
    std::string large;
    EXPECT_EQ(SendFaxRelayRequestLarge(nullptr, req.data(), &large, 60000, &cancel), E_ABORT);
    EXPECT_EQ(owner_.callers.size(), 1u) << "a cancelled exchange does not connect";

    server_.Stop();
    PipeCancel missing;
    std::thread waiting([&] { hr = SendFaxRelayRequestLarge(nullptr, req.data(), &large, 60000, &missing); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    missing.Cancel();
    waiting.join();
    EXPECT_EQ(hr, E_ABORT) << "the second try never came";
}

TEST(FaxPipeClient, FailuresOfTheExchange)
{
    qvrtest::ScopedFakeClock clock;
    std::string req = request(FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    std::string out(kRequestSize, 'k');
    plat::TraceCapture trace;
    // No server: two attempts 3000 ms apart.
    const std::uint64_t start = clock->nowMs();
    EXPECT_EQ(SendFaxRelayRequest(nullptr, req.data(), out.data(), 120000), static_cast<HRESULT>(0x80070002u));
    EXPECT_GE(clock->nowMs() - start, 3000u);
    EXPECT_TRUE(trace.contains("SendMessageReceiveReply: Cannot Send Request / Recive Reply. Error code 80070002h"));
    EXPECT_EQ(out, std::string(kRequestSize, 'k'));
    // Another computer's pipe, a request too long for one message, a null reply holder.
    EXPECT_EQ(SendFaxRelayRequest(L"\\\\far", req.data(), out.data(), 1000), HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED));
    const std::string longest(16364, 'r'), tooLong(16365, 'r');
    EXPECT_EQ(SendMessageReceiveReply(kPipe, tooLong.data(), 16365, out.data(), kRequestSize, nullptr, 1000), E_INVALIDARG);
    EXPECT_EQ(SendMessageReceiveReply(kPipe, longest.data(), 16364, out.data(), kRequestSize, nullptr, 1000),
              static_cast<HRESULT>(0x80070002u));
    EXPECT_EQ(SendMessageReceiveLargeReply(kPipe, req.data(), kRequestSize, nullptr, 1000), E_INVALIDARG);
    EXPECT_EQ(FaxPipePath(nullptr, L"CALDER PC Fax Port"), L"\\\\.\\pipe\\CALDER PC Fax Port");
    EXPECT_EQ(FaxPipePath(L"\\\\.", std::wstring(400, 'p')).size(), 259u);
}

TEST(FaxPipeClient, EmptyOrFailingRepliesLeaveTheBufferAlone)
{
    Owner owner;
    CPipeServerT<Owner> server(owner);
    ASSERT_EQ(server.Start(kPipe), S_OK);
    std::string req = request(FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    for (HRESULT status : {S_OK, E_ACCESSDENIED}) {
        owner.answer = [status](std::string&, PipeReply& reply) {
            if (status != S_OK)
                reply.useRequest();
            return status;
        };
        std::string out(kRequestSize, 'k');
        DWORD length = 77;
        EXPECT_EQ(SendMessageReceiveReply(kPipe, req.data(), kRequestSize, out.data(), kRequestSize, &length, 5000), status);
        EXPECT_EQ(length, 77u);
        EXPECT_EQ(out, std::string(kRequestSize, 'k'));
    }
}

// The multi-part exchange gives the status the server put in its reply's headers, as the single one
// does: a refused journal (a 4-byte body under a failure) is that failure with no body, a reply of
// many parts whose later part states a failure is that failure, and a success keeps its body.
TEST(FaxPipeClient, TheMultiPartExchangeGivesTheStatusOfItsReply)
{
    Owner owner;
    CPipeServerT<Owner> server(owner);
    ASSERT_EQ(server.Start(kPipe), S_OK);
    const std::string req = request(FAXWATCH_CMD_GET_JOURNAL);
    const HRESULT damaged = static_cast<HRESULT>(0x80405001u); // a damaged store
    struct Case {
        const char* what;
        HRESULT status;
        std::size_t body;
    } cases[] = {{"a refused journal", damaged, 4},
                 {"an empty journal", S_OK, 4},
                 {"a journal of many parts", S_OK, 4 + 200 * 860},
                 {"a positive status", S_FALSE, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner.answer = [&c](std::string&, PipeReply& reply) {
            std::string out(c.body, '\0');
            PutU32(out, 0, 860);
            reply.set(out);
            return c.status;
        };
        std::string large = "old";
        ExchangeEnd end;
        EXPECT_EQ(SendFaxRelayRequestLarge(nullptr, req.data(), &large, 5000, nullptr, &end), c.status);
        EXPECT_EQ(large.size(), FAILED(c.status) ? 0u : c.body);
        EXPECT_TRUE(end.answered);
        EXPECT_FALSE(end.garbled);
        large = "old";
        EXPECT_EQ(SendMessageReceiveLargeReply(kPipe, req.data(), kRequestSize, &large, 5000), c.status);
    }
    // Parts of one message, the second stating a failure the first did not.
    std::vector<std::string> parts = BuildPipeMessageParts(std::string(20000, 'j'), S_OK, 9);
    ASSERT_EQ(parts.size(), 2u);
    std::string failing = parts[1];
    FaxPipeHeader h = ReadPipeHeader(failing);
    h.status = static_cast<std::uint32_t>(damaged);
    WritePipeHeader(failing, h);
    PipePartReader reader;
    EXPECT_EQ(reader.add(parts[0]), PipePartReader::Step::More);
    EXPECT_EQ(reader.status(), S_OK);
    EXPECT_EQ(reader.add(failing), PipePartReader::Step::Done);
    EXPECT_EQ(reader.status(), damaged);
    // Bytes that are no fax pipe message are told apart from no answer.
    server.Stop();
    for (const std::string& bytes : {std::string(64, '\x7F'), std::string(7, '\x7F')}) {
        qvrtest::PipePeer peer(plat::namedPipeSocket(kPipe),
                               [&](const std::string&) -> std::optional<std::string> { return bytes; });
        ASSERT_TRUE(peer.listening());
        std::string large;
        ExchangeEnd end;
        EXPECT_EQ(SendFaxRelayRequestLarge(nullptr, req.data(), &large, 5000, nullptr, &end), E_FAIL);
        EXPECT_TRUE(end.garbled) << bytes.size();
        EXPECT_FALSE(end.answered);
    }
}

// Beside its result, an exchange tells a server that went away (no server, or the connection ended
// before a reply) from one that answered with a failure or not in time, and names the serving process.
TEST(FaxPipeClient, TheEndTellsAServerThatWentAwayFromOneThatAnswered)
{
    std::string req = request(FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    std::string out(kRequestSize, '\0');
    ExchangeEnd end;
    end.serverPid = 1;
    EXPECT_EQ(SendMessageReceiveReply(kPipe, req.data(), kRequestSize, out.data(), kRequestSize, nullptr, 1000, nullptr,
                                      &end),
              static_cast<HRESULT>(0x80070002u));
    EXPECT_TRUE(end.wentAway);
    EXPECT_EQ(end.serverPid, 0);
    {
        // Taken and dropped unanswered, as by a server that ends.
        plat::PipeListener ended;
        ASSERT_EQ(ended.listen(kPipe), ERROR_SUCCESS);
        std::thread server([&] {
            plat::PipeConnection c;
            for (int i = 0; i < 250 && !ended.accept(c); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::string part;
            c.receive(part, kPipeMessageSize, 5000);
        });
        EXPECT_EQ(SendFaxRelayRequest(nullptr, req.data(), out.data(), 5000, nullptr, &end), E_FAIL);
        server.join();
        EXPECT_TRUE(end.wentAway);
        EXPECT_EQ(end.serverPid, ::getpid());
    }
    Owner owner;
    // The reply held back is kept under the owner's lock (the server's thread takes it) and outlives
    // the server, which may take the last request only after its caller gave up.
    std::shared_ptr<DeferredReply> later;
    CPipeServerT<Owner> server(owner);
    ASSERT_EQ(server.Start(kPipe), S_OK);
    for (const HRESULT status : {S_OK, E_FAIL, HRESULT_FROM_WIN32(ERROR_SEM_TIMEOUT)}) {
        owner.answer = [&owner, &later, status](std::string&, PipeReply& reply) {
            if (status == HRESULT_FROM_WIN32(ERROR_SEM_TIMEOUT)) {
                std::lock_guard<std::mutex> l(owner.lock);
                later = reply.defer();
            }
            return status;
        };
        EXPECT_EQ(SendFaxRelayRequest(nullptr, req.data(), out.data(), 300, nullptr, &end), status);
        EXPECT_FALSE(end.wentAway) << status;
        EXPECT_EQ(end.serverPid, ::getpid()) << status;
    }
    {
        std::lock_guard<std::mutex> l(owner.lock);
        later.reset();
    }
}

// A user's bytes are counted against their own budget, across their connections; trusted users
// have as many budgets more as they have more slots.
TEST(ConnectionSlots, EachUsersHeldBytesCountAgainstTheirOwnBudget)
{
    ConnectionSlots slots(
        8, 32, [](std::uint32_t uid) { return uid == 7; }, 1u << 20);
    const std::uint64_t a = slots.Admit(1000).slot, b = slots.Admit(1000).slot,
                        other = slots.Admit(2000).slot;
    const std::uint64_t trusted = slots.Admit(7).slot;
    EXPECT_EQ(slots.BudgetOf(1000), 1u << 20);
    EXPECT_EQ(slots.BudgetOf(7), 4u << 20);
    slots.Hold(a, 600u << 10);
    EXPECT_TRUE(slots.HasRoom(b));
    slots.Hold(b, 600u << 10);
    EXPECT_FALSE(slots.HasRoom(a));
    EXPECT_FALSE(slots.HasRoom(b));
    EXPECT_TRUE(slots.HasRoom(other));
    slots.Hold(trusted, 2u << 20);
    EXPECT_TRUE(slots.HasRoom(trusted));
    slots.Release(a, 600u << 10);
    EXPECT_TRUE(slots.HasRoom(b));
    EXPECT_EQ(slots.BytesHeldBy(1000), 600u << 10);
    slots.Leave(b);
    EXPECT_EQ(slots.BytesHeldBy(1000), 0u);
    slots.Release(a, 1);
    EXPECT_EQ(slots.BytesHeldBy(1000), 0u);
    EXPECT_FALSE(slots.HasRoom(b)) << "a connection that left";
}

// A pipe of the fax pipes' bound whose owner takes image uploads (command 13) of at most 64 MB as
// streams: each answers how many bytes came, and a sum of them.
struct StreamOwner {
    static constexpr const char* kPipeOwnerName = "StreamOwner";
    std::atomic<int> requests{0};
    std::atomic<int> streams{0};
    struct Counting final : PipeStream {
        std::uint64_t bytes = 0;
        std::uint32_t sum = 0;
        void Write(std::string_view b) override
        {
            for (char c : b)
                sum = sum * 31 + static_cast<unsigned char>(c);
            bytes += b.size();
        }
        HRESULT Finish(PipeReply& reply) override
        {
            std::string r(16, '\0');
            PutU32(r, 0, static_cast<std::uint32_t>(bytes));
            PutU32(r, 4, sum);
            PutU32(r, 8, static_cast<std::uint32_t>(bytes >> 20)); // in MB
            reply.set(r);
            return S_OK;
        }
    };
    HRESULT OnMessage(const PipeCaller&, std::string&, PipeReply& reply)
    {
        ++requests;
        reply.useRequest();
        return S_OK;
    }
    std::unique_ptr<PipeStream> OpenStream(const PipeCaller&, std::string_view first, std::uint64_t announced)
    {
        if (first.size() < 4 || GetU32(first, 0) != FAXWATCH_CMD_SET_IMAGE || announced > (64u << 20))
            return nullptr;
        ++streams;
        return std::make_unique<Counting>();
    }
};

class FaxPipeBounds : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(server_.Start(kPipe), S_OK); }
    bool served()
    {
        std::string req = request(FAXWATCH_CMD_FAX_QUERY_PROGRESS), out(kRequestSize, '\0');
        return SendFaxRelayRequest(nullptr, req.data(), out.data(), 5000) == S_OK;
    }
    StreamOwner owner_;
    CPipeServerT<StreamOwner> server_{owner_};
};

// A first part that announces more than the pipe holds, or than its owner's stream takes, is
// answered E_OUTOFMEMORY at once: nothing waits for the rest, and the next client is served.
TEST_F(FaxPipeBounds, AMessageAnnouncedPastThePipesBoundIsRefusedAtItsFirstPart)
{
    struct Case {
        const char* what;
        std::uint32_t command;
        std::uint32_t parts;
    } cases[] = {
        {"a request block in 250 MB", FAXWATCH_CMD_FAX_QUERY_PROGRESS, (250u << 20) / kPartPayloadSize},
        {"an upload past the owner's bound", FAXWATCH_CMD_SET_IMAGE, (100u << 20) / kPartPayloadSize},
        {"a request block in two parts", FAXWATCH_CMD_FAX_QUERY_PROGRESS, 2},
    };
    for (const Case& c : cases) {
        plat::PipeConnection pipe;
        ASSERT_EQ(pipe.connect(kPipe, 5000), ERROR_SUCCESS) << c.what;
        ASSERT_EQ(
            pipe.send(header(0xDADA, 20, kPartPayloadSize, 0, c.parts) + request(c.command, kPartPayloadSize),
                      5000),
            ERROR_SUCCESS)
            << c.what;
        std::string reply;
        ASSERT_EQ(pipe.receive(reply, kPipeMessageSize, 5000), ERROR_SUCCESS) << c.what;
        EXPECT_EQ(reply.size(), kPipeHeaderSize) << c.what;
        EXPECT_EQ(ReadPipeHeader(reply).status, static_cast<std::uint32_t>(E_OUTOFMEMORY)) << c.what;
        EXPECT_TRUE(served()) << c.what;
    }
    EXPECT_EQ(owner_.requests.load(), 3);
}

// An upload larger than the pipe holds goes to its owner's stream part by part, in order, and the
// stream answers it.
TEST_F(FaxPipeBounds, AStreamTakesAnUploadAsItsPartsCome)
{
    std::string upload = request(FAXWATCH_CMD_SET_IMAGE, 3u << 20);
    std::uint32_t sum = 0;
    for (std::size_t i = 4; i < upload.size(); ++i)
        upload[i] = static_cast<char>(i * 7);
    for (char c : upload)
        sum = sum * 31 + static_cast<unsigned char>(c);
    plat::PipeConnection pipe;
    ASSERT_EQ(pipe.connect(kPipe, 5000), ERROR_SUCCESS);
    ASSERT_EQ(WritePipeMessageParts(pipe, upload.data(), static_cast<DWORD>(upload.size()), S_OK), S_OK);
    std::string reply;
    ASSERT_EQ(ReadPipeMessage(pipe, reply, kPipeMessageSize, 5000), S_OK);
    ASSERT_EQ(reply.size(), kPipeHeaderSize + 16);
    EXPECT_EQ(ReadPipeHeader(reply).status, 0u);
    EXPECT_EQ(GetU32(reply, kPipeHeaderSize), upload.size());
    EXPECT_EQ(GetU32(reply, kPipeHeaderSize + 4), sum);
    EXPECT_EQ(owner_.streams.load(), 1);
    EXPECT_EQ(owner_.requests.load(), 0);
}

// The child side of a flood.
TEST(FaxPipeServerChild, DISABLED_Flood)
{
    ASSERT_EQ(qvrtest::childRole(), "flood");
    pipeflood::RunFloodChild();
}

// One user's eight connections each send 24 MB at once: as request blocks, each is refused at its
// first part; as uploads, each goes to its stream as it comes. Either way the server holds tens of
// MB at most (held whole, they were 192 MB), and root is served meanwhile.
TEST_F(FaxPipeBounds, OneUsersFloodHoldsNoMemoryAndOthersAreServed)
{
    if (!qvrtest::otherUserId())
        GTEST_SKIP() << "acting as another user needs root";
    for (std::uint32_t command : {FAXWATCH_CMD_FAX_QUERY_PROGRESS, FAXWATCH_CMD_SET_IMAGE}) {
        SCOPED_TRACE(command);
        const long before = pipeflood::PeakResidentMb();
        pipeflood::Flood flood{plat::namedPipeSocket(kPipe), 8, 24u << 20, command, {}};
        qvrtest::Child child;
        ASSERT_TRUE(child.startSelf("FaxPipeServerChild.DISABLED_Flood", pipeflood::FloodEnvironment(flood)));
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(served()) << i;
        ASSERT_TRUE(child.waitForOutput("flooded", 60000)) << child.output();
        if (command == FAXWATCH_CMD_SET_IMAGE)
            EXPECT_EQ(pipeflood::Answered(child.output(), 0, 24), 8u) << child.output();
        else
            EXPECT_EQ(pipeflood::Answered(child.output(), static_cast<std::uint32_t>(E_OUTOFMEMORY), 0), 8u)
                << child.output();
        EXPECT_LT(pipeflood::PeakResidentMb() - before, 48);
        EXPECT_TRUE(served());
    }
}

// A user whose replies wait untaken past their budget has their next request read only once they
// take them; other requests of theirs are not lost.
TEST_F(FaxPipeServer, RepliesAUserLeavesUntakenHoldBackTheirNextRequest)
{
    owner_.answer = [](std::string& r, PipeReply& reply) {
        if (GetU32(r, 4) == 1)
            reply.set(std::string(8u << 20, 'r')); // past root's budget
        else
            reply.useRequest();
        return S_OK;
    };
    plat::PipeConnection big;
    ASSERT_EQ(big.connect(kPipe, 5000), ERROR_SUCCESS);
    std::string req = request(FAXWATCH_CMD_GET_IMAGE);
    PutU32(req, 4, 1);
    ASSERT_EQ(WritePipeMessageParts(big, req.data(), kRequestSize, S_OK), S_OK);
    char first[4];
    ASSERT_TRUE(within2s([&] { return big.peek(first, sizeof first) > 0; }));
    HRESULT next = E_PENDING;
    std::thread asker([&] {
        std::string q = request(FAXWATCH_CMD_FAX_QUERY_PROGRESS), out(kRequestSize, '\0');
        next = SendFaxRelayRequest(nullptr, q.data(), out.data(), 10000);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    {
        std::lock_guard<std::mutex> l(owner_.lock);
        EXPECT_EQ(owner_.lengths.size(), 1u) << "the next request waits";
    }
    std::string whole;
    ASSERT_EQ(ReadPipeMessageParts(big, whole, 5000), S_OK);
    EXPECT_EQ(whole.size(), 8u << 20);
    asker.join();
    EXPECT_EQ(next, S_OK);
    std::lock_guard<std::mutex> l(owner_.lock);
    EXPECT_EQ(owner_.lengths.size(), 2u);
}

} // namespace

namespace {

// Every exchange ends within its caller's bound, all its waits included: a pipe whose every instance
// is busy (its backlog full, nobody taking a caller) is waited for only as long as the bound leaves,
// in the single and the multi-part exchange; a missing pipe is tried again only while time is left.
TEST(FaxPipeClient, TheWholeExchangeEndsWithinTheCallersBound)
{
    qvrtest::ScopedFakeClock clock;
    const std::string req = request(FAXWATCH_CMD_DELETE_FAX);
    std::string out(kRequestSize, '\0');
    std::string large;
    const auto took = [&](const std::function<HRESULT()>& exchange, HRESULT& hr) {
        const std::uint64_t start = clock->nowMs();
        hr = exchange();
        return clock->nowMs() - start;
    };
    HRESULT hr = S_OK;
    // No pipe: the retry's wait and the second try fit in the bound.
    EXPECT_LE(took([&] { return SendFaxRelayRequest(nullptr, req.data(), out.data(), 1000); }, hr), 1000u);
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_LE(took([&] { return SendFaxRelayRequestLarge(nullptr, req.data(), &large, 1000); }, hr), 1000u);
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

    plat::PipeListener busy;
    ASSERT_EQ(busy.listen(kPipe), ERROR_SUCCESS);
    std::vector<std::unique_ptr<plat::PipeConnection>> waiting;
    for (int i = 0; i < 256; ++i) {
        auto c = std::make_unique<plat::PipeConnection>();
        if (c->connect(kPipe, 0) != ERROR_SUCCESS)
            break;
        waiting.push_back(std::move(c));
    }
    ASSERT_LT(waiting.size(), 256u) << "the backlog fills";
    constexpr DWORD kBound = 4000;
    EXPECT_LE(took([&] { return SendFaxRelayRequest(nullptr, req.data(), out.data(), kBound); }, hr), kBound)
        << "not the 15 s of the pipe's wait beside the bound";
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_SEM_TIMEOUT));
    EXPECT_LE(took([&] { return SendFaxRelayRequestLarge(nullptr, req.data(), &large, kBound); }, hr),
              kBound);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_LE(
        took([&] { return SendFaxRelayDataRequest(nullptr, req.data(), kRequestSize, out.data(), kBound); },
             hr),
        kBound);
    EXPECT_TRUE(FAILED(hr));
    // A longer bound still gives the pipe its 15 s wait, and no more.
    const std::uint64_t waited = took([&] { return SendFaxRelayRequest(nullptr, req.data(), out.data(), 120000); }, hr);
    EXPECT_GE(waited, kPipeOpenBudgetMs);
    EXPECT_LT(waited, kPipeOpenBudgetMs + 1000);
}

} // namespace
