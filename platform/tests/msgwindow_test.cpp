#include "plat/msgwindow.h"

#include "qvrtest/fakeclock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A window recording what it handles and on which thread.
struct Recorder {
    std::vector<UINT> messages;
    std::vector<std::thread::id> threads;
    plat::MessageWindow window{[this](UINT m, plat::WPARAM w, plat::LPARAM l, plat::LRESULT& result) {
        if (m == plat::WM_CREATE || m == plat::WM_DESTROY)
            return false;
        messages.push_back(m);
        threads.push_back(std::this_thread::get_id());
        result = static_cast<plat::LRESULT>(w) + l;
        return true;
    }};
};

TEST(MessageWindow, PostsFromOtherThreadsRunOnTheOwnerInOrder)
{
    Recorder r;
    const plat::HWND h = r.window.create();
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(plat::isWindow(h));
    std::thread poster([h] {
        for (UINT i = 0; i < 50; ++i)
            EXPECT_TRUE(plat::postMessage(h, plat::WM_USER + i, 0, 0));
    });
    poster.join();
    EXPECT_TRUE(r.messages.empty()); // nothing runs until the owner pumps
    EXPECT_EQ(plat::dispatchMessages(), 50);
    ASSERT_EQ(r.messages.size(), 50u);
    for (UINT i = 0; i < 50; ++i) {
        EXPECT_EQ(r.messages[i], plat::WM_USER + i);
        EXPECT_EQ(r.threads[i], std::this_thread::get_id());
    }
    EXPECT_EQ(plat::dispatchMessages(), 0);
}

TEST(MessageWindow, SendRunsAtOnceOnTheOwnerAndWaitsElsewhere)
{
    Recorder r;
    const plat::HWND h = r.window.create();
    EXPECT_EQ(plat::sendMessage(h, plat::WM_USER, 40, 2), 42);
    ASSERT_EQ(r.messages.size(), 1u);

    std::atomic<plat::LRESULT> answer{-1};
    std::thread sender([&] { answer = plat::sendMessage(h, plat::WM_USER + 1, 5, 6); });
    // The owner pumps until the sent message has been handled.
    while (r.messages.size() < 2)
        plat::dispatchMessages();
    sender.join();
    EXPECT_EQ(answer.load(), 11);
    EXPECT_EQ(r.threads[1], std::this_thread::get_id());
}

TEST(MessageWindow, DestroyedWindowRefusesPostsDropsWaitingOnesAndFreesSenders)
{
    Recorder r;
    const plat::HWND h = r.window.create();
    ASSERT_TRUE(plat::postMessage(h, plat::WM_USER, 0, 0));

    std::mutex m;
    std::condition_variable cv;
    bool queued = false;
    plat::setThreadWaker([&] {
        std::lock_guard<std::mutex> l(m);
        queued = true;
        cv.notify_all();
    });
    std::atomic<plat::LRESULT> answer{-1};
    std::thread sender([&] { answer = plat::sendMessage(h, plat::WM_USER + 1, 1, 1); });
    {
        std::unique_lock<std::mutex> l(m);
        ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return queued; }));
    }
    EXPECT_TRUE(r.window.destroy());
    sender.join();
    plat::setThreadWaker({});
    EXPECT_EQ(answer.load(), 0);
    EXPECT_EQ(plat::dispatchMessages(), 0);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_FALSE(plat::isWindow(h));
    EXPECT_FALSE(plat::postMessage(h, plat::WM_USER, 0, 0));
    EXPECT_EQ(plat::sendMessage(h, plat::WM_USER, 1, 1), 0);
    EXPECT_FALSE(r.window.destroy());
    EXPECT_FALSE(plat::isWindow(0));

    // A new window never takes the old handle.
    Recorder again;
    EXPECT_NE(again.window.create(), h);
}

TEST(MessageWindow, CreateAndDestroyReachTheHandlerAndCreateCanRefuse)
{
    std::vector<UINT> seen;
    {
        plat::MessageWindow w([&](UINT m, plat::WPARAM, plat::LPARAM, plat::LRESULT&) {
            seen.push_back(m);
            return true;
        });
        EXPECT_NE(w.create(), 0u);
    } // the destructor destroys
    EXPECT_EQ(seen, (std::vector<UINT>{plat::WM_CREATE, plat::WM_DESTROY}));

    plat::MessageWindow refusing([](UINT m, plat::WPARAM, plat::LPARAM, plat::LRESULT& result) {
        if (m == plat::WM_CREATE)
            result = -1;
        return true;
    });
    EXPECT_EQ(refusing.create(), 0u);
    EXPECT_EQ(refusing.handle(), 0u);
}

TEST(MessageWindow, HandlerMayPostAndDestroyItsOwnWindow)
{
    plat::MessageWindow* self = nullptr;
    int calls = 0;
    plat::MessageWindow w([&](UINT m, plat::WPARAM, plat::LPARAM, plat::LRESULT&) {
        if (m < plat::WM_USER)
            return false;
        ++calls;
        if (m == plat::WM_USER) {
            plat::postMessage(self->handle(), plat::WM_USER + 1, 0, 0);
            plat::postMessage(self->handle(), plat::WM_USER + 2, 0, 0); // dropped by the destruction
        } else {
            self->destroy();
        }
        return true;
    });
    self = &w;
    const plat::HWND h = w.create();
    plat::postMessage(h, plat::WM_USER, 0, 0);
    EXPECT_EQ(plat::dispatchMessages(), 2);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(plat::isWindow(h));
}

TEST(MessageWindow, WindowsOfOtherThreadsAreNotDispatchedHere)
{
    Recorder mine;
    const plat::HWND h = mine.window.create();
    std::atomic<plat::HWND> theirs{0};
    std::atomic<bool> posted{false}, done{false};
    std::atomic<int> handledThere{0};
    std::thread other([&] {
        plat::MessageWindow w([&](UINT m, plat::WPARAM, plat::LPARAM, plat::LRESULT&) {
            if (m == plat::WM_USER)
                ++handledThere;
            return true;
        });
        theirs = w.create();
        while (!posted)
            std::this_thread::yield();
        while (handledThere == 0)
            plat::dispatchMessages();
        while (!done)
            std::this_thread::yield();
    });
    while (theirs == 0)
        std::this_thread::yield();
    ASSERT_TRUE(plat::postMessage(theirs, plat::WM_USER, 0, 0));
    ASSERT_TRUE(plat::postMessage(h, plat::WM_USER, 0, 0));
    posted = true;
    while (handledThere == 0)
        std::this_thread::yield();
    EXPECT_EQ(plat::dispatchMessages(), 1);
    EXPECT_EQ(mine.messages.size(), 1u);
    done = true;
    other.join();
    EXPECT_FALSE(plat::isWindow(theirs));
}

TEST(MessageWindow, RegisteredNumbersAreStableByName)
{
    const UINT a = plat::registerWindowMessage(L"MsgWindowTest A");
    const UINT b = plat::registerWindowMessage(L"MsgWindowTest B");
    EXPECT_GE(a, 0xC000u);
    EXPECT_NE(a, b);
    EXPECT_EQ(plat::registerWindowMessage(L"MsgWindowTest A"), a);
    EXPECT_EQ(plat::registerWindowMessage(L""), 0u);
    EXPECT_EQ(plat::registeredMessageName(b), L"MsgWindowTest B");
    EXPECT_EQ(plat::registeredMessageName(plat::WM_USER), L"");
}

TEST(MessageWindow, PumpRunsToItsDeadlineOnTheProcessClockAndServesPosts)
{
    qvrtest::ScopedFakeClock clock;
    Recorder r;
    const plat::HWND h = r.window.create();
    int rounds = 0;
    const std::uint64_t start = clock->nowMs();
    plat::pumpMessages(10'000, [&] {
        if (++rounds == 3)
            plat::postMessage(h, plat::WM_USER + 7, 0, 0);
    });
    EXPECT_GE(clock->nowMs() - start, 10'000u);
    EXPECT_LT(clock->nowMs() - start, 10'100u);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], plat::WM_USER + 7);

    // A post that arrives in the last round is still handled before the pump returns.
    plat::pumpMessages(0, [&] { plat::postMessage(h, plat::WM_USER + 8, 0, 0); });
    EXPECT_EQ(r.messages.size(), 2u);
}

} // namespace

namespace {

TEST(MessageWindow, OwnerTakesItsOwnedWindowsAlongAndCloseDestroysByDefault)
{
    std::vector<std::string> destroyed;
    auto recording = [&](const char* name) {
        return [&destroyed, name](UINT m, plat::WPARAM, plat::LPARAM, plat::LRESULT&) {
            if (m == plat::WM_DESTROY)
                destroyed.push_back(name);
            return m == plat::WM_DESTROY;
        };
    };
    plat::MessageWindow owner(recording("owner")), owned(recording("owned")), other(recording("other"));
    const plat::HWND o = owner.create();
    const plat::HWND w = owned.create(o);
    other.create();
    EXPECT_TRUE(owner.destroy());
    EXPECT_EQ(destroyed, (std::vector<std::string>{"owned", "owner"}));
    EXPECT_FALSE(plat::isWindow(w));

    // WM_CLOSE that the handler leaves alone destroys the window; one it handles does not.
    const plat::HWND h = other.handle();
    ASSERT_TRUE(plat::postMessage(h, plat::WM_CLOSE, 0, 0));
    plat::dispatchMessages();
    EXPECT_FALSE(plat::isWindow(h));
    plat::MessageWindow keeps(
        [](UINT m, plat::WPARAM, plat::LPARAM, plat::LRESULT&) { return m == plat::WM_CLOSE; });
    const plat::HWND k = keeps.create();
    plat::sendMessage(k, plat::WM_CLOSE, 0, 0);
    EXPECT_TRUE(plat::isWindow(k));
}

} // namespace
