// The bounded device exchange against the simulated device: what goes on the wire, the log-in, and
// every bound (connect, idle, deadline, body) ending the exchange it is meant to end.
#include "DeviceIO/DeviceFetch.h"

#include "devsim/device.h"
#include "plat/resolve.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <netdb.h>

#include <cerrno>
#include <memory>
#include <string>
#include <thread>

using QVR::DeviceIO::DeviceFetch;
using QVR::DeviceIO::FetchLogin;
using QVR::DeviceIO::FetchOutcome;
using QVR::DeviceIO::FetchRequest;
using QVR::DeviceIO::FetchResult;
using QVR::DeviceIO::FetchStop;
using QVR::DeviceIO::HttpReply;
using QVR::DeviceIO::ProbeConnect;

namespace {

const char* kPaths = "<path name=\"/doc\" body=\"hello\"/>"
                     "<path name=\"/missing\"><answer status=\"404\" body=\"no such\"/></path>"
                     "<path name=\"/moved\"><answer status=\"302\" location=\"/doc\"/></path>"
                     "<path name=\"/basic\" auth=\"basic\" body=\"basic ok\"/>"
                     "<path name=\"/digest\" auth=\"digest\" body=\"digest ok\"/>"
                     "<path name=\"/silent\" serve=\"silent\"/>"
                     "<path name=\"/drip\" serve=\"drip\" drip-ms=\"100\" body=\"slow\"/>"
                     "<path name=\"/endless\" serve=\"endless\" body=\"more\"/>"
                     "<path name=\"/stall\" serve=\"stall\" stall-bytes=\"3\" body=\"stalled\"/>";

class DeviceFetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string xml = "<device model=\"QVR T100\"><user id=\"u\" password=\"p&amp;w\"/><http>" +
                                std::string(kPaths) + "<path name=\"/large\" body=\"" +
                                std::string(4096, 'L') + "\"/></http></device>";
        device = std::make_unique<devsim::Device>(devsim::parseDescription(xml, "."),
                                                  devsim::Options::at(address.ip()));
        device->start();
    }
    FetchRequest get(const std::string& target) const
    {
        FetchRequest r;
        r.host = address.ip();
        r.target = target;
        r.bounds.connectMs = 2000;
        r.bounds.idleMs = 1000;
        r.bounds.totalMs = 5000;
        return r;
    }

    qvrtest::LoopbackAddress address;
    std::unique_ptr<devsim::Device> device;
};

} // namespace

TEST_F(DeviceFetchTest, AnswersOfAnyStatusComeWholeWithTheirHeaders)
{
    struct Case {
        const char* target;
        int status;
        const char* body;
        const char* location;
    } cases[] = {{"/doc", 200, "hello", ""}, {"/missing", 404, "no such", ""}, {"/moved", 302, "", "/doc"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.target);
        FetchRequest r = get(k.target);
        r.agent = "QVR";
        r.headers = {"Accept: */*", "Pragma: no-cache"};
        HttpReply reply;
        FetchResult f = DeviceFetch(r, reply);
        ASSERT_TRUE(f.ok()) << f.text;
        EXPECT_EQ(reply.Status(), k.status);
        if (k.status != 302) {
            EXPECT_EQ(reply.Body(), k.body);
        }
        EXPECT_EQ(reply.Location(), k.location);
    }
    // Redirects are the caller's to follow; the headers go as given.
    auto sent = device->records().http();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].target, "/moved");
    EXPECT_EQ(sent[2].header("User-Agent"), "QVR");
    EXPECT_EQ(sent[2].header("Pragma"), "no-cache");
}

TEST_F(DeviceFetchTest, PostSendsTheBodyAsItIsIntoASink)
{
    FetchRequest r = get("/doc");
    r.method = "POST";
    const std::string body("a\0b\r\n", 5);
    r.body = body;
    r.headers = {"Content-Type: application/octet-stream", "Expect:"};
    std::string collected;
    r.sink = [&](const char* data, std::size_t n) {
        collected.append(data, n);
        return true;
    };
    HttpReply reply;
    FetchResult f = DeviceFetch(r, reply);
    ASSERT_TRUE(f.ok()) << f.text;
    EXPECT_EQ(collected, "hello");
    EXPECT_EQ(reply.Body(), "");
    auto sent = device->records().httpTo("/doc");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].body, body);
    EXPECT_EQ(sent[0].header("Expect"), "");
}

TEST_F(DeviceFetchTest, TheLogInGoesInTheChallengedScheme)
{
    FetchLogin login{"u", "p&w", 0};
    for (const char* target : {"/basic", "/digest"}) {
        SCOPED_TRACE(target);
        FetchRequest r = get(target);
        HttpReply reply;
        ASSERT_TRUE(DeviceFetch(r, reply).ok());
        EXPECT_EQ(reply.Status(), 401);
        login.schemes = reply.Challenges();
        r.login = &login;
        ASSERT_TRUE(DeviceFetch(r, reply).ok());
        EXPECT_EQ(reply.Status(), 200);
        EXPECT_EQ(reply.Body(), std::string(target + 1) + " ok");
    }
}

TEST_F(DeviceFetchTest, EveryBoundEndsTheExchangeItIsMeantToEnd)
{
    struct Case {
        const char* what;
        const char* target;
        long totalMs;
        std::size_t maxBody;
        bool refusingSink;
        FetchOutcome outcome;
        long atLeastMs;
        long withinMs;
    } cases[] = {
        {"a silent device ends at the idle bound", "/silent", 5000, 1 << 20, false, FetchOutcome::timedOut,
         900, 3500},
        {"a trickling device ends at the deadline", "/drip", 2500, 1 << 20, false, FetchOutcome::timedOut,
         2450, 4000},
        {"an endless body ends at the ceiling", "/endless", 5000, 1 << 20, false, FetchOutcome::tooLarge, 0,
         4000},
        {"an announced length past the ceiling", "/large", 5000, 1000, false, FetchOutcome::tooLarge, 0,
         1000},
        {"a refusing sink", "/large", 5000, 1 << 20, true, FetchOutcome::sinkFailed, 0, 1000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FetchRequest r = get(k.target);
        r.bounds.maxBody = k.maxBody;
        r.bounds.totalMs = k.totalMs;
        std::size_t sunk = 0;
        if (k.refusingSink)
            r.sink = [&](const char*, std::size_t n) { return (sunk += n) < 3; };
        HttpReply reply;
        FetchResult f = DeviceFetch(r, reply);
        EXPECT_EQ(f.outcome, k.outcome) << f.text;
        EXPECT_GE(f.elapsedMs, k.atLeastMs);
        EXPECT_LT(f.elapsedMs, k.withinMs);
        EXPECT_LE(reply.Body().size(), k.maxBody);
    }
}

// A thread's stop switch ends its exchange waiting on a stalled reply within about a second, and
// none starts while it is set; another thread's exchanges do not see it.
TEST_F(DeviceFetchTest, TheThreadsStopSwitchEndsItsExchange)
{
    std::atomic<bool> stop{false};
    FetchResult stalled;
    long stoppedAfterMs = 0;
    std::thread worker([&] {
        FetchStop scope(stop);
        FetchRequest r = get("/stall");
        r.bounds.idleMs = 20000;
        r.bounds.totalMs = 30000;
        HttpReply reply;
        stalled = DeviceFetch(r, reply);
        stoppedAfterMs = stalled.elapsedMs;
        HttpReply again;
        const FetchResult next = DeviceFetch(get("/doc"), again);
        EXPECT_EQ(next.outcome, FetchOutcome::failed);
        EXPECT_EQ(next.text, "stopped");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    HttpReply other;
    EXPECT_TRUE(DeviceFetch(get("/doc"), other).ok()) << "an exchange of another thread";
    stop = true;
    worker.join();
    EXPECT_EQ(stalled.outcome, FetchOutcome::failed);
    EXPECT_EQ(stalled.text, "stopped");
    EXPECT_LT(stoppedAfterMs, 3000);
    EXPECT_FALSE(FetchStop::Requested());
}

TEST_F(DeviceFetchTest, HostsAreLookedUpThroughThePlatformAndTriedInTurn)
{
    qvrtest::LoopbackAddress refusing;
    plat::setResolveTestHook([&](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
        if (name != "printer7")
            return EAI_NONAME;
        out = {plat::ResolvedAddress::fromNumeric(refusing.ip()),
               plat::ResolvedAddress::fromNumeric(address.ip())};
        return 0;
    });
    FetchRequest r = get("/doc");
    r.host = "printer7";
    HttpReply reply;
    FetchResult f = DeviceFetch(r, reply);
    EXPECT_TRUE(f.ok()) << f.text;
    EXPECT_EQ(reply.Body(), "hello");
    EXPECT_EQ(device->records().httpTo("/doc")[0].header("Host"), "printer7");
    r.host = "printer8";
    EXPECT_EQ(DeviceFetch(r, reply).outcome, FetchOutcome::noAddress);
    plat::setResolveTestHook(nullptr);

    r.host = refusing.ip();
    f = DeviceFetch(r, reply);
    EXPECT_EQ(f.outcome, FetchOutcome::connectFailed);
    EXPECT_EQ(f.osError, ECONNREFUSED);
    EXPECT_EQ(ProbeConnect(refusing.ip(), 80, 1000).outcome, FetchOutcome::connectFailed);
    EXPECT_TRUE(ProbeConnect(address.ip(), 80, 1000).ok());
}

TEST_F(DeviceFetchTest, WhatCouldChangeTheRequestIsNeverSent)
{
    struct Case {
        std::string host;
        std::string target;
        const char* method;
    } cases[] = {
        {address.ip() + "/x", "/doc", "GET"},
        {address.ip() + "@evil", "/doc", "GET"},
        {"", "/doc", "GET"},
        {address.ip(), "doc", "GET"},
        {address.ip(), "//192.0.2.1/doc", "GET"},
        {address.ip(), "/a b", "GET"},
        {address.ip(), "/a\r\nX: y", "GET"},
        {address.ip(), "/doc", "PUT"},
    };
    for (const Case& k : cases) {
        FetchRequest r = get(k.target);
        r.host = k.host;
        r.method = k.method;
        HttpReply reply;
        EXPECT_EQ(DeviceFetch(r, reply).outcome, FetchOutcome::badRequest) << k.host << " " << k.target;
    }
    FetchRequest r = get("/doc");
    r.bounds.totalMs = 0;
    HttpReply reply;
    EXPECT_EQ(DeviceFetch(r, reply).outcome, FetchOutcome::badRequest);
    EXPECT_TRUE(device->records().http().empty());
}
