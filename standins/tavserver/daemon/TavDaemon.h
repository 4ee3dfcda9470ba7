// The stand-in device-task server as a program: owns the server's name on the system bus, serves
// the task manager and task objects through the stub over its task table, keeps the per-user faces
// that registered and hands each task event to its owner's faces only. Balloon calls are recorded
// with their caller; a face tells of a click on its user's balloon, which the server reports as
// its message-tray task's event. With the test control the clock stands still until a test
// advances it, a test may fire any task's event (with its data bytes) and read the balloon calls.
// Status tasks' devices and scan tasks' scan-request addresses are read by the poller; each read's
// bytes (or its silence) come back to the table on the daemon's thread, as do the printer changes
// the spooler watch sees while a spooler task runs. The machine's tasks' events go to every face.
// The test control may also hand a task's class a status (FireStatus) and ask whether the spooler
// is watched.
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QTimer>

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "TavTestClock.h"
#include "tavbus/TavServerStub.h"
#include "tavserver/TavBalloonCall.h"
#include "tavserver/TavSpoolerWatch.h"
#include "tavserver/TavStatusPoller.h"
#include "tavserver/TavTaskTable.h"

class TavDaemon {
public:
    struct Options {
        std::filesystem::path taskFile;
        bool testControl = false;
    };

    TavDaemon(const QDBusConnection& system, const Options& options);
    ~TavDaemon();
    // Loads the tasks, registers the objects and takes the name; false (with the reason traced)
    // when the name or the path is taken.
    bool Start();

private:
    bool extension(const QDBusMessage& m, const QDBusConnection& c, std::uint32_t caller);
    bool balloon(const QDBusMessage& m, const QDBusConnection& c, std::uint32_t caller);
    HRESULT balloonClicked(std::uint32_t caller, LONG iconId);
    bool testControl(const QDBusMessage& m, const QDBusConnection& c, std::uint32_t caller);
    void deliver(const TavTaskEvent& e);
    QStringList trayTasks(std::uint32_t caller) const;
    void toFaces(std::uint32_t caller, const TavBalloonCall& call);

    QDBusConnection c_;
    Options options_;
    std::shared_ptr<TavTestClock> clock_;
    std::unique_ptr<TavTaskTable> table_;
    std::unique_ptr<TavStatusPoller> poller_;
    std::unique_ptr<TavSpoolerWatch> spooler_;
    std::unique_ptr<TavServerStub> stub_;
    QDBusServiceWatcher faceWatcher_;
    std::map<QString, std::uint32_t> faces_; // unique name -> uid
    std::vector<TavBalloonCall> balloons_;
    QTimer ticker_;
};
