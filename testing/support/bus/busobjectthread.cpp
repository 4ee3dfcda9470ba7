#include "qvrtest/busobjectthread.h"

#include <QAbstractEventDispatcher>
#include <QDBusConnection>
#include <QDBusError>
#include <QEventLoop>

#include "qvrtest/privatebus.h"

namespace qvrtest {
namespace {

std::atomic<int> g_serial{0};

} // namespace

// Starts the thread and waits until it owns the name or failed to.
BusObjectThread::BusObjectThread(Options options) : options_(std::move(options))
{
    busApp();
    thread_ = std::thread(&BusObjectThread::run, this);
    std::unique_lock<std::mutex> l(lock_);
    ready_.wait(l, [this] { return done_; });
}

// Stops the thread's loop and joins it.
BusObjectThread::~BusObjectThread()
{
    stop_ = true;
    {
        std::lock_guard<std::mutex> l(lock_);
        if (dispatcher_ != nullptr)
            dispatcher_->wakeUp();
    }
    thread_.join();
}

// The thread's connection name once started.
QString BusObjectThread::connectionName() const
{
    std::lock_guard<std::mutex> l(lock_);
    return started_ ? connectionName_ : QString();
}

// A connection of its own, the object and the name, then events until stopped.
void BusObjectThread::run()
{
    const QString name = options_.connectionPrefix + QString::number(g_serial++);
    {
        QEventLoop loop;
        QDBusConnection c = QDBusConnection::connectToBus(QString::fromStdString(options_.address), name);
        std::unique_ptr<QDBusVirtualObject> object = options_.makeObject();
        const auto flags = options_.subPaths ? QDBusConnection::SubPath : QDBusConnection::SingleNode;
        std::string error;
        if (!c.isConnected())
            error = "no bus at " + options_.address;
        else if (!c.registerVirtualObject(options_.path, object.get(), flags))
            error = "object not registered";
        else if (!c.registerService(options_.service))
            error = "name not owned: " + c.lastError().message().toStdString();
        {
            std::lock_guard<std::mutex> l(lock_);
            error_ = error;
            started_ = error.empty();
            dispatcher_ = QAbstractEventDispatcher::instance();
            connectionName_ = name;
            done_ = true;
        }
        ready_.notify_all();
        while (!stop_)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        {
            std::lock_guard<std::mutex> l(lock_);
            dispatcher_ = nullptr;
        }
        c.unregisterService(options_.service);
        c.unregisterObject(options_.path, QDBusConnection::UnregisterTree);
    }
    QDBusConnection::disconnectFromBus(name);
}

} // namespace qvrtest
