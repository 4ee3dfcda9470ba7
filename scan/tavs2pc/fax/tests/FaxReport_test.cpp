#include "FaxReport.h"

#include "CFaxRelayModule.h"
#include "FaxRelayPackage.h"
#include "RecordingPackage.h"

#include <faxcommon/FaxPipeMessage.h>
#include <faxcommon/PipeClient.h>

#include <plat/com.h>
#include <plat/system.h>
#include <plat/text.h>

#include "qvrtest/fakeclock.h"
#include "qvrtest/pipepeer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using s2pcfax::SystemTime;

std::uint32_t u32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

std::uint16_t u16(const std::string& b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

// A zero-terminated UTF-16 field; fails the test when the field is not zero-filled after it.
std::wstring text(const std::string& b, std::size_t at, std::size_t bytes)
{
    std::size_t end = at;
    while (end < at + bytes && (b[end] != 0 || b[end + 1] != 0))
        end += 2;
    EXPECT_LT(end, at + bytes) << "no terminator";
    EXPECT_EQ(b.substr(end, at + bytes - end), std::string(at + bytes - end, '\0'));
    return plat::fromUtf16LeBytes(b.substr(at, end - at));
}

// The fax server's reply message: header and an 8204-byte payload with the result word.
std::string serverReply(std::uint32_t result, std::uint16_t payloadLength = 8204, std::uint32_t status = 0)
{
    std::string m(16384, '\0');
    for (int i = 0; i < 4; ++i)
        m[16 + i] = static_cast<char>((status >> (8 * i)) & 0xFF);
    m[0] = '\xDA';
    m[1] = '\xDA';
    m[2] = 20;
    m[6] = static_cast<char>(payloadLength & 0xFF);
    m[7] = static_cast<char>(payloadLength >> 8);
    for (int i = 0; i < 4; ++i)
        m[20 + 8 + i] = static_cast<char>((result >> (8 * i)) & 0xFF);
    return m;
}

// A machine runtime folder of the test's own, and local time nine hours ahead of UTC.
class FaxReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "faxreport_XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
        ::setenv("QVR_MACHINE_RUNTIME_DIR", dir_.c_str(), 1);
        ::setenv("TZ", "JST-9", 1);
        ::tzset();
    }
    void TearDown() override
    {
        ::unsetenv("QVR_MACHINE_RUNTIME_DIR");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A received PDF of three pages reported to a fax server on its pipe: the PDF's path.
    fs::path reportToFaxServer()
    {
        faxrelay::CFaxRelayModule relay;
        EXPECT_EQ(relay.pipeServer().Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName)), S_OK);
        const fs::path image = dir_ / "2013Y-04M-05D 06h_07m_08s.pdf";
        std::ofstream(image) << "PDF";
        const s2pcfax::FaxReportJob job{"0312-345-6789", "2013Y-04M-05D", "06h_07m_08s", 3};
        EXPECT_EQ(s2pcfax::SendFaxInfoToFaxRelay(plat::fromUtf8(image.string()), job, "CALDER"), 0u);
        return image;
    }
    fs::path dir_;
};

TEST_F(FaxReport, OneMessageAtThePeerCarriesTheJob)
{
    struct Case {
        s2pcfax::FaxReportJob job;
        std::wstring sender;
    } cases[] = {
        {{"0312-345-6789", "2013Y-04M-05D", "06h_07m_08s", 3}, L"0312-345-6789"},
        {{"XX-XX-XXX-XXXX", "2013Y-04M-05D", "06h_07m_08s", 0}, L"XX-XX-XXX-XXXX"},
        {{std::string(150, '7'), "2013Y-04M-05D", "06h_07m_08s", 1}, std::wstring(99, L'7')},
    };
    const std::wstring path = L"/home/user/Fax/0312-345-6789/2013Y-04M-05D 06h_07m_08s.pdf";
    for (const Case& c : cases) {
        qvrtest::PipePeer peer(dir_ / "CALDER Fax Server",
                               [](const std::string&) { return std::optional<std::string>(serverReply(0x2A)); });
        ASSERT_TRUE(peer.listening());
        EXPECT_EQ(s2pcfax::SendFaxInfoToFaxRelay(path, c.job, "CALDER"), 0x2Au);
        const std::string m = peer.request();
        ASSERT_EQ(m.size(), 16384u);
        EXPECT_EQ(u16(m, 0), 0xDADA);
        EXPECT_EQ(u16(m, 2), 20);
        EXPECT_EQ(u16(m, 4), static_cast<std::uint16_t>(faxpipe::FaxPipeSequenceCounter().load()));
        EXPECT_EQ(u16(m, 6), 8204);
        EXPECT_EQ(u32(m, 8), 0u);
        EXPECT_EQ(u32(m, 12), 1u);
        EXPECT_EQ(u32(m, 16), 0u);
        const std::string p = m.substr(20, 8204);
        EXPECT_EQ(u32(p, 0), 18u);
        EXPECT_EQ(u32(p, 4), 0u);
        EXPECT_EQ(u32(p, 8), 0u);
        EXPECT_EQ(u32(p, 12), 1300u);
        EXPECT_EQ(text(p, 16, 520), path);
        EXPECT_EQ(text(p, 536, 200), c.sender);
        const std::uint16_t stamp[] = {2013, 4, 0, 5, 6, 7, 8, 0};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(u16(p, 736 + 2 * i), stamp[i]) << i;
        EXPECT_EQ(text(p, 752, 34), plat::fromUtf8(plat::computerName()).substr(0, 16));
        EXPECT_EQ(text(p, 786, 522), plat::fromUtf8(plat::userName()));
        EXPECT_EQ(u32(p, 1308), c.job.pageCount);
        EXPECT_EQ(p.substr(1312), std::string(8204 - 1312, '\0'));
        EXPECT_EQ(m.substr(20 + 8204), std::string(16384 - 20 - 8204, '\0'));
    }
}

TEST_F(FaxReport, EmptyOrUnreadableTextsTakeTheLocalTimeNow)
{
    // The wall clock at 2023-11-14 22:30:00.123 UTC, a Wednesday 07:30:00 in local time.
    qvrtest::ScopedFakeClock clock(1'000'123);
    ASSERT_EQ(clock->wallMs(), 1'700'001'000'123);
    const SystemTime now{2023, 11, 3, 15, 7, 30, 0, 123};
    struct Case {
        const char* date;
        const char* time;
        SystemTime stamp;
    } cases[] = {
        {"2013Y-04M-05D", "06h_07m_08s", {2013, 4, 0, 5, 6, 7, 8, 0}},
        {"", "06h_07m_08s", {2023, 11, 3, 15, 6, 7, 8, 123}},
        {"2013Y-04M-05D", "", now},
        {"", "", now},
        {"20130405", "06h_07m_08s", {2023, 11, 3, 15, 6, 7, 8, 123}},
        {"2013Y-04M-05D", "060708", now},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(s2pcfax::ReportStamp(c.date, c.time) == c.stamp) << c.date << " / " << c.time;
}

TEST_F(FaxReport, PipeNamesFollowTheManufacturer)
{
    EXPECT_EQ(s2pcfax::FaxServerPipeName("CALDER"), L"\\\\.\\pipe\\CALDER Fax Server");
    EXPECT_EQ(s2pcfax::FaxServerPipeName(""), L"\\\\.\\pipe\\CALDER Fax Server"); // a network device's job
    EXPECT_EQ(s2pcfax::FaxServerPipeName("EXAMPLE"), L"\\\\.\\pipe\\EXAMPLE Fax Server");
}

TEST_F(FaxReport, FailedExchangesGiveOneAndTheJobGoesOn)
{
    qvrtest::ScopedFakeClock clock; // the missing pipe's wait before its second try
    const s2pcfax::FaxReportJob job{"1", "2013Y-04M-05D", "06h_07m_08s", 1};
    // No server.
    EXPECT_EQ(s2pcfax::SendFaxInfoToFaxRelay(L"/f.pdf", job, ""), 1u);
    // A reply longer than the request block, and one of a failing status.
    for (const std::string& answer : {serverReply(0, 8205), serverReply(0, 8204, 0x80070005u)}) {
        qvrtest::PipePeer peer(dir_ / "CALDER Fax Server",
                               [answer](const std::string&) { return std::optional<std::string>(answer); });
        EXPECT_EQ(s2pcfax::SendFaxInfoToFaxRelay(L"/f.pdf", job, ""), 1u);
    }
}

// The fax server stores what the report says: a fax of this user with the image, and a job with
// the sender, the time and the pages.
TEST_F(FaxReport, TheFaxServerStoresTheReportedFax)
{
    faxrelaytest::Registration registration;
    faxrelaytest::resetScript(dir_ / "FaxData");
    reportToFaxServer();
    faxrelaytest::PackageScript& stored = faxrelaytest::script();
    std::lock_guard<std::mutex> l(stored.lock);
    ASSERT_EQ(stored.faxes.size(), 1u);
    ASSERT_EQ(stored.jobs.size(), 1u);
    const FaxRecord& fax = stored.faxes.begin()->second;
    EXPECT_EQ(faxrelay::RecordText(fax.szUser, 260), plat::fromUtf8(plat::userName()));
    EXPECT_EQ(faxrelay::RecordText(fax.szComputer, 260), plat::fromUtf8(plat::computerName()).substr(0, 16));
    std::ifstream in(plat::toUtf8(faxrelay::RecordText(fax.ImageFile, 256)));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "PDF");
    const JobRecord& received = stored.jobs.begin()->second;
    EXPECT_EQ(received.RefFaxID, stored.faxes.begin()->first);
    EXPECT_EQ(received.TotalPages, 3);
    EXPECT_EQ(faxrelay::RecordText(received.szRecipient, 512), L"0312-345-6789");
    EXPECT_EQ(received.TimeReserved.year, 2013);
    EXPECT_EQ(received.TimeReserved.month, 4);
    EXPECT_EQ(received.TimeReserved.day, 5);
    EXPECT_EQ(received.TimeReserved.hour, 6);
    EXPECT_EQ(received.TimeReserved.second, 8);
}

// The same report stored by the engine library's own fax package: a received fax of this user
// with a copy of the image, and its job in the received state with the sender, time and pages.
TEST_F(FaxReport, TheEnginesFaxPackageStoresTheReportedFax)
{
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_FaxPackage, QVR_FAXCORE, false), S_OK);
    const fs::path image = reportToFaxServer();

    faxrelay::ComScope com;
    faxrelay::RequestPackage package;
    ASSERT_EQ(package.open(false), S_OK);
    ULONG faxId = 0, jobId = 0;
    ASSERT_EQ(package->GetFirstFaxID(&faxId), S_OK);
    ASSERT_EQ(package->LockJobStorage(0, 5000), S_OK);
    EXPECT_EQ(package->GetFirstJobID(&jobId), S_OK);
    package->UnlockJobStorage(0);
    FaxRecord fax{};
    JobRecord received{};
    ASSERT_EQ(faxrelay::ReadFaxRecord(package.get(), faxId, fax), S_OK);
    ASSERT_EQ(faxrelay::ReadJobRecord(package.get(), jobId, received), S_OK);
    EXPECT_TRUE(fax.head.Flags & FAX_RECEIVED);
    EXPECT_EQ(faxrelay::RecordText(fax.szUser, 260), plat::fromUtf8(plat::userName()));
    const fs::path copy = plat::toUtf8(faxrelay::RecordText(fax.ImageFile, 256));
    EXPECT_NE(copy, image);
    EXPECT_EQ(copy.extension(), ".pdf");
    std::ifstream in(copy);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "PDF");
    EXPECT_EQ(received.RefFaxID, faxId);
    EXPECT_EQ(received.JobState, JS_RECEIVED);
    EXPECT_EQ(received.TotalPages, 3);
    EXPECT_EQ(faxrelay::RecordText(received.szRecipient, 512), L"0312-345-6789");
    EXPECT_EQ(received.TimeReserved.year, 2013);
    EXPECT_EQ(received.TimeReserved.hour, 6);
}

} // namespace
