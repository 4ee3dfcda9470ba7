// The scan processor's window and job flow: the sleep block while the window lives, the working
// folders, a light job from the start message to the run's end over a scripted image processor, and
// the end of an image-script job by its two events.
#include "FakeEngine.h"
#include "qvrtest/pumpuntil.h"
#include "ProcessorFixtures.h"
#include "ProgramFolder.h"

#include "launchprobe/control.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/login1stub.h"
#include "qvrtest/privatebus.h"
#include "qvrtest/qtapp.h"

#include <plat/clock.h>
#include <plat/named.h>
#include <plat/text.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;
using qvrtest::PumpUntil;
using s2pctest::Profile;
using s2pctest::ProfileText;

namespace {

std::atomic<int> g_quits{0};

void CountQuit(int)
{
    ++g_quits;
}


UINT Message(const wchar_t* name)
{
    return plat::registerWindowMessage(name);
}

class ScanProcessor : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        fakeengine::script().reset();
        g_quits = 0;
        CS2PCScanProcessor::SetQuitForTest(&CountQuit);
        programs = qvrtest::currentHome().root() / "programs";
        launchprobetest::LaunchLog::install(programs / "Pingback.exe");
        s2pc::SetProgramFolder(programs);
        save = qvrtest::currentHome().root() / "Scans";
        fs::create_directories(save);
    }
    void TearDown() override
    {
        CS2PCScanProcessor::SetQuitForTest(nullptr);
        s2pc::SetProgramFolder({});
    }
    // A processor with its window and the profile set, as the callback makes it.
    ComPtr<CS2PCScanProcessor> Make(Profile p)
    {
        if (p.saveTo.empty())
            p.saveTo = save.string();
        auto processor = plat::com::makeObject<CS2PCScanProcessor>();
        EXPECT_NE(processor->create(), 0u);
        tagS2PC_ConnectionInfo record{};
        std::string text = ProfileText(p);
        EXPECT_TRUE(processor->SetScanProfile(text, 0, &record));
        return processor;
    }

    plat::com::ClassRegistrar<fakeengine::Engine> registrar{CLSID_CZeloImageProcessor_CALDER};
    launchprobetest::LaunchLog log;
    fs::path programs, save;
};

} // namespace

TEST_F(ScanProcessor, ALightJobSavesNotifiesAndEndsTheRun)
{
    auto& s = fakeengine::script();
    s.async[L"GetImageFile"] = {{}, {}};
    s.async[L"QueryNextFile"] = {{S_OK, L"TRUE", L""}, {S_OK, L"FALSE", L""}};
    auto p = Make({.notify = "1", .scanMethod = "Light Pixop"});
    const fs::path proc(plat::toUtf8(p->ProcFilesPath())), raw(plat::toUtf8(p->RawFilesPath()));
    EXPECT_TRUE(fs::is_directory(raw));
    EXPECT_EQ(raw.parent_path().parent_path(), proc.parent_path());
    plat::postMessage(p->handle(), Message(L"Zelo Start detecting scanners"), 0, 0);
    ASSERT_TRUE(PumpUntil([] { return g_quits == 1; }));
    EXPECT_FALSE(plat::isWindow(p->handle()));
    EXPECT_FALSE(fs::exists(proc)) << "the working folders go with the job";
    std::vector<std::string> saved;
    for (const auto& e : fs::directory_iterator(save))
        saved.push_back(e.path().extension().string());
    EXPECT_EQ(saved, (std::vector<std::string>{".bmp", ".bmp"})) << "the reader's default type";
    const auto starts = log.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args[1], save.string());
}

// The mail action's attachment list goes once the mail program has it: at the run's end when it
// ended, else at the next run's start.
TEST_F(ScanProcessor, TheMailsAttachmentListGoesOnceTheMailProgramHasIt)
{
    auto& s = fakeengine::script();
    s.async[L"GetImageFile"] = {{}, {}};
    s.async[L"QueryNextFile"] = {{S_OK, L"TRUE", L""}, {S_OK, L"FALSE", L""}};
    auto p = Make({.notify = "0", .toEmail = "1", .scanMethod = "Light Pixop"});
    plat::postMessage(p->handle(), Message(L"Zelo Start detecting scanners"), 0, 0);
    ASSERT_TRUE(PumpUntil([] { return g_quits == 1; }));
    const auto starts = log.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    const std::string option = "/EmailNotify=";
    ASSERT_EQ(starts[0].args.size(), 1u);
    ASSERT_EQ(starts[0].args[0].rfind(option, 0), 0u) << starts[0].args[0];
    const fs::path list = starts[0].args[0].substr(option.size());
    p.reset();
    auto next = Make({.scanMethod = "Light Pixop"});
    EXPECT_FALSE(fs::exists(list)) << "left in the runtime folder: " << list;
}

TEST_F(ScanProcessor, AnEmptyResultSkipsTheActionsAndTheJobStillEnds)
{
    fakeengine::script().async[L"GetImageFile"] = {{E_FAIL, L"", L"##err_sf_no_document##"}};
    auto p = Make({.notify = "1", .scanMethod = "Light Pixop"});
    const fs::path proc(plat::toUtf8(p->ProcFilesPath()));
    plat::postMessage(p->handle(), Message(L"Zelo Start detecting scanners"), 0, 0);
    ASSERT_TRUE(PumpUntil([] { return g_quits == 1; }));
    EXPECT_TRUE(log.read().empty());
    EXPECT_FALSE(fs::exists(proc));
}

TEST_F(ScanProcessor, AnImageScriptJobEndsOnceItsSessionSetTheEvents)
{
    // Both events set: the run ends at once.
    auto p = Make({});
    ASSERT_EQ(p->ScanEngineType(), 0);
    plat::NamedEvent start;
    ASSERT_EQ(start.create(L"Tav_ScanTOPC2_WAIT_STARTSCAN_EVENT", true, false), 0u);
    start.set();
    plat::postMessage(p->handle(), Message(L"S2PC Job is completed"), 0, 0);
    ASSERT_TRUE(PumpUntil([] { return g_quits == 1; }));
    EXPECT_FALSE(plat::isWindow(p->handle()));

    // A session that never reached its scanning step: the job waits, then ends all the same.
    auto clock = std::make_shared<qvrtest::FakeClock>();
    auto saved = plat::setClock(clock);
    auto q = Make({});
    const std::uint64_t began = clock->nowMs();
    plat::postMessage(q->handle(), Message(L"S2PC Job is completed"), 0, 0);
    const bool ended = PumpUntil([] { return g_quits == 2; });
    plat::setClock(saved);
    ASSERT_TRUE(ended);
    EXPECT_GE(clock->nowMs() - began, 60000u) << "it waited for the session first";
    EXPECT_FALSE(plat::isWindow(q->handle()));
}

TEST_F(ScanProcessor, AProfileWithoutProfilesIsRefusedAndNoFoldersMeansNothingIsDeleted)
{
    auto p = plat::com::makeObject<CS2PCScanProcessor>();
    tagS2PC_ConnectionInfo record{};
    std::string onlyDefault = "<pcscansettings><profiles><profile name=\"DEFAULT\"/></profiles></pcscansettings>";
    EXPECT_FALSE(p->SetScanProfile(onlyDefault, 0, &record));
    std::string empty;
    EXPECT_FALSE(p->SetScanProfile(empty, 0, &record));
    std::string text = ProfileText({.saveTo = save.string()});
    EXPECT_FALSE(p->SetScanProfile(text, -1, &record));
    EXPECT_FALSE(p->SetScanProfile(text, 0, nullptr));

    // Without a temporary folder there are no working folders, and closing deletes nothing.
    ::setenv("TMPDIR", (qvrtest::currentHome().root() / "missing").c_str(), 1);
    const fs::path here = qvrtest::currentHome().root() / "here";
    fs::create_directories(here);
    std::ofstream(here / "keep.txt") << "x";
    const fs::path cwd = fs::current_path();
    fs::current_path(here);
    auto q = Make({.scanMethod = "Light Pixop"});
    EXPECT_TRUE(q->RawFilesPath().empty());
    EXPECT_TRUE(q->ProcFilesPath().empty());
    plat::postMessage(q->handle(), Message(L"S2PC Job is completed"), 0, 0);
    const bool ended = PumpUntil([] { return g_quits == 1; });
    fs::current_path(cwd);
    ::setenv("TMPDIR", qvrtest::currentHome().tmp().c_str(), 1);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(fs::exists(here / "keep.txt"));
}

TEST_F(ScanProcessor, SuspendQueriesAreDeniedAndTheSleepBlockLastsAsLongAsTheWindow)
{
    auto p = plat::com::makeObject<CS2PCScanProcessor>();
    EXPECT_EQ(p->OnPowerBroadcast(0, 1), CS2PCScanProcessor::BROADCAST_QUERY_DENY);
    EXPECT_EQ(p->OnPowerBroadcast(0, 0), 1);
    EXPECT_EQ(p->OnPowerBroadcast(4, 1), 1);

    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    qvrtest::Login1Stub login;
    ASSERT_TRUE(login.started()) << login.error();
    p->create();
    EXPECT_TRUE(p->HoldsSleepBlock());
    const std::vector<std::string> held = login.heldInhibitors();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].substr(0, 21), "sleep:Calder.TavS2PC:");
    EXPECT_EQ(held[0].substr(held[0].size() - 6), ":block");
    p->destroy();
    EXPECT_FALSE(p->HoldsSleepBlock());
    // The bus library lets go of its copies of the descriptor in its own time.
    EXPECT_TRUE(PumpUntil([&] { return login.heldInhibitors().empty(); }, 10));
}
