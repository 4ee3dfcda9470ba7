// The private buses end what they started on demand, also when their test is killed.
#include "qvrtest/privatebus.h"

#include "qvrtest/child.h"

#include "platbus/activation.h"
#include "platbus/bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// The number in a file, 0 while there is none.
long numberIn(const fs::path& file)
{
    std::ifstream in(file);
    long n = 0;
    in >> n;
    return n;
}

// The process group of a live or unreaped process; -1 once it is gone.
long groupOf(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat) || stat.rfind(')') == std::string::npos)
        return -1;
    std::istringstream rest(stat.substr(stat.rfind(')') + 1));
    char state = 0;
    long ppid = 0, pgrp = 0;
    return rest >> state >> ppid >> pgrp ? pgrp : -1;
}

// Starts on each bus a service that never takes its name and ignores SIGTERM, with a child of its
// own; their pids (service and child, the system bus's first), none when one did not start.
std::vector<long> startLingering(qvrtest::PrivateBus& bus)
{
    const fs::path script = bus.folder() / "lingers.sh";
    const fs::path out = bus.folder() / "pids";
    std::ofstream(script) << "#!/bin/sh\ntrap '' TERM\nsleep 600 &\necho $! > \"" << out.string()
                          << ".$1.child\"\necho $$ > \"" << out.string() << ".$1\"\nexec sleep 600\n";
    fs::permissions(script, fs::perms::owner_all);
    if (!bus.addSystemService("org.qvr.Test.Lingers", {script.string(), "system"}))
        return {};
    const fs::path sessionServices = plat::bus::sessionServiceDir(true);
    fs::create_directories(sessionServices);
    std::ofstream(sessionServices / "org.qvr.Test.Lingers.service")
        << "[D-BUS Service]\nName=org.qvr.Test.Lingers\nExec=" << script.string() << " session\n";
    for (const auto which : {plat::bus::Bus::System, plat::bus::Bus::Session}) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("StartServiceByName"));
        m.setArguments({QStringLiteral("org.qvr.Test.Lingers"), 0u});
        plat::bus::connection(which).asyncCall(m);
    }
    std::vector<long> pids;
    for (const char* which : {"system", "session"}) {
        const fs::path pid = out.string() + "." + which;
        for (int i = 0; i < 1000 && (numberIn(pid) == 0 || numberIn(pid.string() + ".child") == 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const fs::path& file : {pid, fs::path(pid.string() + ".child")}) {
            if (numberIn(file) <= 1)
                return {};
            pids.push_back(numberIn(file));
        }
    }
    return pids;
}

// What each bus started, lingering: once the buses are gone, none of it is left, not even unreaped.
TEST(PrivateBus, EndsWhatItsBusesStartedAndLeavesNoProcess)
{
    std::vector<std::pair<long, long>> started; // pid and group
    {
        qvrtest::PrivateBus bus;
        ASSERT_TRUE(bus.started()) << bus.error();
        const std::vector<long> pids = startLingering(bus);
        ASSERT_EQ(pids.size(), 4u);
        for (long pid : pids) {
            started.emplace_back(pid, groupOf(pid));
            EXPECT_GT(started.back().second, 1) << pid;
        }
    }
    for (const auto& [pid, group] : started)
        EXPECT_NE(groupOf(pid), group) << "process " << pid << " of the bus's group is left";
}

// The child side: buses with lingering services, kept until the parent kills this process.
TEST(PrivateBusChild, DISABLED_KilledWithItsBuses)
{
    ASSERT_EQ(qvrtest::childRole(), "killed");
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    ASSERT_EQ(startLingering(bus).size(), 4u);
    qvrtest::childSay("buses ready in " + bus.folder().string());
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

// A test process killed mid-test, as a time-out kills it, runs no destructor: its buses and what
// they started end all the same, within seconds, and their folder goes.
TEST(PrivateBus, ATestKilledMidTestLeavesNoProcess)
{
    qvrtest::Child child;
    ASSERT_TRUE(
        child.startSelf("PrivateBusChild.DISABLED_KilledWithItsBuses", {{qvrtest::kChildRoleVar, "killed"}}));
    ASSERT_TRUE(child.waitForOutput("buses ready in ", 30000)) << child.kill().describe();
    const std::string out = child.output();
    const std::size_t at = out.find("buses ready in ") + 15;
    const fs::path folder = out.substr(at, out.find('\n', at) - at);
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    // Two buses, their watchers and four lingering processes.
    const std::vector<pid_t> started = qvrtest::descendants(child.pid());
    EXPECT_GE(started.size(), 8u);
    child.kill();
    for (int i = 0; i < 500; ++i) {
        bool left = false;
        for (pid_t pid : started) {
            ::waitpid(pid, nullptr, WNOHANG); // what came to this process, should it reap orphans
            left = left || !qvrtest::processEnded(pid);
        }
        if (!left && !fs::exists(folder))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (pid_t pid : started)
        EXPECT_TRUE(qvrtest::processEnded(pid)) << "process " << pid << " of the killed test is left";
    EXPECT_FALSE(fs::exists(folder)) << folder;
}

} // namespace
