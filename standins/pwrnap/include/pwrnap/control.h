// Tests' side of the power-save library: which devices sleep, and the calls the library got.
#pragma once

#include "qvrtest/home.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pwrnaptest {

// One call the library got.
struct Call {
    std::string entry;
    std::string first, second; // the two text arguments (a community is never logged: empty)
    int answer = 0;
};

// Points the library at a state file in the test's temporary home while it lives; every device
// starts awake.
class PowerSaveState {
public:
    PowerSaveState() : path_(qvrtest::currentHome().tmp() / "pwrnap.state")
    {
        write("");
        std::filesystem::remove(callsPath());
        ::setenv("QVR_PWRNAP_STATE", path_.c_str(), 1);
    }
    ~PowerSaveState() { ::unsetenv("QVR_PWRNAP_STATE"); }
    PowerSaveState(const PowerSaveState&) = delete;
    PowerSaveState& operator=(const PowerSaveState&) = delete;

    // Puts the USB device on the port (upper case, as the library gets it) to sleep; waking it
    // answers `wakeAnswer`.
    void sleepUsb(const std::string& port, int wakeAnswer = 0)
    {
        append("usb " + port + " " + std::to_string(wakeAnswer));
    }
    // Puts the network device at the address to sleep; with a community it answers only queries
    // that give that community.
    void sleepNetwork(const std::string& address, const std::string& community = {})
    {
        append("network " + address + (community.empty() ? "" : " " + community));
    }
    // The text the library has written about its calls, whole.
    std::string callLog() const
    {
        std::ifstream in(callsPath());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Wakes every device.
    void wakeAll() { write(""); }
    // Whether the state file still has the device's line.
    bool usbAsleep(const std::string& port) const
    {
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("usb " + port + " ", 0) == 0)
                return true;
        return false;
    }

    // The calls so far, oldest first.
    std::vector<Call> calls() const
    {
        std::vector<Call> out;
        std::ifstream in(callsPath());
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            Call c;
            std::string answer;
            std::getline(fields, c.entry, '\t');
            std::getline(fields, c.first, '\t');
            std::getline(fields, c.second, '\t');
            std::getline(fields, answer);
            c.answer = std::atoi(answer.c_str());
            out.push_back(c);
        }
        return out;
    }
    // Forgets the calls so far.
    void clearCalls() { std::filesystem::remove(callsPath()); }

private:
    std::filesystem::path callsPath() const { return path_.string() + ".calls"; }
    void write(const std::string& text) { std::ofstream(path_, std::ios::trunc) << text; }
    void append(const std::string& line) { std::ofstream(path_, std::ios::app) << line << '\n'; }

    std::filesystem::path path_;
};

} // namespace pwrnaptest
