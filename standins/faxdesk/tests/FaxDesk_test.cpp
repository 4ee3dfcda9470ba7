// The fax library stand-in as the fax-to-PC processor loads it: the job record for the asked
// device, the pages and their list stored on its own thread, and the message to the window.
#include "FaxPageFile.h"
#include "JobFile.h"
#include "faxdesk.h"
#include "plat/path.h"

#include <common/IniFile.h>
#include <plat/library.h>
#include <plat/msgwindow.h>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct FaxDesk : ::testing::Test {
    fs::path dir;
    plat::SharedLibrary lib;
    GetJobInfomation_t getJob = nullptr;
    StartFax_ThreadMode_t start = nullptr;
    SetMsgHandle_t setWindow = nullptr;

    void SetUp() override
    {
        dir = fs::path(::testing::TempDir()) /
              ("faxdesk_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "work");
        ::setenv("QVR_FAXDESK_JOB", (dir / "job.txt").c_str(), 1);
        ::setenv("QVR_FAXDESK_LOG", (dir / "calls.txt").c_str(), 1);
        ASSERT_TRUE(lib.load(FAXDESK_LIBRARY)) << lib.error();
        getJob = lib.function<GetJobInfomation_t>("GetJobInfomation");
        start = lib.function<StartFax_ThreadMode_t>("StartFax_ThreadMode");
        setWindow = lib.function<SetMsgHandle_t>("SetMsgHandle");
        ASSERT_TRUE(getJob && start && setWindow && lib.symbol("LogReport"));
    }
    void TearDown() override
    {
        lib.unload();
        fs::remove_all(dir);
    }
    void job(const std::string& text) { std::ofstream(dir / "job.txt") << text; }
};

TEST_F(FaxDesk, RecordForTheAskedDeviceOnly)
{
    FaxJobInfo info{};
    EXPECT_EQ(getJob(0, 0, "M", "10.0.0.1", &info), 0) << "no job file";

    job("device=04f9:0321\nsender= 0123 456\nreceiver=789\npages=3\ndate=2020Y-01M-02D\ntime=03h_04m_05s\n");
    EXPECT_EQ(getJob(0x0321, 0x04f9, "MFC", nullptr, &info), 1);
    EXPECT_EQ(info.TotalPageCnt, 3);
    EXPECT_STREQ(info.TrsmPhoneNumString, " 0123 456");
    EXPECT_STREQ(info.RcvPhoneNumString, "789");
    EXPECT_STREQ(info.Date, "2020Y-01M-02D");
    EXPECT_STREQ(info.Time, "03h_04m_05s");
    EXPECT_EQ(getJob(0x0322, 0x04f9, "MFC", nullptr, &info), 0) << "another device";
    EXPECT_EQ(getJob(0, 0, "MFC", "10.0.0.1", &info), 0);

    job("answer=0\n");
    EXPECT_EQ(getJob(0, 0, "M", "10.0.0.1", &info), 0);
    job(std::string("sender=") + std::string(400, '9') + "\n");
    EXPECT_EQ(getJob(0, 0, "M", "10.0.0.1", &info), 1);
    EXPECT_EQ(std::string(info.TrsmPhoneNumString).size(), 259u) << "cut to its field";
}

TEST_F(FaxDesk, PagesAndListStoredOnItsThreadThenTheWindowHears)
{
    job("pages=3\nwidth=864\nheight=300\nxdpi=102\nydpi=98\nname.3=FAIL\n");
    int heard = 0;
    plat::MessageWindow window([&](UINT message, plat::WPARAM, plat::LPARAM, plat::LRESULT& result) {
        if (message != kFaxReceivedMessage)
            return false;
        ++heard;
        result = 0;
        return true;
    });
    ASSERT_NE(window.create(), 0u);
    ASSERT_EQ(setWindow(window.handle()), 1);
    const std::string folder = (dir / "work").string() + "/";
    ASSERT_EQ(start(0, 0, "MFC", "10.0.0.1", folder.c_str()), 1);
    for (int i = 0; i < 600 && heard == 0; ++i)
        plat::pumpMessages(50);
    ASSERT_EQ(heard, 1);

    IniFile list(plat::toWide(dir / "work" / "fax2pc.dat"));
    ASSERT_TRUE(list.IsLoaded());
    EXPECT_EQ(list.GetValue(L"Saved", L"1"), L"page0001.tif");
    EXPECT_EQ(list.GetValue(L"Saved", L"2.Width"), L"864");
    EXPECT_EQ(list.GetValue(L"Saved", L"2.Height"), L"300");
    EXPECT_EQ(list.GetValue(L"Saved", L"2.ResolutionX"), L"102");
    EXPECT_EQ(list.GetValue(L"Saved", L"2.ResolutionY"), L"98");
    EXPECT_EQ(list.GetValue(L"Saved", L"2.Compression"), L"MMR");
    EXPECT_EQ(list.GetValue(L"Saved", L"3"), L"FAIL");
    EXPECT_EQ(list.GetValue(L"Saved", L"4"), L"");
    for (int n = 1; n <= 3; ++n) {
        TIFF* t = TIFFOpen((dir / "work" / "fax2pc" / faxdesk::pageFileName(n)).c_str(), "r");
        ASSERT_NE(t, nullptr) << n;
        uint16_t compression = 0;
        TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
        EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
        EXPECT_EQ(TIFFNumberOfStrips(t), 1u);
        TIFFClose(t);
    }
    std::ifstream calls(dir / "calls.txt");
    std::string all((std::istreambuf_iterator<char>(calls)), {});
    EXPECT_NE(all.find("StartFax_ThreadMode 0 0 MFC 10.0.0.1 " + folder), std::string::npos) << all;
}

TEST(FaxDeskJob, BadLinesAndNumbersStayInRange)
{
    const faxdesk::Job job = faxdesk::parseJob("junk\npages=-5\nwidth=abc\nxdpi=999999\nname.0=x\nname.2= B \n");
    EXPECT_EQ(job.pages, 0);
    EXPECT_EQ(job.shape.width, 1728);
    EXPECT_EQ(job.shape.xdpi, 1200);
    EXPECT_EQ(job.names.size(), 1u);
    EXPECT_EQ(job.names.at(2), "B");
}

} // namespace
