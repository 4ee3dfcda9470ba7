#include "statusmonui/TaskbarScreen.h"

#include <QGuiApplication>
#include <QScreen>

#include <mutex>

namespace {

// The test's screen, under its lock.
struct TestScreen {
    std::mutex lock;
    std::optional<TaskbarScreen> screen;
};

// The process's one test setting.
TestScreen& testScreen()
{
    static TestScreen t;
    return t;
}

} // namespace

// The test's screen, else the primary screen's geometry and work area.
TaskbarScreen TaskbarScreen::Current()
{
    {
        TestScreen& t = testScreen();
        std::lock_guard<std::mutex> l(t.lock);
        if (t.screen)
            return *t.screen;
    }
    TaskbarScreen s;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        s.geometry = screen->geometry();
        s.available = screen->availableGeometry();
    }
    return s;
}

// Kept for the process.
void TaskbarScreen::SetForTests(const std::optional<TaskbarScreen>& screen)
{
    TestScreen& t = testScreen();
    std::lock_guard<std::mutex> l(t.lock);
    t.screen = screen;
}

// The side the work area leaves free, the whole length of the screen.
QRect TaskbarScreen::Taskbar() const
{
    if (available.isEmpty() || available == geometry)
        return {};
    if (available.bottom() < geometry.bottom())
        return QRect(QPoint(geometry.left(), available.bottom() + 1), geometry.bottomRight());
    if (available.top() > geometry.top())
        return QRect(geometry.topLeft(), QPoint(geometry.right(), available.top() - 1));
    if (available.right() < geometry.right())
        return QRect(QPoint(available.right() + 1, geometry.top()), geometry.bottomRight());
    if (available.left() > geometry.left())
        return QRect(geometry.topLeft(), QPoint(available.left() - 1, geometry.bottom()));
    return {};
}
