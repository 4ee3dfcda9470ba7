// The HTTP client against a simulated device, and the power-save test that picks its time-outs.
#include "alertcore/HTTPClient.h"

#include "DeviceTestSupport.h"
#include "devsim/device.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "pwrnap/control.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <OEMFramework/COEMManager.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>

using Alert::HTTPClient;

namespace {

namespace fs = std::filesystem;

using alerttest::readFile;
using alerttest::storeCommunity;

class AlertHttpClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string xml =
            "<device model=\"QVR T100\"><user id=\"u\" password=\"p\"/><http>"
            "<path name=\"/redirect\"><answer status=\"302\" location=\"/target\"/></path>"
            "<path name=\"/absolute\"><answer status=\"302\" location=\"http://" +
            address.ip() +
            "/target\"/></path>"
            "<path name=\"/elsewhere\"><answer status=\"302\" location=\"http://192.0.2.1/target\" "
            "body=\"moved away\"/></path>"
            "<path name=\"/target\"><answer status=\"200\" body=\"hello\"/></path>"
            "<path name=\"/noloc\"><answer status=\"302\" body=\"moved body\"/></path>"
            "<path name=\"/loop\"><answer status=\"302\" location=\"/loop\"/></path>"
            "<path name=\"/auth\" auth=\"basic\" body=\"secret\"/>"
            "<path name=\"/missing\"><answer status=\"404\" body=\"no such\"/></path>"
            "<path name=\"/trickle\" serve=\"drip\" drip-ms=\"200\" body=\"slow\"/>"
            // Four times the body ceiling, so a client without one ends too (with the whole body).
            "<path name=\"/endless\" serve=\"endless\" endless-bytes=\"" +
            std::to_string(4 * HTTPClient::kMaxBodyBytes) +
            "\" body=\"more\"/>"
            "</http></device>";
        device = std::make_unique<devsim::Device>(devsim::parseDescription(xml, "."),
                                                  devsim::Options::at(address.ip()));
        device->start();
    }
    // A connected client.
    std::unique_ptr<HTTPClient> connected()
    {
        auto c = std::make_unique<HTTPClient>();
        c->Initialize(plat::fromUtf8(address.ip()));
        EXPECT_TRUE(c->Connect());
        return c;
    }

    qvrtest::LoopbackAddress address;
    std::unique_ptr<devsim::Device> device;
};

} // namespace

TEST_F(AlertHttpClient, RedirectsOnTheDeviceAreFollowedIntoTheFile)
{
    for (const wchar_t* path : {L"/redirect", L"/absolute"}) {
        SCOPED_TRACE(plat::toUtf8(path));
        fs::path out = qvrtest::currentHome().tmp() / "out.bin";
        std::string result = "old";
        DWORD returned = 0;
        EXPECT_EQ(connected()->Get(path, result, returned, true, plat::fromUtf8(out.string()), 0), 1);
        EXPECT_EQ(result, "hello");
        EXPECT_EQ(returned, 5u);
        EXPECT_EQ(readFile(out), "hello");
    }
    auto requests = device->records().httpTo("/target");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("User-Agent"), "QVR");
}

TEST_F(AlertHttpClient, AnswersWithoutAFollowableLocationAreStored)
{
    struct Case {
        const wchar_t* path;
        const char* body;
    } cases[] = {{L"/noloc", "moved body"}, {L"/elsewhere", "moved away"}, {L"/missing", "no such"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string result;
        DWORD returned = 0;
        EXPECT_EQ(connected()->Get(c.path, result, returned, false, L"", 0), 1);
        EXPECT_EQ(result, c.body);
        EXPECT_EQ(returned, std::string(c.body).size());
    }
    EXPECT_TRUE(device->records().httpTo("/target").empty());
}

TEST_F(AlertHttpClient, AuthenticationAndEndlessRedirectsFail)
{
    fs::path out = qvrtest::currentHome().tmp() / "auth.bin";
    std::string result = "kept";
    DWORD returned = 7;
    EXPECT_EQ(connected()->Get(L"/auth", result, returned, true, plat::fromUtf8(out.string()), 0), 0);
    EXPECT_EQ(result, "kept");
    EXPECT_EQ(returned, 7u);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(device->records().httpTo("/auth").size(), 1u);

    EXPECT_EQ(connected()->Get(L"/loop", result, returned, false, L"", 0), 0);
    EXPECT_EQ(device->records().httpTo("/loop").size(),
              static_cast<std::size_t>(HTTPClient::kMaxRedirects + 1));
    EXPECT_EQ(result, "kept");
}

TEST_F(AlertHttpClient, UnconnectedClientTouchesNothing)
{
    HTTPClient never;
    std::string result = "kept";
    DWORD returned = 3;
    EXPECT_EQ(never.Get(L"/target", result, returned, false, L"", 0), 1);
    EXPECT_EQ(result, "kept");
    EXPECT_EQ(returned, 3u);

    // Nothing listens on port 80 of this address; a host that would change the URL is refused.
    qvrtest::LoopbackAddress silent;
    for (std::string host : {silent.ip(), address.ip() + "/x", address.ip() + "@evil"}) {
        HTTPClient c;
        c.Initialize(plat::fromUtf8(host));
        EXPECT_FALSE(c.Connect()) << host;
        EXPECT_EQ(c.Get(L"/target", result, returned, false, L"", 0), 1);
    }
    // A request path must be an absolute path of this device.
    EXPECT_EQ(connected()->Get(L"//192.0.2.1/x", result, returned, false, L"", 0), 0);
    EXPECT_EQ(result, "kept");
}

TEST_F(AlertHttpClient, TricklingAndEndlessDevicesEndWithinTheBounds)
{
    using Clock = std::chrono::steady_clock;
    struct Case {
        const wchar_t* path;
        long long withinMs;
    } cases[] = {
        {L"/endless", 15000},
        {L"/trickle", HTTPClient::kDeadlineFactor * HTTPClient::kTimeoutMs + 3000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(plat::toUtf8(k.path));
        auto client = connected();
        std::string result = "kept";
        DWORD returned = 7;
        const auto start = Clock::now();
        auto get = std::async(std::launch::async,
                              [&] { return client->Get(k.path, result, returned, false, L"", 0); });
        if (get.wait_for(std::chrono::milliseconds(k.withinMs)) != std::future_status::ready) {
            device.reset(); // the device goes, so the request ends
            get.wait();
            FAIL() << "the request outlived its bounds";
        }
        EXPECT_EQ(get.get(), 0);
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(),
                  k.withinMs);
        EXPECT_TRUE(result == "kept") << result.size() << " bytes stored";
        EXPECT_EQ(returned, 7u);
    }
}

TEST_F(AlertHttpClient, SleepingDeviceGetsTheLongerTimeOut)
{
    pwrnaptest::PowerSaveState state;
    EXPECT_EQ(connected()->SetHttpTimeOuts(), HTTPClient::kTimeoutMs);
    // The community stored for the user reaches the power-save library; "public" when none is stored.
    state.sleepNetwork(address.ip(), "secret");
    EXPECT_EQ(connected()->SetHttpTimeOuts(), HTTPClient::kTimeoutMs);
    storeCommunity(L"secret");
    EXPECT_EQ(connected()->SetHttpTimeOuts(), HTTPClient::kSleepingTimeoutMs);
    HTTPClient c;
    c.Initialize(plat::fromUtf8(address.ip()));
    EXPECT_EQ(c.SetHttpTimeOuts(), HTTPClient::kSleepingTimeoutMs);
}
