// Message windows on a Qt event loop: while a QtMessageLoop lives, every message queued for the
// windows of the thread that made it wakes that thread's Qt loop, which dispatches them. Several on
// one thread share the one waker, which stays while any of them lives.
#pragma once

#include <cstdint>
#include <functional>

namespace plat {

class QtMessageLoop {
public:
    // On the thread whose Qt loop serves its windows (the GUI thread, or a QThread's own).
    QtMessageLoop();
    // On the same thread.
    ~QtMessageLoop();
    QtMessageLoop(const QtMessageLoop&) = delete;
    QtMessageLoop& operator=(const QtMessageLoop&) = delete;
};

// Serves the calling thread's window messages and its Qt events until `ms` have passed on the
// process's clock.
void pumpMessagesAndEvents(std::uint64_t ms);

// Serves the calling thread's windows from its Qt loop from now until the thread ends: the thread's
// one QtMessageLoop, made at the first call.
void serveWindowsOnQtLoop();

// From now on SIGTERM and SIGINT run `end` on the application's Qt loop (QCoreApplication::quit()
// when none is given), so that the program's own end runs; one that comes before the loop runs is
// served as soon as it runs, and one that comes after it has ended is dropped. Each one also sets
// plat::terminateRequested(), which a run that holds up the loop reads. Called on the loop's
// thread once the application exists; later calls change nothing.
void quitLoopOnTerminate(std::function<void()> end = {});

} // namespace plat
