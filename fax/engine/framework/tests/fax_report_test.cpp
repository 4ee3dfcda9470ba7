// The fax reports: the TX report through a session against the simulated fax unit, and the USB
// notify table through a USB description whose port asks the simulated device's vendor requests.
#include "device/ISDevicePort.h"
#include "device/SDevice.h"
#include "device/STCPDeviceInfo.h"
#include "device/SUSBDeviceInfo.h"
#include "fax/SFaxReports.h"
#include "fax/SFaxSession.h"
#include "snmp_support.h"

#include "devsim/device.h"
#include "devsim/frames.h"
#include "qvrtest/fakeclock.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/resource.h>

using namespace VeltorFramework;
using namespace VeltorFramework::FaxSDK;
using Common::SDeviceRes;

namespace {

// A callback that answers false from the n-th call on (0: never).
class Progress final : public Common::ISCallback {
public:
    bool onProgress(const Common::SFaxProgress& p) override
    {
        seen.push_back(p);
        return falseFrom == 0 || seen.size() < falseFrom;
    }
    std::vector<Common::SFaxProgress> seen;
    std::size_t falseFrom = 0;
};

class TxReportTest : public ::testing::Test {
protected:
    // Starts a device whose fax unit answers the TX report with these items, and binds a session.
    void start(const std::function<void(devsim::FaxScript&)>& script)
    {
        devsim::Description d;
        d.model = "QVR F100";
        d.fax.present = true;
        script(d.fax);
        sim_ = std::make_unique<devsim::Device>(d, devsim::Options::at(ip_.ip()));
        sim_->start();
        info_ = Common::Net::STCPDeviceInfo(fwtest::wide(ip_.ip()).c_str(), 9100);
        ASSERT_EQ(device_.open(info_), SDeviceRes::SUCCESS);
        createFaxSession(session_, &device_, &progress_);
        SFaxJobInfo empty;
        empty.hostBlock[0] = 127;
        empty.hostBlock[3] = 9;
        std::vector<SFaxTxReportEntry> none;
        EXPECT_EQ(session_.getTxReport(none), NOT_OPENED) << "no job bound yet";
        ASSERT_EQ(session_.checkConnection(empty), SUCCESS);
    }

    qvrtest::ScopedFakeClock clock_;
    qvrtest::LoopbackAddress ip_;
    std::unique_ptr<devsim::Device> sim_;
    Common::Net::STCPDeviceInfo info_;
    Common::SDevice device_;
    Progress progress_;
    SFaxSessionPtr session_;
};

// The process's peak resident memory so far.
long peakKilobytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

std::string item(std::uint16_t job, std::uint8_t kind, std::uint8_t result, std::uint8_t form, const std::string& number)
{
    return devsim::faxTxReportItem(job, 3, 14, 9, 30, 1, 5, kind, 2, 3, result, form, number);
}

} // namespace

TEST_F(TxReportTest, ItemsDecodedWithTheirNumbers)
{
    std::string packed = item(8, 2, 0, 0, "");
    packed[0] = static_cast<char>(18); // 19 bytes: three of number
    packed += devsim::fromHex("12 34 5F");
    start([&](devsim::FaxScript& f) {
        f.txItems = {item(5, 1, 7, 1, "+44 20 7946"), packed, item(9, 9, 200, 2, ""),
                     item(10, 3, 0, 0, std::string(46, '7'))};
    });
    std::vector<SFaxTxReportEntry> entries;
    ASSERT_EQ(session_.getTxReport(entries), SUCCESS);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].jobId, 5);
    EXPECT_EQ(entries[0].startMonth, 3);
    EXPECT_EQ(entries[0].startMinute, 30);
    EXPECT_EQ(entries[0].durationSeconds, 5);
    EXPECT_EQ(entries[0].kind, 1u);
    EXPECT_EQ(entries[0].pagesSent, 2);
    EXPECT_EQ(entries[0].totalPages, 3);
    EXPECT_EQ(entries[0].result, LINE_ERROR) << "result code 7";
    EXPECT_EQ(std::wstring(entries[0].number.c_str()), L"+44 20 7946");
    EXPECT_EQ(std::wstring(entries[1].number.c_str()), L"12345");
    EXPECT_EQ(entries[2].kind, 0u) << "kind 9 counts as 0";
    EXPECT_EQ(entries[2].result, DEVICE_ERROR) << "result code 200";
    EXPECT_TRUE(entries[2].number.empty());
    EXPECT_EQ(std::wstring(entries[3].number.c_str()), std::wstring(46, L'7')) << "a 39-byte item";
    auto records = sim_->fax()->records();
    ASSERT_EQ(records.txReportHosts.size(), 1u);
    EXPECT_EQ(records.txReportHosts[0].substr(0, 4), std::string("\x7F\x00\x00\x09", 4));
    ASSERT_EQ(progress_.seen.size(), 4u);
    EXPECT_EQ(progress_.seen[1].kind, 2u);
    EXPECT_EQ(progress_.seen[1].current, 27u) << "the second item's offset";
    EXPECT_EQ(progress_.seen[1].total, 27u + 19 + 16 + 39);
    EXPECT_EQ(session_.endJob(), SUCCESS) << "the report leaves no job running";
}

TEST_F(TxReportTest, LengthsAndItemSizes)
{
    struct Case {
        const char* what;
        std::optional<std::uint32_t> length;
        std::vector<std::string> items;
        FaxSdkStatus status;
        std::size_t entries;
        const char* line;
        long peakKb = 64 * 1024; // the most the read may raise the peak memory
    };
    std::string tooLong = item(1, 1, 0, 1, std::string(24, '1'));
    std::string broken = item(1, 1, 0, 1, "");
    broken[0] = static_cast<char>(255);
    const std::string fullItem = item(1, 1, 0, 1, std::string(23, '1')); // 39 bytes
    const Case cases[] = {
        {"L 20", 20u, {}, SUCCESS, 0, nullptr},
        {"L 19", 19u, {}, ERROR, 0, "[FAX GET REPORT] ERROR: packet length (19) is invalid"},
        {"byte 39", std::nullopt, {item(1, 1, 0, 0, ""), tooLong}, ERROR, 0,
         "[FAX GET REPORT] ERROR: phone number size '24' > '23'"},
        {"byte 255", std::nullopt, {broken}, ERROR, 0, "[FAX GET REPORT] ERROR: item data size is 0"},
        {"past the end", 20u + 40, {item(1, 1, 0, 1, std::string(23, '1')), std::string(1, '\x20')}, ERROR, 0,
         "[FAX GET REPORT] ERROR: item data size is incorrect (data size = '33', report size = '40', offset = '39'"},
        // A length beyond what a report can hold (65536 items of 39 bytes) is refused before any
        // data is read; a whole report of that size is taken.
        {"4 GB announced", 0xFFFFFFFFu, {item(1, 1, 0, 1, "")}, ERROR, 0,
         "[FAX GET REPORT] ERROR: packet length (-1) is invalid"},
        {"2 GB announced, 3 MB sent", 0x80000000u, std::vector<std::string>(80000, fullItem), ERROR, 0,
         "[FAX GET REPORT] ERROR: packet length (-2147483648) is invalid"},
        {"one byte over a full report", 20u + 65536 * 39 + 1, std::vector<std::string>(65536, fullItem),
         ERROR, 0, "[FAX GET REPORT] ERROR: packet length (2555925) is invalid"},
        {"a full report", std::nullopt, std::vector<std::string>(65536, fullItem), SUCCESS, 65536, nullptr,
         256 * 1024},
        {"200 KB of items", std::nullopt, std::vector<std::string>(200000 / 16, item(1, 1, 0, 1, "")), SUCCESS,
         200000 / 16, nullptr},
    };
    for (const Case& c : cases) {
        fwtest::FrameworkLog log({"VF_FAX_SDK", "VF_CMN_DEVICE"});
        start([&](devsim::FaxScript& f) {
            f.txItems = c.items;
            f.txLength = c.length;
            f.txCloses = std::string(c.what).find("announced") != std::string::npos; // and nothing more comes
        });
        log.trace.clear();
        std::vector<SFaxTxReportEntry> entries;
        long peakBefore = peakKilobytes();
        EXPECT_EQ(session_.getTxReport(entries), c.status) << c.what;
        EXPECT_LT(peakKilobytes() - peakBefore, c.peakKb) << c.what << ": no memory ahead of the data";
        EXPECT_EQ(entries.size(), c.entries) << c.what;
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line)) << c.line;
        }
        if (std::string(c.what) == "L 20") {
            EXPECT_EQ(log.count("DEVICE READ: remaining size"), 1) << "no second read";
        }
        session_.reset();
        device_.close();
    }
}

TEST_F(TxReportTest, ACancelStopsTheWalk)
{
    start([&](devsim::FaxScript& f) { f.txItems = {item(1, 1, 0, 0, "1"), item(2, 1, 0, 0, "2")}; });
    progress_.falseFrom = 1;
    fwtest::FrameworkLog log({"VF_FAX_SDK"});
    std::vector<SFaxTxReportEntry> entries;
    EXPECT_EQ(session_.getTxReport(entries), CANCEL);
    EXPECT_TRUE(log.contains("[FAX GET REPORT] CANCEL by user"));
    EXPECT_EQ(progress_.seen.size(), 1u);
    auto records = sim_->fax()->records();
    EXPECT_EQ(records.cancels, 0) << "nothing is sent to the device";
    EXPECT_EQ(records.jobEnds, 0);
}

namespace {

// A USB port whose endpoint-zero requests the simulated device answers.
class VendorPort final : public Common::ISDevicePort {
public:
    VendorPort(const devsim::Description& d, std::vector<std::uint16_t>& asked) : d_(d), asked_(asked) {}
    bool release() override
    {
        delete this;
        return true;
    }
    Common::DevicePortResult open() override
    {
        open_ = true;
        return Common::SUCCESS;
    }
    bool isOpen() const override { return open_; }
    Common::DevicePortResult write(const void*, std::uint32_t, std::uint32_t&, std::uint32_t) override
    {
        return Common::NOT_SUPPORTED;
    }
    Common::DevicePortResult read(void*, std::uint32_t, std::uint32_t&, std::uint32_t) override
    {
        return Common::NOT_SUPPORTED;
    }
    bool discardInput() override { return true; }
    Common::DevicePortResult requestOnEndpointZero(std::uint8_t type, std::uint8_t request, std::uint16_t value,
                                                   std::uint16_t, void* data, std::uint16_t length,
                                                   std::uint32_t& transferred, std::uint32_t) override
    {
        std::string reply;
        if (type != 0xC1 || !devsim::vendorReply(d_, request, value, reply))
            return Common::IO_ERROR;
        asked_.push_back(value);
        transferred = static_cast<std::uint32_t>(std::min<std::size_t>(reply.size(), length));
        std::memcpy(data, reply.data(), transferred);
        return Common::SUCCESS;
    }
    bool close() override
    {
        open_ = false;
        return true;
    }
    bool getLocalIpAddress(std::uint8_t (&)[16]) override { return false; }
    bool getLocalIpAddress(std::uint8_t (&)[4]) override { return false; }
    bool getLocalIpAddress(SWString&) override { return false; }

private:
    const devsim::Description& d_;
    std::vector<std::uint16_t>& asked_;
    bool open_ = false;
};

class VendorUsbInfo final : public Common::USB::SUSBDeviceInfo {
public:
    explicit VendorUsbInfo(const devsim::Description& d) : d_(d) {}
    Common::ISDevicePort* createPort() const override { return new VendorPort(d_, asked); }
    void destroyPort(Common::ISDevicePort* port) const override { delete port; }
    mutable std::vector<std::uint16_t> asked;

private:
    const devsim::Description& d_;
};

} // namespace

TEST(FaxNotifyReport, OverUsbVendorRequests)
{
    struct Case {
        const char* what;
        std::string table;
        std::optional<std::string> sizeReply;
        FaxSdkStatus status;
        std::size_t requests;
        std::size_t entries;
    };
    std::string six = std::string(597, '\xFF') + devsim::fromHex("00 2A 8A");
    const Case cases[] = {
        {"600 bytes", six + std::string(3, '\xFF'), std::nullopt, SUCCESS, 4, 1},
        {"capped", std::string(30000, '\xFF'), std::nullopt, SUCCESS, 1 + 81, 0},
        {"two entries", devsim::fromHex("00 05 00 01 00 07"), std::nullopt, SUCCESS, 2, 2},
        {"bad size reply", "", devsim::fromHex("1F 00 00 00 00 03 00 00"), ERROR, 1, 0},
    };
    for (const Case& c : cases) {
        devsim::Description d;
        d.fax.present = true;
        d.fax.notifyTable = c.table;
        if (c.sizeReply)
            d.usb.vendor[0x1E0000] = *c.sizeReply;
        VendorUsbInfo usb(d);
        usb.setModelName(L"QVR F100");
        std::vector<SFaxNotifyEntry> entries;
        EXPECT_EQ(getUsbNotifyReport(usb, entries), c.status) << c.what;
        EXPECT_EQ(usb.asked.size(), c.requests) << c.what;
        ASSERT_EQ(entries.size(), c.entries) << c.what;
        if (std::string(c.what) == "600 bytes") {
            EXPECT_EQ(usb.asked, (std::vector<std::uint16_t>{0, 1, 2, 3}));
            EXPECT_EQ(entries[0].jobId, 42);
            EXPECT_FALSE(entries[0].completed);
            EXPECT_EQ(entries[0].result, LINE_BUSY);
            EXPECT_TRUE(entries[0].address.empty());
        }
        if (std::string(c.what) == "capped") {
            EXPECT_EQ(usb.asked.back(), 81);
        }
        if (std::string(c.what) == "two entries") {
            EXPECT_TRUE(entries[0].completed);
            EXPECT_EQ(entries[1].result, LINE_ERROR);
        }
    }
    Common::USB::SUSBDeviceInfo none;
    none.setModelName(L"QVR F100");
    std::vector<SFaxNotifyEntry> entries;
    fwtest::FrameworkLog log({"VF_FAX_SDK"});
    EXPECT_NE(getUsbNotifyReport(none, entries), SUCCESS) << "a description without a port";
    EXPECT_TRUE(log.contains("[FAX GET NOTIFY REPORT USB]: ERROR: can't open device (QVR F100)"));
}
