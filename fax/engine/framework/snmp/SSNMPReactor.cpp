// The SNMP reactor.
#include "snmp/SSNMPReactor.h"

#include "core/SLogger.h"
#include "core/SStopwatch.h"

#include "plat/clock.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>

#include <cerrno>
#include <new>
#include <set>

namespace VeltorFramework::SNMPSDK2 {
namespace Inner {

class SSNMPReactorImpl {
public:
    std::set<void*> handles;

    bool run(unsigned total);
};

namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_SNMP_SDK2");
}

// A large descriptor set that frees itself.
struct LargeSet {
    netsnmp_large_fd_set set;
    LargeSet() { netsnmp_large_fd_set_init(&set, FD_SETSIZE); }
    ~LargeSet() { netsnmp_large_fd_set_cleanup(&set); }
    LargeSet(const LargeSet&) = delete;
    LargeSet& operator=(const LargeSet&) = delete;
};

bool earlier(const timeval& a, const timeval& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_usec < b.tv_usec);
}

} // namespace

bool SSNMPReactorImpl::run(unsigned total)
{
    SStopwatch watch;
    unsigned remaining = total;
    LargeSet readSet;
    for (;;) {
        timeval limit{static_cast<time_t>(remaining / 1000), static_cast<suseconds_t>((remaining % 1000) * 1000)};
        int numfds = 0;
        std::size_t idle = 0;
        {
            SSNMPLibraryLock hold;
            NETSNMP_LARGE_FD_ZERO(&readSet.set);
            for (void* h : handles) {
                int block = 0, fds = 0;
                timeval t = limit;
                snmp_sess_select_info2_flags(h, &fds, &readSet.set, &t, &block, NETSNMP_SELECT_NOALARMS);
                if (fds > numfds)
                    numfds = fds;
                if (block)
                    ++idle;
                else if (earlier(t, limit))
                    limit = t;
            }
        }
        if (idle == handles.size())
            return false;
        int n = netsnmp_large_fd_set_select(numfds, &readSet.set, nullptr, nullptr, &limit);
        if (n < 0) {
            int e = errno;
            log().print(L"[ERROR] Inner::SSNMPReactorImpl::run: select error: %d", e);
            std::uint32_t spent = watch.elapsed();
            if (spent < total)
                plat::sleepMs(total - spent);
            return true;
        }
        std::set<void*> pass = handles;
        {
            SSNMPLibraryLock hold;
            for (void* h : pass) {
                if (n > 0)
                    snmp_sess_read2(h, &readSet.set);
                else
                    snmp_sess_timeout(h);
            }
        }
        std::uint32_t spent = watch.elapsed();
        if (spent >= total)
            return true;
        remaining = total - spent;
    }
}

} // namespace Inner

SSNMPReactor::SSNMPReactor() : impl_(new (std::nothrow) Inner::SSNMPReactorImpl()) {}

SSNMPReactor::~SSNMPReactor() = default;

void SSNMPReactor::addSession(const SSNMPSession& session)
{
    if (!impl_ || !session.handle() || impl_->handles.size() >= maxSessions())
        return;
    impl_->handles.insert(session.handle());
}

bool SSNMPReactor::removeSession(const SSNMPSession& session)
{
    return impl_ && impl_->handles.erase(session.handle()) > 0;
}

unsigned SSNMPReactor::sessionCount() const
{
    return impl_ ? static_cast<unsigned>(impl_->handles.size()) : 0;
}

bool SSNMPReactor::run(unsigned milliseconds)
{
    return impl_ ? impl_->run(milliseconds) : false;
}

} // namespace VeltorFramework::SNMPSDK2
