// A small stand-in of the login manager on the private system bus (PrivateBus): it owns
// org.freedesktop.login1 and answers, from its own thread, the manager's GetSessionByPID, seat0's
// ActiveSession and each session's Id, from the sessions a test gives it; it sends the manager's
// PrepareForSleep when asked. Its Inhibit hands out the write end of a pipe per inhibitor, so the
// test sees how many are still held.
//
//   qvrtest::Login1Stub login;
//   ASSERT_TRUE(login.started()) << login.error();
//   login.addSession("c1", ::getpid());
//   login.setActiveSession("c1");
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "qvrtest/busobjectthread.h"

namespace qvrtest {

class Login1Stub {
public:
    Login1Stub();
    ~Login1Stub();
    Login1Stub(const Login1Stub&) = delete;
    Login1Stub& operator=(const Login1Stub&) = delete;

    bool started() const { return bus_->started(); }
    const std::string& error() const { return bus_->error(); }

    // A session; the process joins it (a process is in one session).
    void addSession(const std::string& id, std::uint32_t pid);
    // Whether the session is locked (its LockedHint).
    void setLocked(const std::string& id, bool locked);
    // seat0's active session; an empty id for none.
    void setActiveSession(const std::string& id);
    // The manager's PrepareForSleep signal: true before the system sleeps, false after it woke.
    bool prepareForSleep(bool start);

    // The inhibitors taken whose descriptor someone still holds, as "what:who:why:mode".
    std::vector<std::string> heldInhibitors() const;

    // What the object answers from, read under its lock.
    struct State {
        struct Inhibitor {
            std::string text;
            int readEnd = -1;
        };
        std::mutex lock;
        std::vector<Inhibitor> inhibitors;
        std::map<std::uint32_t, std::string> sessionOfPid;
        std::map<std::string, bool> sessions;
        std::set<std::string> locked;
        std::string active;
    };

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<BusObjectThread> bus_;
};

} // namespace qvrtest
