// The power-save library: tells whether a USB or network device is in its deep power-save state and
// wakes a USB device.
//
// The answers come from the text file named by QVR_PWRNAP_STATE, read on every call; one device a line:
//   usb <PORT> [<wake answer>]   the USB device on that port sleeps; waking it answers <wake answer>
//                                (0 when not given) and removes the line
//   network <ADDRESS> [<COMMUNITY>]
//                                the network device at that address sleeps; with a community it
//                                answers only a query that gives that community, as a device would
// Lines starting with # and unknown lines are skipped. Without the file every device is awake.
// Each call is appended to "<state file>.calls" as: entry TAB argument TAB argument TAB answer. The
// network query's community is a secret: its second argument is always logged empty.
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::mutex g_lock;

// The state file's path, empty when none is set.
std::string statePath()
{
    const char* p = std::getenv("QVR_PWRNAP_STATE");
    return p ? std::string(p) : std::string();
}

// The state file's lines; none when it is missing.
std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The words of one line.
std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The index of the line that names a sleeping device of that kind, or -1.
int findDevice(const std::vector<std::string>& lines, const char* kind, const std::string& name)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> w = words(lines[i]);
        if (w.size() >= 2 && w[0] == kind && w[1] == name)
            return static_cast<int>(i);
    }
    return -1;
}

// Appends one call to the call log beside the state file.
void logCall(const std::string& path, const char* entry, const std::string& a, const std::string& b,
             int answer)
{
    if (path.empty())
        return;
    std::ofstream out(path + ".calls", std::ios::app);
    out << entry << '\t' << a << '\t' << b << '\t' << answer << '\n';
}

// A C text as a string; null is the empty text.
std::string text(const char* s)
{
    return s ? std::string(s) : std::string();
}

} // namespace

extern "C" {

// 1 when the USB device on the port is in power-save, else 0.
int isMicroPowerSaveMode_USB(const char* modelCode, const char* portName)
{
    std::lock_guard<std::mutex> l(g_lock);
    const std::string path = statePath();
    const std::string port = text(portName);
    int answer = 0;
    if (!path.empty() && !port.empty())
        answer = findDevice(readLines(path), "usb", port) >= 0 ? 1 : 0;
    logCall(path, "isMicroPowerSaveMode_USB", text(modelCode), port, answer);
    return answer;
}

// Wakes the USB device on the port; returns once it is awake. 0, or the answer the state file gives.
int WakeUpAndWait_USB(const char* modelCode, const char* portName)
{
    std::lock_guard<std::mutex> l(g_lock);
    const std::string path = statePath();
    const std::string port = text(portName);
    int answer = 0;
    if (!path.empty() && !port.empty()) {
        std::vector<std::string> lines = readLines(path);
        int at = findDevice(lines, "usb", port);
        if (at >= 0) {
            std::vector<std::string> w = words(lines[at]);
            if (w.size() >= 3)
                answer = std::atoi(w[2].c_str());
            lines.erase(lines.begin() + at);
            std::ofstream out(path, std::ios::trunc);
            for (const std::string& line : lines)
                out << line << '\n';
        }
    }
    logCall(path, "WakeUpAndWait_USB", text(modelCode), port, answer);
    return answer;
}

#ifndef PWRNAP_WITHOUT_NETWORK
// 1 when the network device at the address is asleep, else 0.
int isMicroPowerSaveMode_Network(const char* address, const char* community)
{
    std::lock_guard<std::mutex> l(g_lock);
    const std::string path = statePath();
    const std::string ip = text(address);
    int answer = 0;
    if (!path.empty() && !ip.empty()) {
        std::vector<std::string> lines = readLines(path);
        int at = findDevice(lines, "network", ip);
        if (at >= 0) {
            std::vector<std::string> w = words(lines[at]);
            answer = w.size() < 3 || w[2] == text(community) ? 1 : 0;
        }
    }
    logCall(path, "isMicroPowerSaveMode_Network", ip, std::string(), answer);
    return answer;
}
#endif

} // extern "C"
