#include "alertcore/GuiQueue.h"

#include "plat/qtcallqueue.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <mutex>

namespace Alert {

namespace {

// Made as the program loads, on its main thread, which runs the application: no other thread
// writes it before the GUI thread reads it.
plat::QtCallQueue g_queue;

// The queue of the application's thread.
plat::QtCallQueue* queue()
{
    return &g_queue;
}

} // namespace

// Later, on the GUI thread.
void PostToGui(std::function<void()> work)
{
    if (QCoreApplication::instance() == nullptr)
        return;
    queue()->Post(std::move(work));
}

// On the GUI thread, waited for.
void RunOnGui(std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    queue()->Post([&] {
        work();
        std::lock_guard<std::mutex> l(lock);
        finished = true;
        done.notify_one();
    });
    std::unique_lock<std::mutex> l(lock);
    done.wait(l, [&] { return finished; });
}

} // namespace Alert
