// The tray configurator as a child against the stand-in daemon on private buses: the program laid
// out in a folder of this test with a SystemTray.xml of the test's choosing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "TavBusFixture.h"
#include "common/TavTaskManager.h"

namespace traytest {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The tray file the tests install: icon 7 (index 2, a bare file name, the title's OEM key), and a
// menu under HKLM-free per-user keys given without a root name.
std::string DefaultTrayXml();

// The record of the recorder (standins/argrecorder) once one was written, at most 10 s; the record
// is taken away for the next start.
std::string TakeRecord(const std::filesystem::path& record);

class PennantLab {
public:
    // The buses with the daemon; the program with the given tray file (none when empty). With
    // `strict` the system bus holds the test's user to the shipped policy.
    explicit PennantLab(const std::string& trayXml = DefaultTrayXml(), bool strict = false);

    bool started() const { return bus_.started(); }
    tavtest::TavBusFixture& bus() { return bus_; }
    const std::filesystem::path& programDir() const { return program_; }
    // Runs Pennant.exe with the arguments (at most 30 s).
    RunResult Run(const std::vector<std::string>& args);
    // The product's task numbers on the daemon.
    std::vector<ULONG> Tasks();
    // A task's monitor record.
    std::vector<BYTE> Monitor(ULONG task);
    // The user's SystemTray.xml.
    std::string UserTrayXml() const;

private:
    tavtest::TavBusFixture bus_;
    std::filesystem::path program_;
};

} // namespace traytest
