#include "alertcore/GuiQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace Alert {

namespace {

const QEvent::Type kWorkEvent = static_cast<QEvent::Type>(QEvent::User + 71);

// The GUI thread's end of the queue: each event runs the work queued so far.
class GuiQueue : public QObject {
public:
    // Queued under the lock; an event wakes the GUI thread.
    void Push(std::function<void()> work)
    {
        QEvent* wake = nullptr;
        {
            // The event is made under the lock too: the GUI thread reads it only after taking it.
            std::lock_guard<std::mutex> l(lock_);
            work_.push_back(std::move(work));
            wake = new QEvent(kWorkEvent);
        }
        QCoreApplication::postEvent(this, wake);
    }

protected:
    // Takes the work out under the lock and runs it.
    bool event(QEvent* e) override
    {
        QEvent::Type type = QEvent::None;
        {
            std::lock_guard<std::mutex> l(lock_);
            type = e->type();
        }
        if (type != kWorkEvent)
            return QObject::event(e);
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard<std::mutex> l(lock_);
                if (work_.empty())
                    break;
                work = std::move(work_.front());
                work_.pop_front();
            }
            work();
        }
        return true;
    }

private:
    std::mutex lock_;
    std::deque<std::function<void()>> work_;
};

// Made as the program loads, on its main thread, which runs the application: no other thread
// writes it before the GUI thread reads it.
GuiQueue g_queue;

// The queue of the application's thread.
GuiQueue* queue()
{
    return &g_queue;
}

} // namespace

// Later, on the GUI thread.
void PostToGui(std::function<void()> work)
{
    if (QCoreApplication::instance() == nullptr)
        return;
    queue()->Push(std::move(work));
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
    queue()->Push([&] {
        work();
        std::lock_guard<std::mutex> l(lock);
        finished = true;
        done.notify_one();
    });
    std::unique_lock<std::mutex> l(lock);
    done.wait(l, [&] { return finished; });
}

} // namespace Alert
