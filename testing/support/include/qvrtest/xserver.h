// An X server of a test's own (Xvfb): it picks a free display itself and says which on a pipe, so
// parallel tests do not collide. Stopped by its pid.
//
//   qvrtest::XServer display;
//   ASSERT_FALSE(display.name().empty());
//   setenv("DISPLAY", display.name().c_str(), 1);
#pragma once

#include <string>
#include <sys/types.h>

namespace qvrtest {

class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // The display, ":N"; empty when the server did not start.
    const std::string& name() const { return name_; }
    // Points this process and the programs it starts at the display: Qt's X platform with the
    // theme whose tray icons go through the bus (no desktop named).
    void UseForQt() const;

private:
    pid_t pid_ = -1;
    std::string name_;
};

} // namespace qvrtest
