// The waiting loop of the SNMP sessions: one select over the sockets of a set of open sessions on
// the calling thread, their answers and time-outs processed as they come.
#pragma once

#include "snmp/SSNMPSession.h"

#include <memory>

namespace VeltorFramework::SNMPSDK2 {

namespace Inner {
class SSNMPReactorImpl;
}

class SSNMPReactor {
public:
    SSNMPReactor();
    ~SSNMPReactor();
    SSNMPReactor(const SSNMPReactor&) = delete;
    SSNMPReactor& operator=(const SSNMPReactor&) = delete;

    // Serves the session from now on; nothing beyond 64 sessions, nothing for one already served.
    void addSession(const SSNMPSession& session);
    bool removeSession(const SSNMPSession& session);
    unsigned sessionCount() const;
    unsigned maxSessions() const { return 64; }
    // Serves the sessions for at most the milliseconds: false at once when no session has a
    // request pending, true when the time is used up.
    bool run(unsigned milliseconds);

private:
    std::unique_ptr<Inner::SSNMPReactorImpl> impl_;
};

} // namespace VeltorFramework::SNMPSDK2
