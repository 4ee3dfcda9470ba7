#include "qvrtest/child.h"
#include "qvrtest/loopwatch.h"
#include "qvrtest/qtapp.h"

#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

// The child side: shows windows under the shared application, then lets the program end normally,
// which destroys the application among the statics.
TEST(QtAppChild, DISABLED_ShowsWindows)
{
    ASSERT_EQ(qvrtest::childRole(), "window");
    QApplication& app = qvrtest::qtApp("qtapp_test");
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    edit->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(&app, QApplication::instance());
}

// A test may show a window under the shared application: the program still ends with 0.
TEST(QtApp, ProgramThatShowedAWindowEndsCleanly)
{
    const qvrtest::ChildResult r = qvrtest::runSelf("QtAppChild.DISABLED_ShowsWindows", {{"QVR_CHILD_ROLE", "window"}}, 60000);
    EXPECT_TRUE(r.ok()) << r.describe();
}

// The loop watch counts the time the loop waited on something, not the time it ran.
TEST(LoopWatch, CountsWhatTheLoopWaitedOnNotWhatItRan)
{
    using namespace std::chrono_literals;
    qvrtest::qtApp();
    const auto serveFor = [](std::chrono::milliseconds span) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    {
        qvrtest::LoopWatch watch;
        QTimer::singleShot(20, [] { std::this_thread::sleep_for(300ms); });
        serveFor(500ms);
        EXPECT_GE(watch.Longest(), 250ms);
    }
    if (!std::ifstream("/proc/thread-self/schedstat"))
        GTEST_SKIP() << "the kernel does not tell a thread's run time";
    qvrtest::LoopWatch watch;
    QTimer::singleShot(20, [] {
        const auto until = std::chrono::steady_clock::now() + 300ms;
        while (std::chrono::steady_clock::now() < until) {
        }
    });
    serveFor(500ms);
    EXPECT_LT(watch.Longest(), 100ms);
}
