#include "plat/msgloop.h"
#include "plat/msgwindow.h"
#include "plat/qtcallqueue.h"

#include "qvrtest/fakeclock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(QtMessageLoop, PostsFromAWorkerReachTheHandlerThroughTheRunningLoop)
{
    int argc = 1;
    char name[] = "msgloop_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    std::vector<plat::WPARAM> got;
    plat::MessageWindow w([&](UINT m, plat::WPARAM wp, plat::LPARAM, plat::LRESULT& result) {
        if (m != plat::WM_USER + 1911)
            return false;
        got.push_back(wp);
        result = 1;
        if (got.size() == 3)
            QCoreApplication::quit();
        return true;
    });
    const plat::HWND h = w.create();
    plat::LRESULT sent = 0;
    std::thread worker;
    {
        plat::QtMessageLoop loop;
        // A second one that goes first leaves the thread served.
        { plat::QtMessageLoop second; }
        worker = std::thread([&] {
            plat::postMessage(h, plat::WM_USER + 1911, 1, 0);
            plat::postMessage(h, plat::WM_USER + 1911, 2, 0);
            sent = plat::sendMessage(h, plat::WM_USER + 1911, 3, 0);
        });
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        safety.start(60'000);
        EXPECT_EQ(app.exec(), 0);
        worker.join();
    }
    EXPECT_EQ(got, (std::vector<plat::WPARAM>{1, 2, 3}));
    EXPECT_EQ(sent, 1);

    // Without the loop object the pump with the process's clock serves both kinds.
    qvrtest::ScopedFakeClock clock;
    bool timer = false;
    QTimer::singleShot(0, [&] { timer = true; });
    plat::postMessage(h, plat::WM_USER + 1911, 4, 0);
    plat::pumpMessagesAndEvents(10'000);
    EXPECT_TRUE(timer);
    EXPECT_EQ(got.size(), 4u);
}

// Events of its own that a worker makes and posts reach the receiver's event() on the loop's thread,
// which reads their type while the thread is also busy with other work: Qt's event queue hands each
// one over (under the thread checker, whose suppressions name Qt's event header for it).
TEST(QtEventHandOver, EventsAWorkerMakesAreReadOnTheReceiversThread)
{
    int argc = 1;
    char name[] = "msgloop_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    static const auto kWake = static_cast<QEvent::Type>(QEvent::User + 7);
    constexpr int kEvents = 20000;
    struct Receiver : QObject {
        int seen = 0;
        bool event(QEvent* e) override
        {
            if (e->type() != kWake)
                return QObject::event(e);
            if (++seen == kEvents)
                QCoreApplication::quit();
            return true;
        }
    } receiver;
    std::thread worker([&] {
        for (int i = 0; i < kEvents; ++i)
            QCoreApplication::postEvent(&receiver, new QEvent(kWake));
    });
    QTimer busy;
    QObject::connect(&busy, &QTimer::timeout, [] {
        int sum = 0;
        for (int i = 0; i < 1000; ++i)
            sum += i;
        EXPECT_GT(sum, 0);
    });
    busy.start(0);
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    safety.start(60'000);
    EXPECT_EQ(app.exec(), 0);
    worker.join();
    EXPECT_EQ(receiver.seen, kEvents);
}

// Calls two workers hand over run on the loop's thread in each worker's order, each seeing what its
// worker wrote before it (under the thread checker: the queue's lock orders them); calls still
// queued when the queue goes are dropped.
TEST(QtCallQueue, WorkersCallsRunOnTheObjectsThreadInTheirOrder)
{
    int argc = 1;
    char name[] = "msgloop_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    constexpr int kCalls = 2000;
    auto queue = std::make_unique<plat::QtCallQueue>();
    std::vector<int> got[2];
    const std::thread::id loop = std::this_thread::get_id();
    bool elsewhere = false;
    std::thread workers[2];
    for (int w = 0; w < 2; ++w) {
        workers[w] = std::thread([&, w] {
            for (int i = 0; i < kCalls; ++i) {
                auto value = std::make_shared<int>(i);
                queue->Post([&, w, value] {
                    elsewhere = elsewhere || std::this_thread::get_id() != loop;
                    got[w].push_back(*value);
                    if (got[0].size() + got[1].size() == 2 * kCalls)
                        QCoreApplication::quit();
                });
            }
        });
    }
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    safety.start(60'000);
    EXPECT_EQ(app.exec(), 0);
    for (std::thread& t : workers)
        t.join();
    EXPECT_FALSE(elsewhere);
    for (const std::vector<int>& calls : got) {
        ASSERT_EQ(calls.size(), static_cast<std::size_t>(kCalls));
        for (int i = 0; i < kCalls; ++i)
            EXPECT_EQ(calls[i], i);
    }
    bool ran = false;
    queue->Post([&] { ran = true; });
    queue.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    // A call that ends its queue (its owner went in a loop of its own): the later ones go with it.
    queue = std::make_unique<plat::QtCallQueue>();
    queue->Post([&] { queue.reset(); });
    queue->Post([&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_EQ(queue, nullptr);
}

} // namespace
