// The scan processor built with the engine session for image-script jobs: a whole job over the real
// scan-and-process engine, the image processor and SANE's test backend, and a job whose engine is
// not registered.
#include "qvrtest/pumpuntil.h"
#include "S2PCScanProcessor.h"

#include "plat/clock.h"
#include "plat/library.h"
#include "plat/text.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"
#include "qvrtest/sanelab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;
using qvrtest::PumpUntil;

namespace {

using InstallFn = HRESULT (*)(BOOL, const wchar_t*);

std::atomic<int> g_quits{0};

void CountQuit(int)
{
    ++g_quits;
}

// An image-script profile saving single-page TIFFs with the prefix "B" to the folder.
std::string ProfileText(const fs::path& saveTo)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><pcscansettings><profiles><profile name=\"Job\"><basic>"
           "<duplex>DUPLEX_OFF</duplex><imagetype>COLOR_GRAY</imagetype><resolution>DPI_75</resolution>"
           "<scansize><type>SIZE_A4</type></scansize><ocr><enabled>0</enabled></ocr><format>"
           "<type id=\"FORMAT_S_TIFF\" isSelected=\"1\"/><prefix>B</prefix></format><saveto>" +
           saveTo.string() + "</saveto></basic></profile></profiles></pcscansettings>";
}

class ScanProcessorEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        g_quits = 0;
        CS2PCScanProcessor::SetQuitForTest(&CountQuit);
        save = qvrtest::currentHome().root() / "Scans";
        fs::create_directories(save);
    }
    void TearDown() override
    {
        CS2PCScanProcessor::SetQuitForTest(nullptr);
        ::unsetenv("PICTOR_SANE_SHEETS");
    }
    ComPtr<CS2PCScanProcessor> Make()
    {
        auto processor = plat::com::makeObject<CS2PCScanProcessor>();
        EXPECT_NE(processor->create(), 0u);
        tagS2PC_ConnectionInfo record{};
        std::strcpy(record.arcDeviceRegPath, "Software\\TavS2PC2\\0001");
        std::string text = ProfileText(save);
        EXPECT_TRUE(processor->SetScanProfile(text, 0, &record));
        EXPECT_EQ(processor->ScanEngineType(), 0);
        return processor;
    }
    // The job's end waits for the script session's events, which this session never sets: the
    // wait runs on a clock of the test's own.
    static bool EndsTheRun()
    {
        auto saved = plat::setClock(std::make_shared<qvrtest::FakeClock>());
        const bool ended = PumpUntil([] { return g_quits == 1; });
        plat::setClock(saved);
        return ended;
    }
    std::vector<std::string> Saved() const
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(save))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path save;
};

} // namespace

TEST_F(ScanProcessorEngine, ThreeSheetsEndAsThreeTiffsAndTheRunEnds)
{
    if (!qvrtest::SaneLab::available())
        GTEST_SKIP() << "SANE's test backend is not installed";
    qvrtest::SaneLab lab;
    static plat::SharedLibrary broker(QVR_PICTORBROKER);
    ASSERT_EQ(broker.function<InstallFn>("DllInstall")(TRUE, L"user"), S_OK);
    plat::SharedLibrary mill(QVR_IMAGEMILL);
    ASSERT_EQ(mill.function<InstallFn>("DllInstall")(TRUE, L"user"), S_OK);
    ::setenv("PICTOR_SANE_SHEETS", "3", 1);

    auto p = Make();
    const fs::path proc(plat::toUtf8(p->ProcFilesPath()));
    EXPECT_EQ(p->OnStartDetection(), 0);
    ASSERT_TRUE(EndsTheRun());
    const auto saved = Saved();
    ASSERT_EQ(saved.size(), 3u);
    const std::string base = saved[2].substr(0, saved[2].size() - 4);
    EXPECT_TRUE(std::regex_match(base, std::regex("B_[0-9]{8}_[0-9]{8,9}"))) << base;
    EXPECT_EQ(saved, (std::vector<std::string>{base + "(2).tif", base + "(3).tif", base + ".tif"}));
    EXPECT_FALSE(fs::exists(proc)) << "the working folders go with the job";
}

TEST_F(ScanProcessorEngine, WithoutARegisteredEngineTheHandlerFailsAndTheJobEnds)
{
    auto p = Make();
    EXPECT_EQ(p->OnStartDetection(), 1);
    ASSERT_TRUE(EndsTheRun());
    EXPECT_TRUE(Saved().empty());
}
