// Acting as another user of the system ("nobody") in a child process of a test that runs as root:
// the child moves into a folder of the test's home, gives up root and reaches the sockets there by
// their names in that folder (the home above it is root's alone).
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qvrtest {

// The user id of "nobody" when this test may act as that user (it runs as root); none otherwise.
inline std::optional<std::uint32_t> otherUserId()
{
    const passwd* p = ::getpwnam("nobody");
    if (::geteuid() != 0 || !p)
        return std::nullopt;
    return p->pw_uid;
}

// Moves into the folder and becomes "nobody" (no supplementary groups); false when a step failed.
inline bool becomeOtherUserIn(const std::filesystem::path& folder)
{
    const passwd* p = ::getpwnam("nobody");
    if (!p || ::chdir(folder.c_str()) != 0)
        return false;
    const uid_t uid = p->pw_uid;
    const gid_t gid = p->pw_gid;
    return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 && ::geteuid() == uid;
}

// A SOCK_SEQPACKET connection to the socket of that name in the current folder; -1 on failure.
inline int connectSeqPacketHere(const std::string& name)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (name.size() >= sizeof addr.sun_path)
        return -1;
    std::memcpy(addr.sun_path, name.data(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace qvrtest
