#include "plat/qtcallqueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace plat {

namespace {

const QEvent::Type kRunCalls = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

QtCallQueue::QtCallQueue(QObject* parent) : QObject(parent) {}

QtCallQueue::~QtCallQueue() = default;

// Queued under the lock; the event, made under it too, only wakes the object's thread.
void QtCallQueue::Post(std::function<void()> call)
{
    QEvent* wake = nullptr;
    {
        std::lock_guard<std::mutex> l(lock_);
        calls_.push_back(std::move(call));
        wake = new QEvent(kRunCalls);
    }
    QCoreApplication::postEvent(this, wake);
}

// The event read under the lock it was made under; each call taken out under it and run.
bool QtCallQueue::event(QEvent* e)
{
    QEvent::Type type = QEvent::None;
    {
        std::lock_guard<std::mutex> l(lock_);
        type = e->type();
    }
    if (type != kRunCalls)
        return QObject::event(e);
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> l(lock_);
            if (calls_.empty())
                break;
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        // A call may end the queue; the calls after it go with it.
        QPointer<QtCallQueue> alive(this);
        call();
        if (alive.isNull())
            break;
    }
    return true;
}

} // namespace plat
