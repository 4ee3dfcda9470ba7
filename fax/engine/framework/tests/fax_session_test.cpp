// The fax session against the simulated device's fax unit: capability queries, the account check,
// the image header, pages, cancel and job end, and device faults.
#include "core/SLogger.h"
#include "device/SDevice.h"
#include "device/STCPDeviceInfo.h"
#include "fax/FaxNumber.h"
#include "fax/SFaxSession.h"

#include "cral/cral.h"
#include "scripted_port.h"
#include "snmp_support.h"

#include "devsim/device.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

using namespace VeltorFramework;
using namespace VeltorFramework::FaxSDK;
using Common::SDevice;
using Common::SDeviceRes;

namespace {

// A callback that answers from a list, then true.
class Answers final : public Common::ISCallback {
public:
    std::vector<bool> answers;
    std::vector<Common::SFaxProgress> seen;
    bool onProgress(const Common::SFaxProgress& p) override
    {
        seen.push_back(p);
        if (answers.empty())
            return true;
        bool a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

// A device with a fax unit on a loopback address of its own, the session over a TCP device to it,
// the query pauses run by a fake clock.
class FaxSessionTest : public ::testing::Test {
protected:
    void start(std::uint8_t caps, const std::function<void(devsim::FaxScript&)>& script = {})
    {
        devsim::Description d;
        d.model = "QVR F100";
        d.fax.present = true;
        d.fax.caps = caps;
        if (script)
            script(d.fax);
        sim_ = std::make_unique<devsim::Device>(d, devsim::Options::at(ip_.ip()));
        sim_->start();
        info_ = Common::Net::STCPDeviceInfo(std::wstring(ip_.ip().begin(), ip_.ip().end()).c_str(), 9100);
        info_.setOpenTimeout(3000);
        info_.setReadCommandTimeout(readTimeout_);
        ASSERT_EQ(device_.open(info_), SDeviceRes::SUCCESS);
        createFaxSession(session_, &device_, &callback_);
        ASSERT_TRUE(session_);
    }
    devsim::FaxRecords records() { return sim_->fax()->records(); }
    // The records once the device took what was sent without a reply (at most 5 s).
    devsim::FaxRecords settle(const std::function<bool(const devsim::FaxRecords&)>& done)
    {
        for (int i = 0; i < 1000; ++i) {
            devsim::FaxRecords r = records();
            if (done(r))
                return r;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return records();
    }
    static SFaxJobInfo job(std::uint16_t pages)
    {
        SFaxJobInfo j;
        j.pageCount = pages;
        j.pageHeight = 4;
        j.hostBlock[0] = 127;
        j.addressees.push_back({7, SWString(L"0123456789")});
        return j;
    }

    qvrtest::ScopedFakeClock clock_;
    qvrtest::LoopbackAddress ip_;
    std::uint32_t readTimeout_ = 5000;
    std::unique_ptr<devsim::Device> sim_;
    Common::Net::STCPDeviceInfo info_;
    SDevice device_;
    Answers callback_;
    SFaxSessionPtr session_;
};

std::string bytes(std::size_t n, unsigned seed)
{
    std::mt19937 r(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(r());
    return s;
}

const std::uint8_t* bytesOf(const std::string& s)
{
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

} // namespace

TEST(FaxProtocol, NamesAndMappings)
{
    EXPECT_EQ(std::wstring(faxSdkStatusName(FAX_BLOCK)), L"FAX_BLOCK");
    EXPECT_EQ(faxSdkStatusName(23), nullptr);
    EXPECT_EQ(std::wstring(faxReportResultName(PERMISSION_FAIL)), L"PERMISSION_FAIL");
    EXPECT_EQ(faxReportResultName(8), nullptr);
    EXPECT_EQ(toFaxReportResult(255), DEVICE_ERROR);
    EXPECT_EQ(toFaxReportResult(39), PERMISSION_FAIL);
    EXPECT_EQ(toFaxReportResult(10), LINE_BUSY);
    EXPECT_EQ(deviceResultToFaxStatus(SDeviceRes::TIMEOUT), DEVICE_TIMEOUT);
    EXPECT_EQ(deviceResultToFaxStatus(SDeviceRes::MISUSE), WRONG_USAGE_FAX_SDK);
    EXPECT_EQ(deviceResultToFaxStatus(SDeviceRes::UNKNOWN), ERROR);
    SFaxSessionPtr empty;
    SFaxCapabilities caps;
    EXPECT_EQ(empty.queryCapabilities(caps), ERROR);
    EXPECT_EQ(empty.checkConnection(SFaxJobInfo()), ERROR);
    EXPECT_EQ(empty.sendDocument(1, nullptr), ERROR);
    EXPECT_EQ(empty.endJob(), ERROR);
}

TEST(FaxProtocol, PackedNumbers)
{
    struct Case {
        std::wstring number;
        bool ok;
        std::vector<std::uint8_t> packed; // the leading bytes
    } cases[] = {
        {L"0123456789*# -+", true, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFF}},
        {L"12", true, {0x12, 0xFF}},
        {L"", true, {0xFF, 0xFF}},
        {L"12(3", false, {}},
        {std::wstring(46, L'9'), true, std::vector<std::uint8_t>(23, 0x99)},
    };
    for (const auto& c : cases) {
        std::uint8_t out[23];
        std::fill(std::begin(out), std::end(out), 0xFF);
        std::wstring n = c.number;
        EXPECT_EQ(packFaxNumber(n.c_str(), n.size(), out, 23), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::vector<std::uint8_t>(out, out + c.packed.size()), c.packed);
        }
    }
    std::wstring longer(47, L'1');
    std::uint8_t out[23];
    EXPECT_FALSE(packFaxNumber(longer.c_str(), longer.size(), out, 23));

    const std::uint8_t packed[] = {0x12, 0x3F, 0xFF};
    wchar_t text[8];
    EXPECT_TRUE(unpackFaxNumber(packed, 3, text, 7));
    EXPECT_EQ(std::wstring(text), L"123");
    EXPECT_FALSE(unpackFaxNumber(packed, 3, text, 6)) << "two characters a byte and the terminator";
    const std::uint8_t full[] = {0x12, 0x34};
    wchar_t four[5];
    ASSERT_TRUE(unpackFaxNumber(full, 2, four, 5));
    EXPECT_EQ(std::wstring(four), L"1234");
}

TEST_F(FaxSessionTest, CapabilitiesAndStatus)
{
    struct Case {
        std::uint8_t caps;
        std::uint32_t status;
        FaxSdkStatus want;
        bool account, a3, domain, timeout;
        std::uint32_t hostTimeout;
        std::vector<std::uint8_t> queries;
    } cases[] = {
        {0x3F, 0x01, SUCCESS, true, true, true, true, 60000, {1, 6, 2, 3}},
        {0xC0, 0x01, SUCCESS, false, false, false, false, 0, {1, 2, 3}},
        {0x00, 0x03, SUCCESS, false, false, false, false, 0, {1, 2, 3}},
        {0x00, 0x06, DEVICE_BUSY, false, false, false, false, 0, {1, 2, 3}},
        {0x00, 0x04, DEVICE_MEMORY_FULL, false, false, false, false, 0, {1, 2, 3}},
        {0x00, 0x20, FAX_BLOCK, false, false, false, false, 0, {1, 2, 3}},
        {0x00, 0x80000000u, ERROR, false, false, false, false, 0, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.caps) * 1000 + int(c.status));
        sim_.reset();
        device_.close();
        start(c.caps, [&](devsim::FaxScript& f) {
            f.status = {c.status};
            f.memory = 123456;
            f.jobIds = 9;
        });
        SFaxCapabilities caps;
        EXPECT_EQ(session_.queryCapabilities(caps), c.want);
        EXPECT_EQ(caps.supportAccount, c.account);
        EXPECT_EQ(caps.supportA3, c.a3);
        EXPECT_EQ(caps.supportDomainGroup, c.domain);
        EXPECT_EQ(caps.supportTimeoutValue, c.timeout);
        EXPECT_EQ(caps.hostTimeoutValue, c.hostTimeout);
        EXPECT_EQ(caps.deviceMemorySize, 123456u);
        EXPECT_EQ(records().queries, c.queries);
        if (c.want == SUCCESS) {
            EXPECT_EQ(caps.availableJobIds, 9);
            EXPECT_EQ(session_.checkConnection(job(1)), SUCCESS);
            EXPECT_EQ(records().queries, c.queries) << "checkConnection sends nothing more";
            EXPECT_EQ(session_.checkConnection(job(1)), ALREADY_OPENED);
            EXPECT_EQ(session_.endJob(), SUCCESS);
            EXPECT_EQ(session_.endJob(), NOT_OPENED);
        }
        session_.reset();
    }
}

TEST_F(FaxSessionTest, ThePauseIsRaisedToTwoSeconds)
{
    plat::TraceCapture trace;
    auto module = qvrtest::currentHome().root() / "FaxCore.so";
    std::ofstream(qvrtest::currentHome().root() / "FaxCore.ini") << "[Modules]\nVF_FAX_SDK=1\n";
    Logger::setModulePathForTesting(module);
    start(0x00);
    EXPECT_TRUE(trace.contains("WARNING! device timeout (0) is too small and will be increased, new value is 2000"));
    std::uint32_t between = 0;
    device_.getBetweenWriteAndReadTimeout(between);
    EXPECT_EQ(between, 2000u);
    EXPECT_EQ(session_.checkConnection(job(1)), SUCCESS);
    EXPECT_EQ(clock_->sleeps(), (std::vector<std::uint64_t>{2000}));

    trace.clear();
    device_.setBetweenWriteAndReadTimeout(3000);
    SFaxSessionPtr second;
    createFaxSession(second, &device_, nullptr);
    EXPECT_FALSE(trace.contains("WARNING!"));
    device_.getBetweenWriteAndReadTimeout(between);
    EXPECT_EQ(between, 3000u);
    Logger::setModulePathForTesting({});
}

// A reply of the fax unit of `size` bytes: 1B FA 02, the sub-command, and the body at `at`.
std::string unitReply(std::uint8_t sub, std::size_t size, const std::string& body, std::size_t at = 8)
{
    std::string r(size, '\0');
    r[0] = '\x1B';
    r[1] = '\xFA';
    r[2] = '\x02';
    r[3] = static_cast<char>(sub);
    r.replace(at, body.size(), body);
    return r;
}

// A device that announces a host time-out of 65535 s and then takes no data: each transfer waits
// at most the minute of a whole transfer, and the send ends failed; an honest minute is kept.
TEST(FaxSessionHostTimeout, TheDevicesValueIsBoundedByAMinute)
{
    struct Case {
        std::string seconds;
        std::uint32_t kept;
        bool warned;
    } cases[] = {{"\xFF\xFF", 60000, true},
                 {std::string("\x00\x3C", 2), 60000, false},
                 {std::string("\x00\x0A", 2), 10000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        qvrtest::ScopedFakeClock clock;
        fwtest::FrameworkLog log({"VF_FAX_SDK"});
        fwtest::ScriptedInfo info;
        info.input = unitReply(0x01, 8, "\x20", 4) + unitReply(0x06, 255, c.seconds) +
                     unitReply(0x02, 12, std::string("\x00\x10\x00\x00", 4)) +
                     unitReply(0x03, 14, std::string("\x00\x00\x00\x01\x00\x05", 6));
        // The four queries' writes and reads go through; the image header is never taken.
        info.script.assign(8, fwtest::Step{});
        info.script.insert(info.script.end(), 3, fwtest::Step{Common::TIMEOUT});
        SDevice device;
        ASSERT_EQ(device.open(info), SDeviceRes::SUCCESS);
        SFaxSessionPtr session;
        createFaxSession(session, &device, nullptr);
        SFaxCapabilities caps;
        ASSERT_EQ(session.queryCapabilities(caps), SUCCESS);
        EXPECT_EQ(caps.hostTimeoutValue, c.kept);
        EXPECT_EQ(
            log.contains("WARNING! device host timeout (65535000) is too large and will be decreased, new "
                         "value is 60000"),
            c.warned);
        SFaxJobInfo j;
        j.pageCount = 1;
        j.pageHeight = 4;
        j.addressees.push_back({7, SWString(L"0123456789")});
        ASSERT_EQ(session.checkConnection(j), SUCCESS);
        const std::string page(64, 'p');
        EXPECT_NE(session.sendDocument(static_cast<std::uint32_t>(page.size()),
                                       reinterpret_cast<const std::uint8_t*>(page.data())),
                  SUCCESS);
        const std::vector<std::string>& calls = info.log.calls;
        const std::string bound = " t" + std::to_string(c.kept);
        ASSERT_GE(calls.size(), 3u);
        EXPECT_TRUE(std::all_of(calls.end() - 3, calls.end(), [&](const std::string& call) {
            return call.starts_with("write ") && call.ends_with(bound);
        })) << calls.back();
        session.reset();
    }
}

TEST_F(FaxSessionTest, FaultyReplies)
{
    readTimeout_ = 150;
    start(0x00, [](devsim::FaxScript& f) {
        f.replies[1u << 16 | 1] = {devsim::FaxReply::Kind::WrongHeader};
        f.replies[1u << 16 | 2] = {devsim::FaxReply::Kind::Late, 2000};
        f.replies[1u << 16 | 3] = {devsim::FaxReply::Kind::Late, 50};
        f.replies[2u << 16 | 1] = {devsim::FaxReply::Kind::Cut};
    });
    SFaxCapabilities caps;
    EXPECT_EQ(session_.queryCapabilities(caps), ERROR) << "a reply of another class";
    EXPECT_EQ(session_.get()->state(), 0u);
    EXPECT_EQ(session_.queryCapabilities(caps), DEVICE_TIMEOUT) << "a reply later than the retries";
    device_.close();
    ASSERT_EQ(device_.open(info_), SDeviceRes::SUCCESS);
    EXPECT_EQ(session_.queryCapabilities(caps), ERROR) << "a reply cut short";
    EXPECT_EQ(session_.get()->lastError(), ERROR);
}

TEST_F(FaxSessionTest, PlainAccountBlocks)
{
    start(0x01);
    SFaxJobInfo j = job(1);
    j.userId.assign(L"alice");
    j.password.assign(L"s3cret");
    ASSERT_EQ(session_.checkConnection(j), SUCCESS);
    plat::TraceCapture trace;
    auto module = qvrtest::currentHome().root() / "FaxCore.so";
    std::ofstream(qvrtest::currentHome().root() / "FaxCore.ini") << "[Modules]\nVF_CMN_NET=1\n";
    Logger::setModulePathForTesting(module);
    std::string page = bytes(100, 1);
    EXPECT_EQ(session_.sendDocument(100, bytesOf(page)), SUCCESS);
    Logger::setModulePathForTesting({});
    auto r = records();
    ASSERT_EQ(r.accounts.size(), 1u);
    EXPECT_FALSE(r.accounts[0].longForm);
    EXPECT_EQ(r.accounts[0].userId, "alice");
    EXPECT_EQ(r.accounts[0].password, "s3cret");
    EXPECT_EQ(r.accounts[0].userIdLength, 5u);
    EXPECT_EQ(r.queries, (std::vector<std::uint8_t>{1, 2, 3, 5}));
    EXPECT_TRUE(trace.contains("STCPDevicePort::write buffer: 256 bytes: 1b fa 01 05 00 00 00 f8 ** **"));
    EXPECT_FALSE(trace.contains("61 6c 69 63 65")) << "the user id never reaches a trace";
    EXPECT_FALSE(trace.contains("73 33 63 72 65 74"));
    EXPECT_EQ(session_.endJob(), SUCCESS);
}

TEST_F(FaxSessionTest, AccountLimitsAndAnswers)
{
    struct Case {
        std::uint8_t caps;
        std::size_t user, password;
        std::uint32_t group;
        devsim::FaxAccountAnswer answer;
        FaxSdkStatus want;
        bool traffic;
    } cases[] = {
        {0x01, 32, 32, 0, {}, SUCCESS, true},
        {0x01, 33, 4, 0, {}, INVALID_PARAMETERS, false},
        {0x01, 4, 33, 0, {}, INVALID_PARAMETERS, false},
        {0x11, 129, 32, 1, {}, SUCCESS, true},
        {0x11, 130, 4, 0, {}, INVALID_PARAMETERS, false},
        {0x11, 4, 33, 0, {}, INVALID_PARAMETERS, false},
        {0x11, 4, 0, 0, {}, SUCCESS, true},
        {0x01, 4, 0, 0, {}, USER_ID_OR_PASSWORD_IS_EMPTY, false},
        {0x01, 0, 4, 0, {}, USER_ID_OR_PASSWORD_IS_EMPTY, false},
        {0x01, 4, 4, 0, {0, 0, 0}, EXCEEDED_ACCOUNT_QUOTA, true},
        {0x01, 4, 4, 0, {0, 10, 1}, NO_PERMISSION, true},
        {0x01, 4, 4, 0, {0, 10, 7}, ERROR, true},
        {0x01, 4, 4, 0, {3, 10, 0}, LOGIN_FAIL, true},
        {0x01, 4, 4, 0, {0xFFFF, 10, 0}, LOGIN_FAIL, true},
        {0x01, 4, 4, 0, {5, 10, 0}, EXCEEDED_ACCOUNT_QUOTA, true},
        {0x01, 4, 4, 0, {6, 10, 0}, ERROR, true},
        {0x11, 4, 4, 0, {0, 0, 1}, SUCCESS, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.caps) + "/" + std::to_string(c.user) + "/" + std::to_string(c.password) + "/" +
                     std::to_string(c.answer.result));
        sim_.reset();
        device_.close();
        start(c.caps, [&](devsim::FaxScript& f) { f.accounts = {c.answer}; });
        SFaxJobInfo j = job(1);
        j.userId.assign(std::wstring(c.user, L'u').c_str());
        j.password.assign(std::wstring(c.password, L'p').c_str());
        j.groupFlag = c.group;
        ASSERT_EQ(session_.checkConnection(j), SUCCESS);
        std::string page = bytes(10, 2);
        EXPECT_EQ(session_.sendDocument(10, bytesOf(page)), c.want);
        auto r = c.want == SUCCESS ? settle([](const devsim::FaxRecords& x) { return !x.headers.empty(); }) : records();
        EXPECT_EQ(r.accounts.size(), c.traffic ? 1u : 0u);
        EXPECT_EQ(r.headers.size(), c.want == SUCCESS ? 1u : 0u);
        if (c.traffic && !r.accounts.empty()) {
            EXPECT_EQ(r.accounts[0].userId, std::string(c.user, 'u'));
            EXPECT_EQ(r.accounts[0].password, std::string(c.password, 'p'));
            EXPECT_EQ(r.accounts[0].longForm, (c.caps & 0x10) != 0);
            if (c.caps & 0x10) {
                EXPECT_EQ(r.accounts[0].kind, c.group == 1 ? 2 : 1);
            }
        }
        EXPECT_EQ(session_.get()->state(), c.want == SUCCESS ? 7u : 0u);
        session_.reset();
    }
}

TEST_F(FaxSessionTest, NoKeyOrAccountTrafficForA3Only)
{
    start(0x04);
    ASSERT_EQ(session_.checkConnection(job(1)), SUCCESS);
    std::string page = bytes(50, 3);
    EXPECT_EQ(session_.sendDocument(50, bytesOf(page)), SUCCESS);
    EXPECT_EQ(records().queries, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(session_.get()->state(), 7u);
}

TEST_F(FaxSessionTest, ImageHeaderAndAddressees)
{
    start(0x00);
    SFaxJobInfo j = job(2);
    j.quality = 1;
    j.totalDataSize = 999;
    j.pageWidth = 2048;
    j.addressees.clear();
    for (std::uint16_t i = 0; i < 15; ++i)
        j.addressees.push_back({static_cast<std::uint16_t>(100 + i), SWString((L"+49 30-" + std::to_wstring(i)).c_str())});
    ASSERT_EQ(session_.checkConnection(j), SUCCESS);
    std::string page = bytes(10, 4);
    ASSERT_EQ(session_.sendDocument(10, bytesOf(page)), SUCCESS);
    auto r = settle([](const devsim::FaxRecords& x) { return !x.pages.empty() && x.pages[0].complete; });
    ASSERT_EQ(r.headers.size(), 1u);
    const auto& h = r.headers[0];
    EXPECT_EQ(h.length, 421u);
    EXPECT_EQ(h.quality, 2);
    EXPECT_EQ(h.optionA, 1);
    EXPECT_EQ(h.optionB, 1);
    EXPECT_EQ(h.width, 2048);
    EXPECT_EQ(h.pageCount, 2);
    EXPECT_EQ(h.totalSize, 999u);
    EXPECT_EQ(h.height, 4);
    EXPECT_EQ(static_cast<std::uint8_t>(h.hostBlock[0]), 127);
    ASSERT_EQ(h.addressees.size(), 15u);
    EXPECT_EQ(h.addressees[14], std::make_pair(std::uint16_t(114), std::string("+49 30-14")));
    std::string raw = sim_->records().tcpBytes(9100);
    EXPECT_NE(raw.find(std::string("\x1B\xFA\x20\x00\x00\x00\x01\xA5", 8)), std::string::npos) << "429 bytes in all";
    EXPECT_EQ(session_.endJob(), SUCCESS);
    EXPECT_EQ(settle([](const devsim::FaxRecords& x) { return x.jobEnds == 1; }).jobEnds, 1);

    j.addressees.push_back({200, SWString(L"5")});
    ASSERT_EQ(session_.checkConnection(j), SUCCESS);
    EXPECT_EQ(session_.sendDocument(10, bytesOf(page)), INVALID_PARAMETERS) << "a 16th addressee";
    j.addressees = {{1, SWString(L"12(3")}};
    EXPECT_EQ(session_.endJob(), SUCCESS);
    ASSERT_EQ(session_.checkConnection(j), SUCCESS);
    EXPECT_EQ(session_.sendDocument(10, bytesOf(page)), INVALID_PARAMETERS) << "a character outside the alphabet";
    EXPECT_EQ(records().headers.size(), 1u) << "no header went out";
    EXPECT_EQ(records().pages.size(), 1u);
    EXPECT_EQ(session_.endJob(), SUCCESS);
    EXPECT_EQ(records().jobEnds, 1) << "no job end without an image header";
}

TEST_F(FaxSessionTest, PlainPagesArriveWhole)
{
    start(0x00);
    std::vector<std::size_t> sizes = {1023, 1024, 2046, 5000, 1};
    std::mt19937 r(7);
    for (int i = 0; i < 4; ++i)
        sizes.push_back(1 + r() % 200000);
    sizes.push_back(200000);
    std::vector<std::string> pages;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        pages.push_back(bytes(sizes[i], static_cast<unsigned>(i)));
    // An all-white page of four 1728-pixel lines in T.6: V(0) for each line, then EOFB.
    pages.push_back(std::string("\xF0\x01\x00\x10", 4));
    SFaxJobInfo j = job(static_cast<std::uint16_t>(pages.size()));
    ASSERT_EQ(session_.checkConnection(j), SUCCESS);
    for (const auto& p : pages)
        ASSERT_EQ(session_.sendDocument(static_cast<std::uint32_t>(p.size()), bytesOf(p)), SUCCESS);
    EXPECT_EQ(session_.sendDocument(1, bytesOf(pages[0])), ALL_PAGES_ALREADY_SENDED);
    ASSERT_EQ(session_.endJob(), SUCCESS);
    auto rec = settle([](const devsim::FaxRecords& x) { return x.jobEnds == 1; });
    ASSERT_EQ(rec.pages.size(), pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(rec.pages[i].number, i + 1);
        EXPECT_EQ(rec.pages[i].announced, pages[i].size());
        EXPECT_TRUE(rec.pages[i].data == pages[i]) << "page " << i + 1;
    }
    const auto& white = rec.pages.back();
    ASSERT_TRUE(white.decoded);
    EXPECT_EQ(white.rows, 4u);
    EXPECT_EQ(white.bitmap, std::string(4 * 216, '\0'));
    EXPECT_EQ(rec.jobEnds, 1);
    ASSERT_EQ(callback_.seen.size(), pages.size());
    EXPECT_EQ(callback_.seen[0].kind, 3u);
    EXPECT_EQ(callback_.seen[0].current, 2u);
    EXPECT_EQ(callback_.seen.back().total, pages.size());
    EXPECT_TRUE(rec.faults.empty());
}

TEST_F(FaxSessionTest, PageLimitsCancelAndReset)
{
    start(0x00, [](devsim::FaxScript& f) { f.resetAt = std::make_pair(std::uint16_t(3), std::uint32_t(1000)); });
    std::string page = bytes(3000, 9);
    SFaxJobInfo j = job(2);
    ASSERT_EQ(session_.checkConnection(j), SUCCESS);
    EXPECT_EQ(session_.sendDocument(0, bytesOf(page)), INVALID_PARAMETERS) << "an empty page";
    EXPECT_EQ(session_.get()->state(), 7u);
    ASSERT_EQ(session_.sendDocument(10, bytesOf(page)), SUCCESS);
    callback_.answers = {false};
    EXPECT_EQ(session_.sendDocument(10, bytesOf(page)), CANCEL);
    EXPECT_EQ(session_.get()->state(), 8u);
    EXPECT_EQ(session_.endJob(), SUCCESS);
    auto r = settle([](const devsim::FaxRecords& x) { return x.cancels == 1; });
    EXPECT_EQ(r.cancels, 1);
    EXPECT_EQ(r.jobEnds, 0) << "no job end after a cancel";
    EXPECT_NE(sim_->records().tcpBytes(9100).find(std::string("\x1B\xFA\x22\x01\x00\x00\x00\x00", 8)), std::string::npos);

    j = job(101);
    ASSERT_EQ(session_.checkConnection(j), SUCCESS);
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(session_.sendDocument(i == 3 ? 3000 : 1, bytesOf(page)), SUCCESS) << i;
    // The device reset the connection 1000 bytes into page 3: what follows finds it lost.
    settle([](const devsim::FaxRecords& x) { return x.pages.size() >= 5 && x.pages.back().data.size() >= 1000; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    FaxSdkStatus s = SUCCESS;
    for (int i = 0; i < 3 && s == SUCCESS; ++i)
        s = session_.sendDocument(1, bytesOf(page));
    EXPECT_EQ(s, DEVICE_IO_ERROR);
    std::uint32_t n = 0;
    EXPECT_EQ(device_.read(nullptr, 0, n, false), SDeviceRes::IO_ERROR) << "the device object gave the port up";
    EXPECT_EQ(session_.get()->state(), 7u);
}

TEST_F(FaxSessionTest, PageOneHundredAndOne)
{
    start(0x00);
    std::string page = "x";
    ASSERT_EQ(session_.checkConnection(job(101)), SUCCESS);
    for (int i = 1; i <= 100; ++i)
        ASSERT_EQ(session_.sendDocument(1, bytesOf(page)), SUCCESS) << i;
    EXPECT_EQ(session_.sendDocument(1, bytesOf(page)), INVALID_PARAMETERS);
    EXPECT_EQ(settle([](const devsim::FaxRecords& x) { return x.pages.size() >= 100 && x.pages.back().complete; }).pages.size(), 100u);
}

TEST_F(FaxSessionTest, EncryptedAccountFields)
{
    struct Case {
        std::uint8_t caps;
        std::size_t user, password;
        FaxSdkStatus want;
    } cases[] = {
        {0x19, 20, 8, SUCCESS},  // the long block, both fields encrypted
        {0x19, 129, 32, SUCCESS},
        {0x19, 6, 0, SUCCESS},   // an empty password stays empty
        {0x09, 31, 31, SUCCESS}, // the short block: 31 bytes encrypt to 32, the field's size
        {0x09, 32, 4, INVALID_PARAMETERS},
        {0x09, 4, 32, INVALID_PARAMETERS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.caps) + "/" + std::to_string(c.user) + "/" + std::to_string(c.password));
        sim_.reset();
        device_.close();
        start(c.caps, [](devsim::FaxScript& f) { f.iv.assign(reinterpret_cast<const char*>(CRAL_FIXED_IV), 32); });
        SFaxJobInfo j = job(1);
        std::wstring user, password;
        for (std::size_t i = 0; i < c.user; ++i)
            user.push_back(static_cast<wchar_t>(L'a' + i % 26));
        for (std::size_t i = 0; i < c.password; ++i)
            password.push_back(static_cast<wchar_t>(L'A' + i % 26));
        j.userId.assign(user.c_str());
        j.password.assign(password.c_str());
        ASSERT_EQ(session_.checkConnection(j), SUCCESS);
        std::string page = bytes(10, 8);
        EXPECT_EQ(session_.sendDocument(10, bytesOf(page)), c.want);
        auto r = records();
        EXPECT_EQ(r.queries.size() > 3 ? r.queries[3] : 0, 4) << "the key exchange";
        if (c.want != SUCCESS) {
            EXPECT_TRUE(r.accounts.empty()) << "refused before the account traffic";
        } else {
            ASSERT_EQ(r.accounts.size(), 1u);
            EXPECT_TRUE(r.accounts[0].decrypted);
            EXPECT_EQ(r.accounts[0].userId, std::string(user.begin(), user.end()));
            EXPECT_EQ(r.accounts[0].password, std::string(password.begin(), password.end()));
            EXPECT_EQ(r.accounts[0].userIdLength, (c.user / 16 + 1) * 16);
            EXPECT_EQ(r.accounts[0].passwordLength, c.password ? (c.password / 16 + 1) * 16 : 0u);
            EXPECT_TRUE(r.faults.empty());
        }
        session_.reset();
    }
}

TEST_F(FaxSessionTest, RefusedAndOffCurveDeviceKeys)
{
    start(0x02, [](devsim::FaxScript& f) {
        f.keyResults = {1, 0};
        f.offCurveKey = true;
    });
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_EQ(session_.checkConnection(job(1)), SUCCESS);
        std::string page = bytes(10, 9);
        EXPECT_EQ(session_.sendDocument(10, bytesOf(page)), SECURITY_ERROR);
        EXPECT_EQ(session_.get()->state(), 0u);
        EXPECT_EQ(session_.endJob(), SUCCESS);
    }
    auto r = records();
    EXPECT_TRUE(r.headers.empty()) << "no image header";
    EXPECT_EQ(std::count(r.queries.begin(), r.queries.end(), 4), 2);
}

TEST_F(FaxSessionTest, EncryptedPagesArriveWhole)
{
    start(0x02, [](devsim::FaxScript& f) { f.iv.assign(reinterpret_cast<const char*>(CRAL_FIXED_IV), 32); });
    std::vector<std::size_t> sizes = {1023, 1024, 2046, 15, 16, 1};
    std::mt19937 r(11);
    for (int i = 0; i < 3; ++i)
        sizes.push_back(1 + r() % 200000);
    sizes.push_back(200000);
    std::vector<std::string> pages;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        pages.push_back(bytes(sizes[i], static_cast<unsigned>(100 + i)));
    for (int job_ = 0; job_ < 2; ++job_) {
        ASSERT_EQ(session_.checkConnection(job(static_cast<std::uint16_t>(pages.size()))), SUCCESS);
        for (const auto& p : pages)
            ASSERT_EQ(session_.sendDocument(static_cast<std::uint32_t>(p.size()), bytesOf(p)), SUCCESS);
        ASSERT_EQ(session_.endJob(), SUCCESS);
    }
    auto rec = settle([](const devsim::FaxRecords& x) { return x.jobEnds == 2; });
    ASSERT_EQ(rec.pages.size(), 2 * pages.size());
    auto whole = [](std::size_t s) {
        return s / 1023 * 1040 + (s % 1023 ? (s % 1023 / 16 + 1) * 16 + 16 : 0);
    };
    EXPECT_EQ(whole(1023), 1040u);
    EXPECT_EQ(whole(1024), 1072u);
    EXPECT_EQ(whole(2046), 2080u);
    for (std::size_t i = 0; i < rec.pages.size(); ++i) {
        const std::string& sent = pages[i % pages.size()];
        EXPECT_TRUE(rec.pages[i].encrypted);
        EXPECT_EQ(rec.pages[i].announced, whole(sent.size()));
        EXPECT_TRUE(rec.pages[i].data == sent) << "page " << i + 1;
    }
    EXPECT_EQ(rec.pages[0].blockLengths, (std::vector<std::uint32_t>{1024}));
    EXPECT_EQ(rec.pages[1].blockLengths, (std::vector<std::uint32_t>{1024, 16}));
    EXPECT_EQ(rec.pages[2].blockLengths, (std::vector<std::uint32_t>{1024, 1024}));
    EXPECT_EQ(rec.pages[3].blockLengths, (std::vector<std::uint32_t>{16}));
    EXPECT_EQ(rec.pages[4].blockLengths, (std::vector<std::uint32_t>{32}));
    EXPECT_EQ(std::count(rec.queries.begin(), rec.queries.end(), 4), 2) << "a new key for every job";
    EXPECT_TRUE(rec.faults.empty());
}

TEST_F(FaxSessionTest, LargeWriteThroughTheDevice)
{
    start(0x00);
    std::string big = bytes(65537, 11);
    big[0] = 'P'; // no frame: the fax unit passes it on
    Common::SConstByteRange r{big.data(), 65537};
    std::uint32_t written = 0;
    EXPECT_EQ(device_.writeGather(&r, 1, written, true), SDeviceRes::SUCCESS);
    EXPECT_EQ(written, 65537u);
    for (int i = 0; i < 500 && sim_->records().tcpBytes(9100).size() < 65537; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(sim_->records().tcpBytes(9100) == big);
}

TEST(FaxDevice, Fax3ListensOn9402)
{
    qvrtest::LoopbackAddress ip;
    devsim::Description d = devsim::parseDescription(R"(<device model="F3"><fax caps="0x04" fax3="true" memory="77"/></device>)", ".");
    devsim::Device sim(d, devsim::Options::at(ip.ip()));
    sim.start();
    EXPECT_EQ(sim.faxPort(), 9402);
    qvrtest::ScopedFakeClock clock;
    Common::Net::STCPDeviceInfo info(std::wstring(ip.ip().begin(), ip.ip().end()).c_str(), 9402);
    SDevice device;
    ASSERT_EQ(device.open(info), SDeviceRes::SUCCESS);
    SFaxSessionPtr s;
    createFaxSession(s, &device, nullptr);
    SFaxCapabilities caps;
    EXPECT_EQ(s.queryCapabilities(caps), SUCCESS);
    EXPECT_TRUE(caps.supportA3);
    EXPECT_EQ(caps.deviceMemorySize, 77u);
}

TEST_F(FaxSessionTest, AFailedStageStartsOverWithTheConnectionCheck)
{
    start(0x00, [](devsim::FaxScript& f) { f.status = {0x02, 0x01}; });
    ASSERT_EQ(session_.checkConnection(job(1)), SUCCESS);
    std::string page = bytes(10, 6);
    EXPECT_EQ(session_.sendDocument(10, bytesOf(page)), DEVICE_BUSY);
    EXPECT_EQ(session_.get()->state(), 0u);
    EXPECT_EQ(session_.sendDocument(10, bytesOf(page)), SUCCESS);
    EXPECT_EQ(records().queries, (std::vector<std::uint8_t>{1, 2, 3, 1, 2, 3}));
}

TEST_F(FaxSessionTest, TextTheCodePageCannotHoldIsRefusedBeforeTraffic)
{
    start(0x11);
    plat::setSystemCodePage("ISO-8859-1");
    SFaxJobInfo j = job(1);
    j.userId.assign(L"user");
    j.password.assign(L"\u20ac uro");
    ASSERT_EQ(session_.checkConnection(j), SUCCESS);
    std::string page = bytes(10, 7);
    EXPECT_EQ(session_.sendDocument(10, bytesOf(page)), USER_ID_OR_PASSWORD_IS_EMPTY);
    plat::setSystemCodePage("");
    EXPECT_TRUE(records().accounts.empty()) << "no password the user did not type goes out";
}
