// The run's device-task server: what the programs of its buses leave behind when they end is reaped,
// not kept as zombies for the rest of the run, and a killed run leaves none of its programs.
#include "qvrtest/child.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The children of every thread of the process that are zombies.
int Zombies(pid_t pid)
{
    int zombies = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "children");
        for (pid_t child = 0; in >> child;) {
            std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
            std::string line;
            std::getline(stat, line);
            const std::size_t close = line.rfind(')');
            zombies += close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
        }
    }
    return zombies;
}

} // namespace

TEST(TavRun, WhatTheBusesProgramsLeaveBehindIsReaped)
{
    const fs::path home = qvrtest::currentHome().root();
    // A service the session bus starts that leaves five short-lived processes behind as it ends.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const fs::path dataHome = xdg ? fs::path(xdg) : home / "data";
    fs::create_directories(dataHome / "dbus-1" / "services");
    std::ofstream(dataHome / "dbus-1" / "services" / "org.qvrtest.Orphans.service")
        << "[D-BUS Service]\nName=org.qvrtest.Orphans\nExec=/bin/sh -c \"for i in 1 2 3 4 5; do sleep 0.2 & done\"\n";
    qvrtest::Child run;
    ASSERT_TRUE(run.start(TAVRUN_PROGRAM, {"--log-dir", home.string()}));
    ASSERT_TRUE(run.waitForOutput("tavrun ready", 60000)) << run.output();
    const std::string out = run.output();
    const std::size_t at = out.find("DBUS_SESSION_BUS_ADDRESS=");
    ASSERT_NE(at, std::string::npos);
    const std::string address = out.substr(at + 25, out.find('\n', at) - at - 25);
    qvrtest::Child send;
    ASSERT_TRUE(send.start("dbus-send", {"--bus=" + address, "--print-reply", "--dest=org.qvrtest.Orphans", "/",
                                         "org.freedesktop.DBus.Peer.Ping"}));
    send.finish(20000);
    // The processes end after 0.2 s; the server looks for them at least once a second.
    int zombies = 0;
    for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        zombies = Zombies(run.pid());
    }
    EXPECT_EQ(zombies, 0);
    // Killed as a time-out kills it, the run leaves neither its buses nor the server nor the face.
    const std::vector<pid_t> started = qvrtest::descendants(run.pid());
    EXPECT_GE(started.size(), 4u);
    run.kill();
    auto left = [&] {
        std::vector<pid_t> out;
        for (pid_t pid : started)
            if (!qvrtest::processEnded(pid))
                out.push_back(pid);
        return out;
    };
    for (int i = 0; i < 500 && !left().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (pid_t pid : left()) {
        std::ifstream cmd("/proc/" + std::to_string(pid) + "/cmdline");
        std::string line;
        std::getline(cmd, line, '\0');
        ADD_FAILURE() << "process " << pid << " (" << line << ") of the killed run is left";
    }
}
