// The script and the record of the test port modules: one object shared by the test program and
// the modules the I/O manager loads, so a test says what each port does and reads what it was asked.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace twainiotest {

// One call a port was given, or one event of a module ("load", "unload", "create", "destroy").
struct PortCall {
    std::string module; // "net", "direct", "usb"
    std::string op;     // "open", "write", "read", "close" or an event
    unsigned long size = 0;
    unsigned long timeoutMs = 0;
};

struct PortScript {
    std::mutex lock;
    // Modules whose port does not open, and whose factory makes no port.
    std::vector<std::string> openFails, noPort;
    // Bytes moved by the n-th write or read call (n from 0) asked for `size`; all of them by default.
    std::function<unsigned long(const std::string& op, unsigned long size, unsigned long n)> answer;
    std::vector<PortCall> calls;

    // Records one call.
    void record(PortCall call);
    // The calls of one operation, in order.
    std::vector<PortCall> of(const std::string& op);
    // Every record as "module:op", in order.
    std::vector<std::string> trail();
    // Back to the defaults.
    void reset();
};

PortScript& portScript();

} // namespace twainiotest
