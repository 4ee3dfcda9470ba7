#include "plat/folders.h"
#include "plat/pendingdelete.h"
#include "plat/process.h"
#include "plat/sharedfile.h"
#include "plat/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Two opens of one file exclude each other with the whole-file lock, even while it is empty and as
// it grows; a waiter wakes when the holder lets go.
TEST(SharedFile, WholeFileLockExcludesOtherOpensAsTheFileGrows)
{
    const fs::path p = plat::tempDir() / "shared.bin";
    plat::SharedFile a, b;
    ASSERT_TRUE(a.open(p));
    ASSERT_TRUE(b.open(p));
    ASSERT_TRUE(a.lock());

    std::atomic<bool> got{false};
    std::thread waiter([&] {
        ASSERT_TRUE(b.lock());
        got = true;
        char c = 0;
        EXPECT_EQ(b.readAt(4099, &c, 1), 1);
        EXPECT_EQ(c, 'z');
        b.unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got);
    ASSERT_TRUE(a.writeAt(4099, "z", 1)); // grows past what was there when the lock was taken
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(got);
    ASSERT_TRUE(a.unlock());
    waiter.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(a.size(), 4100);
    ASSERT_TRUE(a.truncate(10));
    EXPECT_EQ(b.size(), 10);
    char buf[16];
    EXPECT_EQ(a.readAt(8, buf, sizeof buf), 2);
}

// A process's mark is seen by every open of the file, never for a running process that took no
// mark, and leaves the whole-file lock to whoever asks for it.
TEST(SharedFile, AProcessMarkTellsItsHolderFromAnotherProcess)
{
    const fs::path p = plat::tempDir() / "marked.bin";
    plat::SharedFile a, b;
    ASSERT_TRUE(a.open(p));
    ASSERT_TRUE(b.open(p));
    EXPECT_EQ(b.processMark(plat::currentProcessId()), plat::SharedFile::Mark::Free);
    ASSERT_TRUE(a.holdProcessMark());
    ASSERT_TRUE(b.holdProcessMark()); // once a process
    plat::Process unrelated;
    ASSERT_TRUE(unrelated.start("/bin/sleep", {"30"}));
    EXPECT_EQ(b.processMark(plat::currentProcessId()), plat::SharedFile::Mark::Held);
    EXPECT_EQ(a.processMark(static_cast<std::uint32_t>(unrelated.pid())), plat::SharedFile::Mark::Free);
    ASSERT_TRUE(b.lock());
    ASSERT_TRUE(b.unlock());
    a.close();
    EXPECT_EQ(b.processMark(plat::currentProcessId()), plat::SharedFile::Mark::Held) << "until it ends";
    ASSERT_TRUE(unrelated.kill());
}

// A link in the last part is refused; unique files take the prefix and mode 0600.
TEST(SharedFile, RefusesLinksAndMakesUniqueFiles)
{
    const fs::path target = plat::tempDir() / "target";
    std::ofstream(target) << "x";
    const fs::path link = plat::tempDir() / "link";
    fs::create_symlink(target, link);
    plat::SharedFile f;
    EXPECT_FALSE(f.open(link));
    EXPECT_EQ(f.win32Error(), ERROR_ACCESS_DENIED);

    plat::SharedFile u1, u2;
    ASSERT_TRUE(u1.createUnique(plat::tempDir(), "mibo4"));
    ASSERT_TRUE(u2.createUnique(plat::tempDir(), "mibo4"));
    EXPECT_NE(u1.path(), u2.path());
    EXPECT_EQ(u1.path().filename().string().rfind("mibo4", 0), 0u);
    EXPECT_EQ(fs::status(u1.path()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// This process and thread run; a child that ended and was reaped, and id 0, do not.
TEST(ProcessLiveness, RunningAndEnded)
{
    EXPECT_TRUE(plat::processIsRunning(plat::currentProcessId()));
    EXPECT_TRUE(plat::threadIsRunning(plat::currentThreadId()));
    EXPECT_FALSE(plat::processIsRunning(0));
    EXPECT_FALSE(plat::threadIsRunning(0));

    plat::Process p;
    ASSERT_TRUE(p.start("/bin/sleep", {"30"}));
    const DWORD pid = static_cast<DWORD>(p.pid());
    EXPECT_TRUE(plat::processIsRunning(pid));
    ASSERT_TRUE(p.kill());
    ASSERT_EQ(p.wait(5000), plat::Process::WaitResult::Exited);
    EXPECT_FALSE(plat::processIsRunning(pid));

    DWORD ended = 0;
    std::thread([&] { ended = plat::currentThreadId(); }).join();
    EXPECT_FALSE(plat::threadIsRunning(ended));
}

// A followed process runs until it ends, killed or not, and a copy follows the same one; none does
// not run.
TEST(ProcessLiveness, AFollowedProcessRunsUntilItEnds)
{
    EXPECT_FALSE(plat::FollowedProcess().running());
    EXPECT_TRUE(plat::FollowedProcess(static_cast<pid_t>(plat::currentProcessId())).running());
    for (const bool killed : {true, false}) {
        plat::Process p;
        ASSERT_TRUE(p.start("/bin/sh", {"-c", killed ? "exec sleep 30" : "read line"}, [] {
            plat::ProcessOptions o;
            o.pipeStdin = true;
            return o;
        }()));
        const plat::FollowedProcess followed(p.pid());
        const plat::FollowedProcess copy = followed;
        EXPECT_TRUE(followed.running());
        if (killed)
            ASSERT_TRUE(p.kill());
        else
            p.stdinPipe().close();
        ASSERT_EQ(p.wait(5000), plat::Process::WaitResult::Exited);
        EXPECT_FALSE(followed.running()) << killed;
        EXPECT_FALSE(copy.running()) << killed;
    }
}

// A file that cannot go now is listed and deleted by the next run; folders are never deleted.
TEST(PendingDelete, ListedFilesGoAtTheNextRun)
{
    const fs::path dir = plat::tempDir() / "locked";
    fs::create_directories(dir);
    const fs::path file = dir / "page.tif";
    std::ofstream(file) << "pages";
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    const bool asRoot = ::geteuid() == 0;

    if (asRoot) {
        // Root deletes in a read-only folder: list the file by hand.
        EXPECT_TRUE(plat::deleteAtRestart(file));
    } else {
        EXPECT_TRUE(plat::deleteFileOrAtRestart(file));
        EXPECT_TRUE(fs::exists(file));
        EXPECT_EQ(plat::runPendingDeletes(), 1u);
        EXPECT_TRUE(fs::exists(file));
    }
    EXPECT_TRUE(plat::deleteAtRestart(file)); // listed once only
    std::ifstream list(plat::pendingDeleteList());
    std::string line;
    ASSERT_TRUE(std::getline(list, line));
    EXPECT_EQ(line, file.string());
    EXPECT_FALSE(std::getline(list, line));
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(plat::runPendingDeletes(), 0u);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(fs::status(plat::pendingDeleteList()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_TRUE(plat::deleteAtRestart(dir));
    EXPECT_FALSE(plat::deleteAtRestart("relative/name"));
    EXPECT_EQ(plat::runPendingDeletes(), 0u);
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(plat::deleteFileOrAtRestart(dir / "never-there"));
}

} // namespace
