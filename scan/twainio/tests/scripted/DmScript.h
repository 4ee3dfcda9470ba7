// The record of the test device-manager library: every call with its arguments, and whether its
// device opens; shared by the test program and the library IoDirect loads.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace twainiotest {

struct DmScript {
    std::mutex lock;
    bool openFails = false;
    std::vector<std::string> calls; // "PortAcquire 153", "DeviceOpen 2 4 1234 5678 name", ...

    // Appends a call.
    void record(std::string call);
    // The calls so far.
    std::vector<std::string> taken();
    // Back to the defaults.
    void reset();
};

DmScript& dmScript();

} // namespace twainiotest
