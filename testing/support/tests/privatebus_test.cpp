// The private buses end what they started on demand.
#include "qvrtest/privatebus.h"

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

// A service started by each bus that never takes its name and ignores the end of its bus, with a
// child of its own: once the buses are gone, neither is left, not even unreaped.
TEST(PrivateBus, EndsWhatItsBusesStartedAndLeavesNoProcess)
{
    std::vector<std::pair<long, long>> started; // pid and group
    {
        qvrtest::PrivateBus bus;
        ASSERT_TRUE(bus.started()) << bus.error();
        const fs::path script = bus.folder() / "lingers.sh";
        const fs::path out = bus.folder() / "pids";
        std::ofstream(script) << "#!/bin/sh\ntrap '' TERM\nsleep 600 &\necho $! > \"" << out.string()
                              << ".$1.child\"\necho $$ > \"" << out.string() << ".$1\"\nexec sleep 600\n";
        fs::permissions(script, fs::perms::owner_all);
        ASSERT_TRUE(bus.addSystemService("org.qvr.Test.Lingers", {script.string(), "system"})) << bus.error();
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
        for (const char* which : {"system", "session"}) {
            const fs::path pid = out.string() + "." + which;
            for (int i = 0; i < 1000 && (numberIn(pid) == 0 || numberIn(pid.string() + ".child") == 0); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (const fs::path& file : {pid, fs::path(pid.string() + ".child")}) {
                const long n = numberIn(file);
                ASSERT_GT(n, 1) << file;
                started.emplace_back(n, groupOf(n));
                EXPECT_GT(started.back().second, 1) << file;
            }
        }
    }
    for (const auto& [pid, group] : started)
        EXPECT_NE(groupOf(pid), group) << "process " << pid << " of the bus's group is left";
}

} // namespace
