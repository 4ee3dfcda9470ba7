// What the fax-to-PC tests share: a Qt application on the offscreen platform for the tray icon,
// and the time a fake clock slept.
#pragma once

#include <qvrtest/fakeclock.h>

#include <QApplication>

#include <cstdint>
#include <cstdlib>

namespace faxtest {

class OffscreenApp {
public:
    OffscreenApp() : app_((::setenv("QT_QPA_PLATFORM", "offscreen", 1), argc_), argv_) {}

private:
    int argc_ = 1;
    char name_[8] = "fax2pc";
    char* argv_[2] = {name_, nullptr};
    QApplication app_;
};

inline std::uint64_t SleptMs(qvrtest::FakeClock& clock)
{
    std::uint64_t slept = 0;
    for (std::uint64_t ms : clock.sleeps())
        slept += ms;
    return slept;
}

} // namespace faxtest
