#include "plat/msgloop.h"

#include "plat/msgwindow.h"

#include <QCoreApplication>
#include <QObject>

#include <mutex>

namespace plat {

// The receiver the waker queues calls to; the waker may still run on a posting thread after the
// loop object is gone, so it reaches the receiver only under the lock.
struct QtMessageLoop::Target {
    std::mutex lock;
    QObject* receiver = nullptr;
};

QtMessageLoop::QtMessageLoop() : target_(std::make_shared<Target>())
{
    target_->receiver = new QObject;
    std::weak_ptr<Target> weak = target_;
    setThreadWaker([weak] {
        auto target = weak.lock();
        if (!target)
            return;
        std::lock_guard<std::mutex> l(target->lock);
        if (target->receiver)
            QMetaObject::invokeMethod(
                target->receiver, [] { dispatchMessages(); }, Qt::QueuedConnection);
    });
}

QtMessageLoop::~QtMessageLoop()
{
    setThreadWaker({});
    QObject* receiver;
    {
        std::lock_guard<std::mutex> l(target_->lock);
        receiver = target_->receiver;
        target_->receiver = nullptr;
    }
    delete receiver; // its waiting calls go with it
}

void pumpMessagesAndEvents(std::uint64_t ms)
{
    pumpMessages(ms, [] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
}

} // namespace plat
