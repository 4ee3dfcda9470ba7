// A private system bus and a private session bus for one test: two dbus-daemon processes started
// from configuration files of our own, listening in a folder of the test's own, with both
// addresses set in the environment while the object lives (the programs the buses start see the
// test's home). Both are stopped by their pids at the end, and with them what they started: each
// bus leads a process group of its own, and the test's process reaps what is left of it. A test
// process that ends without that (killed by a time-out, crashed, _exit) leaves nothing either: a
// watcher of each group ends it then and removes the folder (qvrtest::GroupWatch).
//
//   qvrtest::PrivateBus bus;
//   ASSERT_TRUE(bus.started()) << bus.error();
//   bus.addSystemService("org.qvr.C...", {program, "--test-control"});   // started on demand
//
// The system bus holds to the system's usual rules for every user but this one: others may only
// call the bus itself and what the policy files given in Options allow. With `strictSystemBus` this
// user is held to them as well (it may still own any name). The session bus allows everything. Activation files come from the test's system service folder (systemServiceDir()),
// and, for the session bus, from the user's and the machine's folders of platbus.
#pragma once

#include <QCoreApplication>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plat/process.h"
#include "qvrtest/child.h"

#include <sys/types.h>

namespace qvrtest {

// The application object Qt's bus connections need, made on first use (an existing one is kept).
QCoreApplication& busApp();

class PrivateBus {
public:
    struct Options {
        // Policy files the system bus reads, as a real bus reads system.d.
        std::vector<std::filesystem::path> systemPolicies;
        // This user makes no call the policy files do not allow.
        bool strictSystemBus = false;
    };

    PrivateBus();
    explicit PrivateBus(const Options& options);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool started() const { return started_; }
    const std::string& error() const { return error_; }
    const std::string& systemAddress() const { return systemAddress_; }
    const std::string& sessionAddress() const { return sessionAddress_; }
    // The buses' own folder: every user can reach a name in it, none can list it.
    const std::filesystem::path& folder() const { return folder_; }
    // The folder the system bus takes its activation files from.
    std::filesystem::path systemServiceDir() const { return folder_ / "system-services"; }

    // Writes an activation file for the system bus; false when it cannot be written.
    bool addSystemService(const std::string& name, const std::vector<std::string>& exec);
    // Removes it again.
    bool removeSystemService(const std::string& name);
    // Ends the session bus (its pid), as a session's end does; its clients lose their connections.
    // What it started is ended with the object.
    void stopSession();
    // The pid of a name's owner on the system or the session bus; none when nothing owns it.
    std::optional<std::uint32_t> ownerPid(bool system, const std::string& name) const;

private:
    bool startBus(const std::string& which, const std::string& config, plat::Process& process);
    void stop();

    std::filesystem::path folder_;
    plat::Process system_;
    plat::Process session_;
    std::string systemAddress_;
    std::string sessionAddress_;
    std::map<std::string, std::optional<std::string>> saved_;
    // The buses' process groups (their first pids), and their watchers.
    std::vector<pid_t> groups_;
    std::vector<GroupWatch> watches_;
    bool started_ = false;
    std::string error_;
};

} // namespace qvrtest
