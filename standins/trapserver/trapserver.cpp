// Stand-in trap server. It owns the shared message block, answers register and unregister messages
// and hands each received trap to every registered application in turn.
//
// Environment: QVR_TRAPSERVER_LISTEN ("address:port", default "0.0.0.0:162") is where traps are
// received. The process id is written to "qvrtrapserver.pid" in the runtime folder.
#include "snmp/TrapMessage.h"

#include "plat/folders.h"
#include "plat/named.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using snmp::_MESSAGE;

namespace {

constexpr const wchar_t* kMapping = L"TrapServerFileMappingObject";
constexpr const wchar_t* kMutex = L"TS-SNMPSharedMemAccessMutex";
constexpr const wchar_t* kRunning = L"TrapServerRunningEvent";
constexpr const wchar_t* kRegEvent = L"TrapServerRegEvent";
constexpr int kDuplicateName = -95;
constexpr int kUnknownName = -111;
constexpr DWORD kMutexMs = 5000;
constexpr DWORD kReadEndMs = 5000;

struct Server {
    plat::SharedMemory block;
    plat::NamedMutex mutex;
    plat::NamedEvent reg;
    std::vector<std::string> apps;
};

// An object name made from an application name and a suffix.
std::wstring objectName(const std::string& app, const char* suffix)
{
    return plat::fromUtf8(app) + plat::fromUtf8(suffix);
}

// Copies the block into or out of the message under the mutex; false when the mutex is not had.
bool withBlock(Server& s, _MESSAGE& m, bool write)
{
    plat::MutexWait w = s.mutex.wait(kMutexMs);
    if (w != plat::MutexWait::acquired && w != plat::MutexWait::abandoned)
        return false;
    if (write)
        std::memcpy(s.block.data(), &m, sizeof m);
    else
        std::memcpy(&m, s.block.data(), sizeof m);
    s.mutex.release();
    return true;
}

// Answers one register or unregister message. The application's answer events must exist already:
// they were made by the application itself, under the same user, so an answer goes only to it.
void handleRegistration(Server& s)
{
    _MESSAGE m{};
    if (!withBlock(s, m, false))
        return;
    if (m.type != snmp::TRAP_MSG_REGISTER && m.type != snmp::TRAP_MSG_UNREGISTER)
        return;
    const std::size_t len = strnlen(m.appName, sizeof m.appName);
    if (len == 0 || len == sizeof m.appName)
        return;
    const std::string app(m.appName, len);
    plat::NamedEvent success, failure;
    if (success.open(objectName(app, "RegSuccess")) != ERROR_SUCCESS ||
        failure.open(objectName(app, "RegFailure")) != ERROR_SUCCESS) {
        plat::tracef("trap server: no answer events for %s\n", app.c_str());
        return;
    }
    auto it = std::find(s.apps.begin(), s.apps.end(), app);
    int status = 0;
    if (m.type == snmp::TRAP_MSG_REGISTER) {
        if (it != s.apps.end())
            status = kDuplicateName;
        else
            s.apps.push_back(app);
    } else {
        if (it == s.apps.end())
            status = kUnknownName;
        else
            s.apps.erase(it);
    }
    if (status == 0) {
        success.set();
        return;
    }
    _MESSAGE reply{};
    reply.type = snmp::TRAP_MSG_REPLY;
    reply.status = status;
    std::memcpy(reply.appName, app.data(), app.size());
    if (withBlock(s, reply, true))
        failure.set();
}

// Hands one trap datagram to every registered application, waiting for each to read it.
void deliverTrap(Server& s, const unsigned char* packet, std::size_t length, const sockaddr_in& from)
{
    _MESSAGE m{};
    m.type = snmp::TRAP_MSG_TRAP;
    std::memcpy(m.packet, packet, length);
    m.packetLength = static_cast<std::int32_t>(length);
    m.sourceType = snmp::TRAP_SOURCE_IPV4;
    inet_ntop(AF_INET, &from.sin_addr, m.sourceText, sizeof m.sourceText);
    for (const std::string& app : s.apps) {
        plat::NamedEvent start, end;
        if (start.open(objectName(app, "TrapReadStartEvent")) != ERROR_SUCCESS ||
            end.open(objectName(app, "TrapReadEndEvent")) != ERROR_SUCCESS)
            continue;
        std::memcpy(m.appName, app.data(), std::min(app.size(), sizeof m.appName - 1));
        if (!withBlock(s, m, true))
            continue;
        start.set();
        end.wait(kReadEndMs);
    }
}

// Opens the UDP socket for traps at "address:port"; -1 on failure.
int openTrapSocket(const std::string& where)
{
    const std::size_t colon = where.rfind(':');
    if (colon == std::string::npos)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    const int port = std::atoi(where.c_str() + colon + 1);
    if (port <= 0 || port > 65535 || inet_pton(AF_INET, where.substr(0, colon).c_str(), &a.sin_addr) != 1)
        return -1;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

volatile std::sig_atomic_t g_stop = 0;

// Asks the main loop to end, so the named objects are closed and removed.
void onStop(int)
{
    g_stop = 1;
}

} // namespace

int main()
{
    std::signal(SIGTERM, onStop);
    std::signal(SIGINT, onStop);
    Server s;
    // A block that exists already belongs to another server (or to someone posing as one): refuse it.
    if (s.block.create(kMapping, sizeof(_MESSAGE)) != ERROR_SUCCESS || s.block.alreadyExisted()) {
        std::fprintf(stderr, "qvrtrapserver: the shared block exists already or cannot be made\n");
        return 1;
    }
    if (s.mutex.create(kMutex) != ERROR_SUCCESS || s.reg.create(kRegEvent, false, false) != ERROR_SUCCESS) {
        std::fprintf(stderr, "qvrtrapserver: cannot make the mutex or the registration event\n");
        return 1;
    }
    const char* listen = std::getenv("QVR_TRAPSERVER_LISTEN");
    const int fd = openTrapSocket(listen && *listen ? listen : "0.0.0.0:162");
    if (fd < 0) {
        std::fprintf(stderr, "qvrtrapserver: cannot receive traps at %s\n", listen ? listen : "0.0.0.0:162");
        return 1;
    }
    {
        std::ofstream pid(plat::runtimeDir() / "qvrtrapserver.pid");
        pid << getpid() << "\n";
    }
    plat::NamedEvent running;
    if (running.create(kRunning, false, false) == ERROR_SUCCESS)
        running.set();

    unsigned char buf[2048];
    while (!g_stop) {
        while (s.reg.wait(0) == plat::SignalWait::signaled)
            handleRegistration(s);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(fd, buf, sizeof buf, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0 || static_cast<std::size_t>(n) > sizeof(_MESSAGE::packet) || from.sin_family != AF_INET)
            continue;
        deliverTrap(s, buf, static_cast<std::size_t>(n), from);
    }
    close(fd);
    std::error_code ec;
    std::filesystem::remove(plat::runtimeDir() / "qvrtrapserver.pid", ec);
    return 0;
}
