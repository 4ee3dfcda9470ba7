// Runs the Qt loop, which serves the program's windows, until a condition holds.
#pragma once

#include <QCoreApplication>

#include <chrono>
#include <functional>

namespace qvrtest {

// True once the condition holds, false when `seconds` passed first.
inline bool PumpUntil(const std::function<bool()>& done, int seconds = 60)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace qvrtest
