// Sockets of the simulated device that no child process takes along. asio opens and accepts without
// close-on-exec, so a program the test starts (a scheduler, snmpd, ...) would keep the device's
// listeners open, and past the test if it outlives it.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>

#include <boost/system/system_error.hpp>
#include <cerrno>

namespace devsim {

// Opens the acceptor or socket `s` for the protocol with close-on-exec set from the start.
template <class Socket, class Protocol>
void openCloexec(Socket& s, const Protocol& p)
{
    const int fd = ::socket(p.family(), p.type() | SOCK_CLOEXEC, p.protocol());
    if (fd < 0)
        throw boost::system::system_error(errno, boost::system::system_category(), "socket");
    s.assign(p, fd);
}

// Sets close-on-exec on an accepted socket.
template <class Socket>
void keepFromChildren(Socket& s)
{
    ::fcntl(s.native_handle(), F_SETFD, FD_CLOEXEC);
}

} // namespace devsim
