// The desktop's data server for a test: its source registry and address-book factory on the
// test's own session bus.
#pragma once
#include "CSKWABook.h"
#include "plat/folders.h"
#include "qvrtest/privatebus.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

// The data server on a private session bus: its registry and address-book factory started on
// demand from activation files in the test's home, stopped by their pids at the end.
struct DataServer {
    std::unique_ptr<qvrtest::PrivateBus> bus;
    DataServer()
    {
        setenv("GSETTINGS_BACKEND", "memory", 1);
        std::filesystem::path services = plat::userDataDir() / "dbus-1" / "services";
        std::filesystem::create_directories(services);
        for (auto [name, exec] : {std::pair{"Sources5", "/usr/libexec/evolution-source-registry"},
                                  std::pair{"AddressBook10", "/usr/libexec/evolution-addressbook-factory"}})
            std::ofstream(services / ("org.gnome.evolution.dataserver." + std::string(name) + ".service"))
                << "[D-BUS Service]\nName=org.gnome.evolution.dataserver." << name << "\nExec=" << exec
                << "\n";
        bus = std::make_unique<qvrtest::PrivateBus>();
    }
    // Whether the address book answered a connection within 90 s. Its first start (registry,
    // factory, book back end) can take a loaded machine longer than one connection's bound.
    bool WaitUntilServing() const
    {
        const auto by = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (std::chrono::steady_clock::now() < by) {
            CSKWABook probe;
            if (probe.IsUsable())
                return true;
        }
        return false;
    }
    ~DataServer()
    {
        for (const char* name :
             {"org.gnome.evolution.dataserver.AddressBook10", "org.gnome.evolution.dataserver.Sources5"})
            if (auto pid = bus->ownerPid(false, name); pid && *pid > 1)
                ::kill(static_cast<pid_t>(*pid), SIGTERM);
        bus.reset();
    }
};
