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
        {
            std::lock_guard<std::mutex> l(lock_);
            work_.push_back(std::move(work));
        }
        QCoreApplication::postEvent(this, new QEvent(kWorkEvent));
    }

protected:
    // Takes the work out under the lock and runs it.
    bool event(QEvent* e) override
    {
        if (e->type() != kWorkEvent)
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

// The queue of the application's thread, made once.
GuiQueue* queue()
{
    static GuiQueue* q = [] {
        auto* made = new GuiQueue();
        made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return q;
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
