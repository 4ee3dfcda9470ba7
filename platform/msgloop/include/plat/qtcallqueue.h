// Calls handed from workers to the thread of a Qt object: each waits in a queue under a lock of
// our own, and a plain event only wakes that thread, which runs the calls in their order. The
// lock orders each call after what its worker did before it, which Qt's own event queue does not
// show the thread checker.
#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

class QEvent;

namespace plat {

class QtCallQueue : public QObject {
public:
    // Serves the thread it is made on (or its parent's).
    explicit QtCallQueue(QObject* parent = nullptr);
    // Calls not yet run go with it.
    ~QtCallQueue() override;
    QtCallQueue(const QtCallQueue&) = delete;
    QtCallQueue& operator=(const QtCallQueue&) = delete;

    // From any thread: runs the call on the object's thread later, after those posted before it.
    void Post(std::function<void()> call);

protected:
    // Runs the calls queued so far, one at a time, so that a call that runs a loop of its own keeps
    // the order of the later ones; a call may delete the queue.
    bool event(QEvent* e) override;

private:
    std::mutex lock_;
    std::deque<std::function<void()>> calls_;
};

} // namespace plat
