// The supplies program's command line: "/m:" with a model name and "/p:" with a port name choose
// the device the screen shows first (mode "Special"); every other argument is ignored.
#pragma once

#include <string>
#include <vector>

namespace OrderSupply {

// The device the command line asked for, process-wide.
struct RequestedDevice {
    std::wstring mode = L"Normal";
    std::wstring model;
    std::wstring port;
};

class OsCmdLine {
public:
    // One argument without its leading "/" or "-"; the flag and last-argument indications of the
    // command-line reader are not used.
    void ParseParam(const std::wstring& param, bool isFlag, bool isLast);
    // Every argument after the program's name, each with its "/" or "-" taken off.
    void Parse(const std::vector<std::wstring>& arguments);

    const RequestedDevice& Device() const { return device_; }
    const std::wstring& Mode() const { return device_.mode; }

    // What the program's command line asked for (what the last Publish() gave).
    static const RequestedDevice& Requested();
    // Makes this command line's request the program's.
    void Publish() const;

private:
    RequestedDevice device_;
};

} // namespace OrderSupply
