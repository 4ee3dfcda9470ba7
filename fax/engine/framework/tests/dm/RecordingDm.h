// The script of the recording device-manager library the port tests load: every call with its
// arguments, and how the calls answer. The library hands it out through RecordingDmScript.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace fwtest {

struct RecordingDm {
    std::mutex lock;
    std::vector<std::string> calls; // "PortAcquire 80", "DeviceOpen 4 4 6699 15437 QVR F100", ...
    bool acquireFails = false;
    bool openFails = false;
    long writeCount = -1; // the count a write reports: -1 all
    long readCount = -1;  // the count a read reports: -1 all asked
    int failErrno = 0;    // the error a failing call leaves

    // The calls so far, and forgets them.
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> l(lock);
        return std::exchange(calls, {});
    }
};

using RecordingDmScriptFn = RecordingDm* (*)();

} // namespace fwtest
