#include "plat/msgloop.h"

#include "plat/msgwindow.h"
#include "plat/terminate.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {
namespace {

// The receiver the waker queues calls to; the waker may still run on a posting thread after the
// thread's last loop object is gone, so it reaches the receiver only under the lock.
struct Target {
    std::mutex& lock;
    QObject* receiver = nullptr;
};

// The thread's loop objects: how many live, and their shared target.
struct ThreadLoop {
    int count = 0;
    std::shared_ptr<Target> target;
};

// A plain pointer: it needs no destruction at thread exit, when other thread-local objects that
// hold loop objects may still go.
thread_local ThreadLoop* t_loop = nullptr;

// Every queued call (capturing nothing) is made under this lock, and its run takes the lock first:
// its making is then ordered before its run and its end for the race checkers, which do not see
// Qt's own locks.
std::mutex& queueLock()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

// The two ends of the pipe the signal handler writes to and the loop reads.
int g_termPipe[2] = {-1, -1};

void onTerminate(int)
{
    const int saved = errno;
    noteTerminateRequested();
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_termPipe[0], &byte, 1);
    errno = saved;
}

void dispatchQueued()
{
    {
        std::lock_guard<std::mutex> made(queueLock());
    }
    dispatchMessages();
}

} // namespace

QtMessageLoop::QtMessageLoop()
{
    if (t_loop) {
        ++t_loop->count;
        return;
    }
    t_loop = new ThreadLoop{1, std::make_shared<Target>(Target{queueLock()})};
    t_loop->target->receiver = new QObject;
    std::weak_ptr<Target> weak = t_loop->target;
    setThreadWaker([weak] {
        auto target = weak.lock();
        if (!target)
            return;
        std::lock_guard<std::mutex> l(target->lock);
        if (target->receiver)
            QMetaObject::invokeMethod(
                target->receiver, [] { dispatchQueued(); }, Qt::QueuedConnection);
    });
}

QtMessageLoop::~QtMessageLoop()
{
    if (!t_loop || --t_loop->count > 0)
        return;
    setThreadWaker({});
    QObject* receiver;
    {
        std::lock_guard<std::mutex> l(t_loop->target->lock);
        receiver = t_loop->target->receiver;
        t_loop->target->receiver = nullptr;
    }
    delete receiver; // its waiting calls go with it
    delete t_loop;
    t_loop = nullptr;
}

void pumpMessagesAndEvents(std::uint64_t ms)
{
    pumpMessages(ms, [] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
}

void serveWindowsOnQtLoop()
{
    thread_local std::unique_ptr<QtMessageLoop> loop;
    if (!loop)
        loop = std::make_unique<QtMessageLoop>();
}

void quitLoopOnTerminate(std::function<void()> end)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || g_termPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_termPipe) != 0) {
        g_termPipe[0] = g_termPipe[1] = -1;
        return;
    }
    auto* notifier = new QSocketNotifier(g_termPipe[1], QSocketNotifier::Read, app);
    if (!end)
        end = [] { QCoreApplication::quit(); };
    QObject::connect(notifier, &QSocketNotifier::activated, app, [end = std::move(end)] {
        char drop[16];
        while (::read(g_termPipe[1], drop, sizeof drop) > 0) {
        }
        end();
    });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace plat
