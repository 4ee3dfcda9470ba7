// Message windows on a Qt event loop: while a QtMessageLoop lives, every message queued for the
// windows of the thread that made it wakes that thread's Qt loop, which dispatches them. Several on
// one thread share the one waker, which stays while any of them lives.
#pragma once

#include <cstdint>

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

} // namespace plat
