// Work handed from the program's threads to the GUI thread through a queue of our own: the
// caller goes on (Post) or waits for the work to be done (Run). The hand-over is under a mutex, so
// each piece of work is ordered after what the caller did before.
#pragma once

#include <functional>

namespace Alert {

// Runs the work on the GUI thread later; without an application it is dropped.
void PostToGui(std::function<void()> work);
// Runs the work on the GUI thread and waits for it; on the GUI thread (or without an application)
// it runs at once.
void RunOnGui(std::function<void()> work);

} // namespace Alert
