// The job watch on a private scheduler: jobs printed with lp start the status monitor of the
// manager's printer for this session's user only, one monitored printer at a time; a driver's
// change reads the printer list again.
#include "CJobWatch.h"
#include "JobLab.h"

#include "qvrtest/child.h"

#include <gtest/gtest.h>

using oldwatch::CJobWatch;
using oldwatch::CMainFrame;
using owtest::JobLab;
using owtest::RecordingWindow;
using owtest::serveUntil;

namespace {

// A recording tray and the real job watch.
std::function<oldwatch::FrameParts()> watchingParts(const std::shared_ptr<owtest::FrameRecord>& record)
{
    return [record] {
        oldwatch::FrameParts parts;
        parts.makeTray = [record] { return std::make_unique<owtest::RecordingTray>(record); };
        parts.jobWatch = std::make_unique<CJobWatch>();
        return parts;
    };
}

// A raw job of the queue, as the user or as another one; true when lp took it.
bool lp(JobLab& j, const std::string& queue, const std::string& user = {})
{
    const std::filesystem::path file = j.lab.folder() / "job.txt";
    j.lab.write("job.txt", "page\n");
    std::vector<std::string> args{"-h", j.cups.server(), "-d", queue, "-o", "raw"};
    if (!user.empty())
        args.insert(args.end(), {"-U", user});
    args.push_back(file.string());
    return qvrtest::runChild("/usr/bin/lp", args, {}, 20000).exitCode == 0;
}

CJobWatch& watchOf(CMainFrame& frame)
{
    return dynamic_cast<CJobWatch&>(*frame.Parts().jobWatch);
}

// Serves the frame while `ms` pass.
void serveFor(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    serveUntil([&] { return std::chrono::steady_clock::now() > end; });
}

} // namespace

TEST(JobWatch, JobsStartTheMonitorOfTheirPrinter)
{
    JobLab j;
    ASSERT_TRUE(j.ok) << j.cups.log();
    auto record = std::make_shared<owtest::FrameRecord>();
    auto m = j.start(1, watchingParts(record));
    ASSERT_TRUE(m->started);
    CMainFrame& frame = *m->app.MainFrame();
    CJobWatch& watch = watchOf(frame);
    ASSERT_TRUE(serveUntil([&] { return watch.JobsWatched() && watch.PrintersWatched(); }));
    RecordingWindow monitor(L"AB100SM");

    // A family queue's job: the monitor with "/jobin", then its two records with the icon's place.
    ASSERT_TRUE(lp(j, "a-net"));
    ASSERT_TRUE(serveUntil([&] { return monitor.got.size() >= 2; }));
    EXPECT_EQ(monitor.got[0].kind, oldwatch::kRecordJobStart);
    EXPECT_EQ(monitor.got[1].kind, oldwatch::kRecordJobStartWide);
    EXPECT_EQ(RecordingWindow::field(monitor.got[1].bytes, 16 / 2, 125), L"a-net");
    EXPECT_EQ(RecordingWindow::field(monitor.got[1].bytes, 266 / 2, 128), L"IP_10.0.0.5");
    auto starts = j.launches.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, std::vector<std::string>{"/jobin"});

    // Another maker's queue, another user's job: nothing.
    ASSERT_TRUE(lp(j, "d-other"));
    ASSERT_TRUE(lp(j, "a-net", "someoneelse"));
    serveFor(1200);
    EXPECT_EQ(monitor.got.size(), 2u);

    // A again; then B while A's monitor runs: only A's.
    ASSERT_TRUE(lp(j, "a-net"));
    ASSERT_TRUE(serveUntil([&] { return monitor.got.size() >= 4; }));
    ASSERT_TRUE(lp(j, "b-net"));
    serveFor(1200);
    EXPECT_EQ(monitor.got.size(), 4u);
    EXPECT_EQ(frame.CurrentRunningPrinter(), L"a-net");

    // A's monitor ends: B's job starts B's.
    plat::LRESULT r = 0;
    frame.handleMessage(oldwatch::kMsgMonitorFinished, 0, 0, r);
    ASSERT_TRUE(lp(j, "b-net"));
    ASSERT_TRUE(serveUntil([&] { return monitor.got.size() >= 6; }));
    EXPECT_EQ(RecordingWindow::field(monitor.got[5].bytes, 16 / 2, 125), L"b-net");
    EXPECT_EQ(frame.CurrentRunningPrinter(), L"b-net");
    EXPECT_EQ(j.launches.waitFor(3).size(), 3u);

    // A driver's change reads the printer list once.
    const int before = watch.Refreshes();
    ASSERT_TRUE(j.cups.lpadmin({"-p", "c-cd", "-P", owtest::ppdOf(j.lab, "CD-300 Series PCL 6")}));
    ASSERT_TRUE(serveUntil([&] { return watch.Refreshes() > before; }));
    serveFor(800);
    EXPECT_EQ(watch.Refreshes(), before + 1);
    EXPECT_EQ(oldwatch::gDefPrnMgr.GetSizeOfPrinter(), 3u);
}

// The user's open command: the selected printer's monitor "/byuser", its record of the user.
TEST(JobWatch, TheOpenCommandStartsTheMonitorByTheUser)
{
    JobLab j;
    ASSERT_TRUE(j.ok) << j.cups.log();
    auto m = j.start(0);
    ASSERT_TRUE(m->started);
    CMainFrame& frame = *m->app.MainFrame();
    RecordingWindow monitor(L"AB100SM");
    frame.OnCommand(oldwatch::kCmdOpen);
    ASSERT_TRUE(serveUntil([&] { return monitor.got.size() >= 2; }));
    const auto starts = j.launches.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, (std::vector<std::string>{"/jobin", "/byuser"}));
    const std::string& w = monitor.got[1].bytes;
    EXPECT_EQ(RecordingWindow::field(w, 1534 / 2, 221), L"a-net");
    EXPECT_EQ(RecordingWindow::field(w, 266 / 2, 128), L"IP_10.0.0.5");
    EXPECT_EQ(RecordingWindow::field(w, 1034 / 2, 125).size(),
              std::min<std::size_t>(124, m->app.DataFilePath().size()));
    std::uint32_t id = 0;
    std::memcpy(&id, w.data(), 4);
    EXPECT_EQ(id, 0xFFFFFFFFu);

    // Another printer while the monitor runs for a-net: the message.
    oldwatch::gDefPrnMgr.SetDefaultByPrinterName(L"b-net");
    frame.OnCommand(oldwatch::kCmdOpen);
    EXPECT_EQ(j.messages, std::vector<std::string>{"Other printer"});
}
