// A net-snmp agent started by a test on a loopback address of its own, UDP port 161.
#pragma once

#include "plat/process.h"
#include "qvrtest/loopback.h"

#include <filesystem>
#include <map>
#include <string>

namespace snmptest {

// The objects every agent serves under the enterprise tree, besides the standard ones.
constexpr const char* kEnterpriseText = "1.3.6.1.4.1.236.11.5.1.1.0";
constexpr const char* kEnterpriseInteger = "1.3.6.1.4.1.236.11.5.1.2.0";
constexpr const char* kEnterpriseCounter = "1.3.6.1.4.1.236.11.5.1.3.0";

class SnmpdAgent {
public:
    // Writes the configuration (the standard lines plus extraConfig) and starts the agent with the
    // environment's variables added; ready() tells whether it answered in time.
    explicit SnmpdAgent(const std::string& extraConfig = "",
                        const std::map<std::string, std::string>& environment = {});
    ~SnmpdAgent();
    SnmpdAgent(const SnmpdAgent&) = delete;
    SnmpdAgent& operator=(const SnmpdAgent&) = delete;

    bool ready() const { return ready_; }
    const std::string& ip() const { return address_.ip(); }
    const std::filesystem::path& dir() const { return dir_; }
    // The environment for net-snmp's tools: their persistent files in the agent's folder, no MIBs.
    plat::ProcessOptions toolOptions(const std::string& name) const;
    std::string log() const;

private:
    bool waitUntilAnswering(int timeoutMs);

    qvrtest::LoopbackAddress address_;
    std::filesystem::path dir_;
    plat::Process process_;
    bool ready_ = false;
};

// Reads a file into a string.
std::string readFile(const std::filesystem::path& p);

} // namespace snmptest
