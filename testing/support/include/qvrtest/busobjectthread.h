// A thread of its own that serves one object on a bus: its own connection to an address, the
// object (made on that thread) at a path, a well-known name, and an event loop until it goes. The
// bus stand-ins of the tests are built on it.
#pragma once

#include <QDBusVirtualObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QAbstractEventDispatcher;

namespace qvrtest {

class BusObjectThread {
public:
    struct Options {
        std::string address;      // the bus
        QString connectionPrefix; // the connection's name, a serial number added
        QString path;             // where the object is served
        bool subPaths = false;    // the object answers the paths below it too
        QString service;          // the name owned
        std::function<std::unique_ptr<QDBusVirtualObject>()> makeObject;
    };

    // Starts the thread and waits until it owns the name or failed to.
    explicit BusObjectThread(Options options);
    // Stops the loop and joins the thread; the name and the connection go on that thread.
    ~BusObjectThread();
    BusObjectThread(const BusObjectThread&) = delete;
    BusObjectThread& operator=(const BusObjectThread&) = delete;

    bool started() const { return started_; }
    const std::string& error() const { return error_; }
    // The thread's connection, for signals from the object; empty when not started.
    QString connectionName() const;

private:
    // The thread: connection, object and name, then events until stopped.
    void run();

    Options options_;
    std::thread thread_;
    mutable std::mutex lock_;
    std::condition_variable ready_;
    bool done_ = false; // the thread finished its start
    QAbstractEventDispatcher* dispatcher_ = nullptr;
    QString connectionName_;
    std::atomic<bool> stop_{false};
    bool started_ = false;
    std::string error_;
};

} // namespace qvrtest
