// The job-accounting login over port 9100 of the simulated device.
#include "deviceio/NWJobAccComm.h"

#include "devsim/device.h"
#include "devsim/frames.h"
#include "plat/trace.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// A simulated device with the given job-accounting answers on an address of its own.
struct JobAccDevice {
    explicit JobAccDevice(const std::string& answers)
        : dev(devsim::parseDescription(R"(<device model="M"><jobaccounting>)" + answers + R"(
                <entry quota="0xFFFFFFFF" used="3"/>
                <entry quota="100" used="40"/>
                <entry quota="0x12345678" used="0x9ABCDEF0"/>
                <group1>1 2 3 4 5 6</group1>
                <group2>7 8 9 10 11 255</group2>
              </jobaccounting></device>)",
                                       "."),
              devsim::Options::at(addr.ip()))
    {
        dev.start();
        record.ipaddress = std::wstring(addr.ip().begin(), addr.ip().end());
    }
    qvrtest::LoopbackAddress addr;
    devsim::Device dev;
    DeviceData record;
};

// The request the device must see for a user id and a password.
std::string expectedRequest(const std::string& user, const std::string& password)
{
    std::string r = devsim::fromHex("1B 91 00 00 00 00 00 04 00 00 00 01 00 00 00 B1");
    std::string u = user, p = password;
    u.resize(32, '\0');
    p.resize(128, '\0');
    return r + u + p + std::string(17, '\0');
}

} // namespace

TEST(JobAccLogin, AcceptedLoginSendsTheExactRequestAndReadsTheQuotaTable)
{
    for (const char* result : {"0xF1", "0xF6"}) {
        qvrtest::ScopedFakeClock clock;
        JobAccDevice d(std::string("<answer result=\"") + result + "\"/>");
        plat::TraceCapture trace;
        NWJobAccComm ja;
        int refusal = -1;
        ASSERT_EQ(ja.LogInJobAccounting(d.record, "ab", "pw", &refusal), 1) << result;
        EXPECT_EQ(refusal, -1);

        const std::string sent = d.dev.records().tcpBytes(9100);
        ASSERT_EQ(sent.size(), 193u);
        EXPECT_EQ(sent, expectedRequest("ab", "pw"));
        EXPECT_EQ(clock->sleeps(), (std::vector<std::uint64_t>{1000, 500}));

        const auto& q = ja.quotaEntries();
        ASSERT_EQ(q.size(), 8u);
        EXPECT_EQ(q.at(0), std::make_pair(0xFFFFFFFFu, 3u)); // unlimited
        EXPECT_EQ(q.at(1), std::make_pair(100u, 40u));
        EXPECT_EQ(q.at(2), std::make_pair(0x12345678u, 0x9ABCDEF0u));
        EXPECT_EQ(q.at(7), std::make_pair(0xFFFFFFFFu, 0u));
        EXPECT_EQ(ja.firstGroup(), (NWJobAccComm::Group{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(ja.secondGroup(), (NWJobAccComm::Group{7, 8, 9, 10, 11, 255}));
        EXPECT_FALSE(trace.contains("pw")) << "the password must not be traced";
    }
}

TEST(JobAccLogin, FailuresGiveZeroAndARefusalCodeOnlyForARefusal)
{
    struct Case {
        const char* name;
        std::string answers;
        std::optional<int> refusal; // the code written, if any
        int requests;               // login requests the device saw
    } cases[] = {
        {"refused", R"(<answer result="0xF7"/>)", 0xF7, 1},
        {"not a login answer", R"(<answer body="00 F1 00 00"/>)", std::nullopt, 1},
        {"silent: three attempts", R"(<answer silent="true"/>)", std::nullopt, 3},
        {"header only at the third attempt",
         R"(<answer silent="true"/><answer silent="true"/><answer result="0xF6"/>)", std::nullopt, 3},
        {"announced length wraps", R"(<answer result="0xF1" length="0xFFFFFFFF"/>)", std::nullopt, 1},
        {"body shorter than the table", R"(<answer result="0xF1" length="40"/>)", std::nullopt, 1},
        {"empty body", R"(<answer body=""/>)", std::nullopt, 1},
    };
    for (const auto& c : cases) {
        qvrtest::ScopedFakeClock clock;
        JobAccDevice d(c.answers);
        NWJobAccComm ja;
        int refusal = -1;
        const int expected = std::string(c.name) == "header only at the third attempt" ? 1 : 0;
        EXPECT_EQ(ja.LogInJobAccounting(d.record, "user", "secret", &refusal), expected) << c.name;
        EXPECT_EQ(refusal, c.refusal.value_or(-1)) << c.name;
        std::string all;
        for (int i = 0; i < c.requests; ++i)
            all += expectedRequest("user", "secret");
        EXPECT_EQ(d.dev.records().tcpBytes(9100), all) << c.name;
        if (!expected) {
            EXPECT_EQ(ja.quotaEntries().at(0), std::make_pair(0u, 0u)) << c.name;
        }
    }
}

TEST(JobAccLogin, FieldWidthsBoundTheUserIdAndPassword)
{
    qvrtest::ScopedFakeClock clock;
    JobAccDevice d(R"(<answer result="0xF1"/>)");
    const std::string user32(32, 'u'), password128(128, 'p');
    NWJobAccComm ja;
    int refusal = -1;
    EXPECT_EQ(ja.LogInJobAccounting(d.record, (user32 + "x").c_str(), "pw", &refusal), 0);
    EXPECT_EQ(ja.LogInJobAccounting(d.record, "u", (password128 + "x").c_str(), &refusal), 0);
    EXPECT_EQ(ja.LogInJobAccounting(d.record, nullptr, "pw", &refusal), 0);
    EXPECT_EQ(d.dev.records().tcpBytes(9100), ""); // nothing sent for what does not fit

    // a full-width user id fills its field without a terminating zero
    ASSERT_EQ(ja.LogInJobAccounting(d.record, user32.c_str(), password128.c_str(), &refusal), 1);
    const std::string sent = d.dev.records().tcpBytes(9100);
    ASSERT_EQ(sent.size(), 193u);
    EXPECT_EQ(sent.substr(16, 32), user32);
    EXPECT_EQ(sent.substr(48, 128), password128);
    EXPECT_EQ(sent.substr(176), std::string(17, '\0'));
}

TEST(JobAccLogin, NoConnectionGivesZero)
{
    qvrtest::LoopbackAddress addr;
    DeviceData record;
    record.ipaddress = std::wstring(addr.ip().begin(), addr.ip().end());
    NWJobAccComm ja;
    int refusal = -1;
    EXPECT_EQ(ja.LogInJobAccounting(record, "ab", "cd", &refusal), 0);
    EXPECT_EQ(refusal, -1);
}
