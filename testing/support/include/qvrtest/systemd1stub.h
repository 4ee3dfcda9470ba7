// A small stand-in of the service manager on the private system bus (PrivateBus): it owns
// org.freedesktop.systemd1 and answers, from its own thread, the manager's StartUnit, StopUnit,
// EnableUnitFiles, DisableUnitFiles, Reload and GetUnit and each known unit's ActiveState,
// RequiredBy, BoundBy and WantedBy, recording every call.
//
//   qvrtest::Systemd1Stub systemd;
//   ASSERT_TRUE(systemd.started()) << systemd.error();
//   systemd.addUnit("faxrelay.service", {"multi-user.target"});
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qvrtest/busobjectthread.h"

namespace qvrtest {

class Systemd1Stub {
public:
    Systemd1Stub();
    ~Systemd1Stub();
    Systemd1Stub(const Systemd1Stub&) = delete;
    Systemd1Stub& operator=(const Systemd1Stub&) = delete;

    bool started() const { return bus_->started(); }
    const std::string& error() const { return bus_->error(); }

    // A unit the manager knows, inactive and disabled, wanted by the given units.
    void addUnit(const std::string& name, std::vector<std::string> wantedBy = {});
    // The units that require or bind a known unit.
    void setRequiredBy(const std::string& name, std::vector<std::string> requiredBy,
                       std::vector<std::string> boundBy = {});
    // A known unit's state; one that ignores stops stays "deactivating" after StopUnit.
    void setActiveState(const std::string& name, const std::string& state);
    void ignoreStops(const std::string& name);
    bool enabled(const std::string& name) const;
    std::string activeState(const std::string& name) const;
    // The calls so far, as "Member name" ("StartUnit faxrelay.service", "Reload").
    std::vector<std::string> calls() const;

    struct Unit {
        bool enabled = false;
        std::string active = "inactive";
        std::vector<std::string> wantedBy;
        std::vector<std::string> requiredBy;
        std::vector<std::string> boundBy;
        bool ignoresStops = false;
    };
    struct State {
        std::mutex lock;
        std::map<std::string, Unit> units;
        std::vector<std::string> calls;
    };

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<BusObjectThread> bus_;
};

} // namespace qvrtest
