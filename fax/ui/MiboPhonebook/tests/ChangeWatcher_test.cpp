// The change watchers: registrations in order, changes posted to the registered windows, and the
// shared stop that joins every watcher.
#include "ChangeWatcher.h"

#include "plat/folders.h"

#include <gtest/gtest.h>

#include "plat/path.h"
#include "qvrtest/qtapp.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A window that counts the change reports it is posted.
struct CountingWindow : plat::MessageWindow {
    int changes = 0;
    CountingWindow() { create(); }
    ~CountingWindow() override { destroy(); }
    bool handleMessage(UINT message, plat::WPARAM, plat::LPARAM lParam, plat::LRESULT& result) override
    {
        if (message != WMU_BOOK_CHANGED)
            return false;
        EXPECT_EQ(lParam, 2);
        ++changes;
        result = 0;
        return true;
    }
};

// Pumps this thread's windows until the condition holds or 5 s passed.
bool pumpUntil(const std::function<bool()>& done)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        plat::pumpMessages(10);
    }
    return true;
}

// Writes a file's text in place.
void write(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

struct WatcherTest : ::testing::Test {
    fs::path folder = plat::userDataDir() / "watched";
    void SetUp() override
    {
        qvrtest::qtApp("mibophonebook_tests");
        fs::create_directories(folder / "sub");
        write(folder / "a.vcf", "one");
    }
};

} // namespace

TEST_F(WatcherTest, RegisteringTwiceKeepsTheWindowOnceAndAStrangerIsNotRemoved)
{
    AcquireWatcherShare();
    WatcherRecord record;
    StartWatcher(record, plat::toWide(folder) + L"/");
    CountingWindow twice, once, never;
    EXPECT_TRUE(RegisterWindow(record, twice.handle(), true));
    EXPECT_TRUE(RegisterWindow(record, twice.handle(), true));
    EXPECT_TRUE(RegisterWindow(record, once.handle(), true));
    WatcherRecord other = record;
    other.registered = false;
    EXPECT_FALSE(RegisterWindow(other, never.handle(), false)); // not registered: nothing changes

    write(folder / "a.vcf", "two"); // in place: the file's own watch sees it
    ASSERT_TRUE(pumpUntil([&] { return once.changes > 0; }));
    plat::pumpMessages(100);
    EXPECT_EQ(twice.changes, once.changes);
    EXPECT_EQ(never.changes, 0);

    int before = once.changes; // a new file in a subfolder
    write(folder / "sub" / "b.vcf", "new");
    ASSERT_TRUE(pumpUntil([&] { return once.changes > before; }));
    before = once.changes; // and a file written there in place afterwards
    plat::pumpMessages(50);
    before = once.changes;
    write(folder / "sub" / "b.vcf", "changed");
    ASSERT_TRUE(pumpUntil([&] { return once.changes > before; }));
    ReleaseWatcherShare(record);
}

TEST_F(WatcherTest, AnOwnWriteWhileUnregisteredIsNotReported)
{
    AcquireWatcherShare();
    WatcherRecord mine;
    StartWatcher(mine, plat::toWide(folder) + L"/");
    WatcherRecord theirs = mine;
    CountingWindow dialog, bystander;
    ASSERT_TRUE(RegisterWindow(mine, dialog.handle(), true));
    ASSERT_TRUE(RegisterWindow(theirs, bystander.handle(), true));

    EXPECT_FALSE(RegisterWindow(mine, dialog.handle(), false));
    write(folder / "a.vcf", "own write");
    ASSERT_TRUE(pumpUntil([&] { return bystander.changes > 0; }));
    plat::pumpMessages(50);
    EXPECT_TRUE(RegisterWindow(mine, dialog.handle(), true));
    plat::pumpMessages(100);
    EXPECT_EQ(dialog.changes, 0);

    write(folder / "a.vcf", "their write");
    EXPECT_TRUE(pumpUntil([&] { return dialog.changes > 0; }));
    ReleaseWatcherShare(mine);
}

TEST_F(WatcherTest, AGoneWindowIsDroppedAndAMissingFolderTakesNoRegistration)
{
    AcquireWatcherShare();
    WatcherRecord record;
    StartWatcher(record, plat::toWide(folder) + L"/");
    auto gone = std::make_unique<CountingWindow>();
    CountingWindow stays;
    ASSERT_TRUE(RegisterWindow(record, gone->handle(), true));
    ASSERT_TRUE(RegisterWindow(record, stays.handle(), true));
    gone.reset();
    write(folder / "a.vcf", "x");
    EXPECT_TRUE(pumpUntil([&] { return stays.changes > 0; }));

    WatcherRecord missing, noPath;
    StartWatcher(missing, plat::toWide(folder / "nothing") + L"/");
    EXPECT_FALSE(RegisterWindow(missing, stays.handle(), true));
    EXPECT_FALSE(RegisterWindow(noPath, stays.handle(), true)); // no watcher at all
    ReleaseWatcherShare(record);
}

TEST_F(WatcherTest, TwoOwnersShareOneStopAndTheLastJoinsBothWatchers)
{
    fs::create_directories(folder / "second");
    AcquireWatcherShare();
    AcquireWatcherShare();
    WatcherRecord first, second;
    StartWatcher(first, plat::toWide(folder) + L"/");
    StartWatcher(second, plat::toWide(folder / "second") + L"/");
    CountingWindow w;

    ReleaseWatcherShare(first); // the second owner remains: both watchers go on
    EXPECT_TRUE(RegisterWindow(first, w.handle(), true));
    write(folder / "a.vcf", "after the first owner went");
    EXPECT_TRUE(pumpUntil([&] { return w.changes > 0; }));
    EXPECT_TRUE(RegisterWindow(second, w.handle(), true));

    std::weak_ptr<WatcherThread> firstThread = first.thread;
    ReleaseWatcherShare(second); // the last: both stop and are joined
    EXPECT_FALSE(RegisterWindow(first, w.handle(), true));
    EXPECT_FALSE(RegisterWindow(second, w.handle(), true));
    first.thread.reset();
    EXPECT_TRUE(firstThread.expired());
    int seen = w.changes;
    write(folder / "a.vcf", "after both went");
    plat::pumpMessages(100);
    EXPECT_EQ(w.changes, seen);
}

TEST_F(WatcherTest, ASignalWatcherPostsToItsRegisteredWindowsOnly)
{
    AcquireWatcherShare();
    WatcherRecord record;
    StartSignalWatcher(record);
    CountingWindow in, out;
    ASSERT_TRUE(RegisterWindow(record, in.handle(), true));
    std::thread([&] { NotifyWatcher(record); }).join();
    EXPECT_TRUE(pumpUntil([&] { return in.changes == 1; }));
    EXPECT_EQ(out.changes, 0);
    ReleaseWatcherShare(record);
}
