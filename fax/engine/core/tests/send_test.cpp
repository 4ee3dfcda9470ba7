// The device-sending layer against the simulated fax unit: busy retries, page widths and the pages
// the device decodes, refusals before any page goes out, the account check, the TX report, the
// account trace and the debug page files.
#include "CFaxCore.h"
#include "EngineGlobal.h"
#include "EngineSupport.h"
#include "FaxDeviceSend.h"
#include "FaxPage.h"
#include "Image.h"
#include "fax_device.h"

#include "fax/SFaxReports.h"

#include "plat/path.h"
#include "plat/registry.h"
#include "plat/trace.h"
#include "qvrtest/fakeclock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace VeltorFramework::FaxSDK;
using faxtest::FaxDevice;
using faxtest::GreyBlock;
namespace fs = std::filesystem;

namespace {

// Sends the image to the device with the numbers, the n-th of job 0x10000 + 7n.
HRESULT Send(const FaxDevice& device, const fs::path& image, std::vector<std::string> numbers,
             bool fine = true, bool* cancel = nullptr, const char* user = "", const char* password = "",
             bool group = false)
{
    std::vector<DWORD> jobs;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        jobs.push_back(static_cast<DWORD>(0x10000 + 7 * i));
    return CFaxCore::PrepareAndSend(device.ip().c_str(), L"public", user, password, group, 0, numbers,
                                    plat::toWide(image).c_str(), fine, jobs, cancel);
}

// The page as the engine sends it, 1 bit a pixel with 1 black, rows of (width + 7) / 8 bytes.
std::string ExpectedBits(const fs::path& image, std::uint32_t frame, std::uint32_t width, bool fine)
{
    auto file = Image::FromFile(image);
    std::unique_ptr<Bitmap> page;
    if (!file || FAILED(file->LoadFrame(frame, page)))
        return {};
    auto mono = ConvertToHalftone(*ScaleToFaxPage(*page, fine, width));
    std::string out;
    for (std::uint32_t y = 0; y < mono->Height(); ++y)
        for (std::uint32_t i = 0; i < (mono->Width() + 7) / 8; ++i)
            out += static_cast<char>(~mono->Pixels()[y * mono->Stride() + i]);
    return out;
}

void SetSwitch(const wchar_t* name, DWORD value)
{
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_LOCAL_MACHINE, std::wstring(kFaxCoreKey)), ERROR_SUCCESS);
    ASSERT_EQ(key.setDword(name, value), ERROR_SUCCESS);
}

} // namespace

// Every protocol status the engine tells apart, and some it does not.
TEST(FaxSendLayer, StatusesAsResults)
{
    const std::pair<FaxSdkStatus, HRESULT> table[] = {
        {SUCCESS, S_OK},
        {DEVICE_BUSY, E_FE_BUSY},
        {DEVICE_MEMORY_FULL, E_FE_LOW_MEMORY},
        {DEVICE_JOB_FULL, E_FE_LOW_MEMORY},
        {JOB_ACCOUNT_DENIED, E_FE_JOB_ACCOUNT_DENIED},
        {LOGIN_FAIL, E_FE_MFP_AUTH_FAILED},
        {USER_ID_OR_PASSWORD_IS_EMPTY, E_FE_MFP_AUTH_FAILED},
        {NOT_OPENED, E_FE_DEVICE_IO_ERROR},
        {DEVICE_TIMEOUT, E_FE_DEVICE_IO_ERROR},
        {DEVICE_IO_ERROR, E_FE_DEVICE_IO_ERROR},
        {NO_PERMISSION, E_FE_MFP_NO_PERMISSION},
        {EXCEEDED_ACCOUNT_QUOTA, E_FE_MFP_EXCEEDED_QUOTA},
        {CANCEL, E_FE_ABORTED},
        {FAX_BLOCK, E_FE_FAX_DEVICE_BLOCKED},
        {SECURITY_ERROR, E_FAIL},
        {AUTHENTICATION_ERROR, E_FAIL},
        {ERROR, E_FAIL},
        {DEVICE_ACCESS_ERROR, E_FAIL},
        {INVALID_PARAMETERS, E_FAIL},
        {static_cast<FaxSdkStatus>(99), E_FAIL},
    };
    for (const auto& [status, hr] : table)
        EXPECT_EQ(FaxStatusToHResult(status), hr) << int(status);
}

// A device busy at every attempt gets three, 5 s and 10 s apart; other failures are not retried: a
// reply cut short in the first attempt, a fax port that takes no connection.
TEST(FaxSendLayer, BusyDeviceGetsThreeAttempts)
{
    qvrtest::ScopedFakeClock clock;
    const fs::path image = faxtest::WriteFaxImage("busy.tif", {GreyBlock(300, 400)});
    FaxDevice busy([](devsim::Description& d) { d.fax.status = {0x01, 0x02, 0x02, 0x02}; });
    EXPECT_EQ(Send(busy, image, {"0123"}), E_FE_BUSY);
    const devsim::FaxRecords r = busy.records();
    EXPECT_EQ(FaxDevice::StatusQueries(r), 4u) << "the pre-check and three attempts";
    EXPECT_TRUE(r.headers.empty());
    auto waits = [&] {
        std::vector<std::uint64_t> out;
        for (std::uint64_t ms : clock->sleeps())
            if (ms >= 5000)
                out.push_back(ms);
        return out;
    };
    EXPECT_EQ(waits(), (std::vector<std::uint64_t>{5000, 10000}));

    FaxDevice cut(
        [](devsim::Description& d) { d.fax.replies[3u << 16 | 2] = {devsim::FaxReply::Kind::Cut}; });
    EXPECT_EQ(Send(cut, image, {"0123"}), E_FAIL);
    EXPECT_EQ(FaxDevice::StatusQueries(cut.records()), 2u);
    FaxDevice closed([](devsim::Description& d) { d.fax.fax3 = false; }); // its device ID still names FAX3
    EXPECT_EQ(Send(closed, image, {"0123"}), E_FE_DEVICE_IO_ERROR);
    EXPECT_TRUE(closed.records().queries.empty());
    EXPECT_EQ(waits().size(), 2u);
}

// With A3 the lines are as wide as the widest page needs (2432 for 2374, 2048 for 2000); without it
// 1728. The device decodes exactly the engine's 1-bit pages, each of its own height (the image header
// gives the first page's), with the numbers and the low 16 bits of their jobs in the image header.
TEST(FaxSendLayer, PageWidthsAndTheDecodedPages)
{
    qvrtest::ScopedFakeClock clock;
    struct Case {
        std::uint8_t caps;
        std::vector<std::uint32_t> widths, heights;
        std::uint32_t sent;
        bool fine;
    } cases[] = {
        {0x04, {1678, 2374}, {240, 240}, 2432, true},
        {0x04, {2000}, {240}, 2048, false},
        {0x00, {2374}, {240}, 1728, true},
        {0x00, {1728, 1728, 1728}, {240, 400, 96}, 1728, true},
        {0x00, {1728, 1728}, {300, 120}, 1728, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        std::vector<GreyBlock> blocks;
        for (std::size_t k = 0; k < c.widths.size(); ++k)
            blocks.emplace_back(c.widths[k], c.heights[k], c.widths[k] + static_cast<unsigned>(k));
        const fs::path image = faxtest::WriteFaxImageAsIs("widths.tif", blocks);
        FaxDevice device([&](devsim::Description& d) { d.fax.caps = c.caps; });
        ASSERT_EQ(Send(device, image, {"0123", "4567"}, c.fine), S_OK);
        const devsim::FaxRecords r = device.settle([&](const auto& r) { return r.jobEnds == 1; });
        ASSERT_EQ(r.headers.size(), 1u);
        EXPECT_EQ(r.headers[0].width, c.sent);
        EXPECT_EQ(r.headers[0].quality, c.fine ? 2 : 1) << "the protocol's codes of normal and high";
        EXPECT_EQ(r.headers[0].pageCount, c.widths.size());
        const std::uint32_t w0 = c.widths[0], h0 = c.heights[0];
        const std::uint32_t rows = w0 <= c.sent ? h0 : h0 * c.sent / w0;
        EXPECT_EQ(r.headers[0].height, c.fine ? rows : rows / 2) << "the first page's";
        const std::vector<std::pair<std::uint16_t, std::string>> addressees = {{0, "0123"}, {7, "4567"}};
        EXPECT_EQ(r.headers[0].addressees, addressees);
        ASSERT_EQ(r.pages.size(), c.widths.size());
        for (std::uint32_t k = 0; k < c.widths.size(); ++k) {
            EXPECT_TRUE(r.pages[k].decoded) << k;
            const std::string expected = ExpectedBits(image, k, c.sent, c.fine);
            EXPECT_EQ(r.pages[k].rows, expected.size() / ((c.sent + 7) / 8)) << k;
            EXPECT_TRUE(expected == r.pages[k].bitmap) << k;
        }
    }
}

// Nothing goes out for sixteen numbers; an image of 120 pages, a device with too little memory, a
// page that cannot be read and a cancel while the pages are prepared end before the image header.
TEST(FaxSendLayer, RefusalsBeforeAnyPage)
{
    qvrtest::ScopedFakeClock clock;
    const fs::path image = faxtest::WriteFaxImage("one.tif", {GreyBlock(1728, 120)});
    FaxDevice device([](devsim::Description& d) { d.fax.memory = 200; });
    EXPECT_EQ(Send(device, image, std::vector<std::string>(16, "0123")), E_INVALIDARG);
    EXPECT_TRUE(device.records().queries.empty());
    EXPECT_EQ(Send(device, image, {}), E_INVALIDARG);

    EXPECT_EQ(Send(device, image, {"0123"}), E_FE_LOW_MEMORY);
    EXPECT_EQ(Send(device, plat::tempDir() / "none.tif", {"0123"}), E_FE_DEVICE_IO_ERROR);
    const fs::path many = faxtest::WriteFaxImage("many.tif", std::vector<GreyBlock>(120, GreyBlock(200, 8)));
    EXPECT_EQ(Send(device, many, {"0123"}), E_FAIL);
    bool cancel = true;
    EXPECT_EQ(Send(device, image, {"0123"}, true, &cancel), E_FE_ABORTED);
    EXPECT_TRUE(device.records().headers.empty());
    EXPECT_TRUE(device.records().pages.empty());
}

// TraceIDPW names the number, the user and the group flag and never the password; SaveTempFiles
// leaves each page's grey and 1-bit PNG and its code beside the image, which go with its removal.
TEST(FaxSendLayer, AccountTraceAndDebugPages)
{
    qvrtest::ScopedFakeClock clock;
    SetSwitch(L"TraceIDPW", 1);
    SetSwitch(L"SaveTempFiles", 1);
    const fs::path image =
        faxtest::WriteFaxImage("000000042", {GreyBlock(1728, 100), GreyBlock(1728, 100, 2)});
    std::ofstream(plat::tempDir() / "000000042.bw.x.g4") << "kept";
    FaxDevice device([](devsim::Description& d) {
        d.fax.caps = 0x01;
        d.fax.accounts = {{0, 10, 0}};
    });
    plat::TraceCapture trace;
    ASSERT_EQ(Send(device, image, {"0123"}, false, nullptr, "ann", "s3cr3t-pw", true), S_OK);
    EXPECT_TRUE(trace.contains("Number=0123 UserID=ann Group=TRUE"));
    EXPECT_FALSE(trace.contains("s3cr3t"));
    const devsim::FaxRecords r = device.settle([](const auto& r) { return r.jobEnds == 1; });
    ASSERT_EQ(r.accounts.size(), 1u);
    EXPECT_EQ(r.accounts[0].password, "s3cr3t-pw");
    for (std::uint32_t k : {0u, 1u}) {
        EXPECT_TRUE(fs::exists(DebugPageFile(image, DebugPage::Grey, k))) << k;
        EXPECT_TRUE(fs::exists(DebugPageFile(image, DebugPage::Mono, k))) << k;
        std::ifstream code(DebugPageFile(image, DebugPage::Code, k), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(code)), {});
        ASSERT_EQ(r.pages.size(), 2u);
        EXPECT_TRUE(bytes == r.pages[k].data) << "the code as sent, page " << k;
    }
    EXPECT_EQ(DebugPageFile(image, DebugPage::Grey, 0).filename(), "000000042.gr.0.png");
    EXPECT_EQ(DebugPageFile(image, DebugPage::Code, 1).filename(), "000000042.bw.1.g4");
    RemoveDebugPageFiles(image);
    for (std::uint32_t k : {0u, 1u})
        for (DebugPage kind : {DebugPage::Grey, DebugPage::Mono, DebugPage::Code})
            EXPECT_FALSE(fs::exists(DebugPageFile(image, kind, k)));
    EXPECT_TRUE(fs::exists(image));
    EXPECT_TRUE(fs::exists(plat::tempDir() / "000000042.bw.x.g4"));
}

// A device without accounts takes the empty account: S_FE_MFP_AUTH_DISABLED. With accounts a
// refused one is E_FE_MFP_AUTH_FAILED and a taken one S_OK; an empty user id sends no account at
// all. Each probe is one blank T.6 page for "00000", cancelled.
TEST(FaxSendLayer, AccountCheck)
{
    qvrtest::ScopedFakeClock clock;
    FaxDevice open;
    EXPECT_EQ(CFaxCore::CheckDeviceAccount(open.ip().c_str(), L"public", "ann", "pw", false),
              S_FE_MFP_AUTH_DISABLED);
    devsim::FaxRecords r = open.settle([](const auto& r) { return r.cancels == 1; });
    ASSERT_EQ(r.headers.size(), 1u);
    EXPECT_EQ(r.headers[0].addressees, (std::vector<std::pair<std::uint16_t, std::string>>{{1, "00000"}}));
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_TRUE(r.pages[0].decoded);
    EXPECT_EQ(r.pages[0].rows, 1u);
    EXPECT_EQ(r.jobEnds, 0);

    FaxDevice accounts([](devsim::Description& d) {
        d.fax.caps = 0x01;
        d.fax.accounts = {{1, 10, 0}, {0, 10, 0}};
    });
    EXPECT_EQ(CFaxCore::CheckDeviceAccount(accounts.ip().c_str(), L"public", "ann", "wrong", false),
              E_FE_MFP_AUTH_FAILED);
    EXPECT_EQ(CFaxCore::CheckDeviceAccount(accounts.ip().c_str(), L"public", "ann", "right", true), S_OK);
    r = accounts.settle([](const auto& r) { return r.cancels == 1; });
    ASSERT_EQ(r.accounts.size(), 2u);
    EXPECT_EQ(r.accounts[0].password, "wrong");
    EXPECT_EQ(r.accounts[1].userId, "ann");
    EXPECT_EQ(CFaxCore::CheckDeviceAccount(accounts.ip().c_str(), L"public", "", "unused", false),
              E_FE_MFP_AUTH_FAILED);
    EXPECT_EQ(accounts.records().accounts.size(), 2u) << "no account query for an empty user id";
}

// The TX report through a session of its own, the connection's host in the request.
TEST(FaxSendLayer, TxReport)
{
    qvrtest::ScopedFakeClock clock;
    FaxDevice device([](devsim::Description& d) {
        d.fax.txItems = {devsim::faxTxReportItem(12, 3, 14, 9, 30, 1, 5, 1, 2, 3, 0, 0, "0123"),
                         devsim::faxTxReportItem(13, 3, 14, 9, 40, 0, 50, 1, 0, 1, 0x01, 0, "4567")};
    });
    std::vector<SFaxTxReportEntry> report;
    ASSERT_EQ(
        CFaxCore::QueryDeviceTxReport(device.ip().c_str(), L"public", "ann", "pw", false, report, nullptr),
        S_OK);
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[0].jobId, 12);
    EXPECT_EQ(report[0].pagesSent, 2);
    EXPECT_EQ(report[1].jobId, 13);
    const devsim::FaxRecords r = device.records();
    ASSERT_EQ(r.txReportHosts.size(), 1u);
    EXPECT_EQ(r.txReportHosts[0].substr(0, 4), std::string("\x7F\x00\x00\x01", 4));
    qvrtest::LoopbackAddress silent;
    EXPECT_EQ(CFaxCore::QueryDeviceTxReport(silent.ip().c_str(), L"public", "", "", false, report, nullptr),
              E_FE_DEVICE_IO_ERROR);
}
