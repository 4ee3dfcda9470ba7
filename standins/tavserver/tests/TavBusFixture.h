// A private system and session bus with the stand-in server startable on the system bus (its test
// control on), the per-user face and receivers to start, for the tests that go through the buses.
#pragma once

#include <QDBusMessage>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plat/guid.h"
#include "plat/process.h"
#include "plat/types.h"
#include "qvrtest/child.h"
#include "qvrtest/privatebus.h"

namespace tavtest {

class TavBusFixture {
public:
    // Starts the buses with the shipped policy and the server's activation file; `server` false
    // leaves the file out. With `strict` the test's user is held to the shipped policy too, with
    // only the server's test control allowed beside it. `testControl` false starts the server on the
    // real clock, without its test control.
    explicit TavBusFixture(bool server = true, bool strict = false, bool testControl = true);
    ~TavBusFixture();

    bool started() const { return bus_.started(); }
    const std::string& error() const { return bus_.error(); }
    qvrtest::PrivateBus& bus() { return bus_; }

    // Starts the face, its output in `folder` (the test's temporary folder when empty), and waits
    // until it registered with the server.
    bool StartFace(const std::filesystem::path& folder = {});
    // Waits at most `ms` for the face to end by itself, and its exit code (-1 when it runs on).
    int WaitFaceEnded(std::uint32_t ms);
    // A receiver for the class, logging to `log`, started by the session bus on demand.
    bool AddReceiver(const CLSID& clsid, const std::filesystem::path& log,
                     const std::vector<std::string>& extra = {});
    // A running task of the monitor record whose action record names the class: its number, 0 when
    // the server did not take it.
    ULONG AddTask(const std::vector<BYTE>& monitor, const CLSID& actionClass);
    // The server's test control: Advance(ms), Fire(task, value) or FireData(task, value, bytes).
    HRESULT Control(const char* method, const QVariantList& args);
    // The balloon calls the server recorded, one line each.
    std::vector<std::string> Balloons();
    // Ends the server (SIGTERM to its pid) and waits until its name is free.
    bool StopServer();

private:
    qvrtest::PrivateBus bus_;
    std::optional<plat::Process> face_;
    // Ends the face's group should this process end without ending the face.
    qvrtest::GroupWatch faceWatch_;
};

// The lines of a log once it has at least `count` of them (at most 10 s).
std::vector<std::string> WaitForLines(const std::filesystem::path& log, std::size_t count);

} // namespace tavtest
