#include "qvrtest/netlab.h"
#include "qvrtest/required.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sched.h>
#include <sstream>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qvrtest {

namespace {

namespace fs = std::filesystem;

// Host links take a /30 each out of 10.200.0.0/16.
constexpr int kLinkSlots = 16384;

// The iproute2 program.
std::string ipProgram()
{
    return fs::exists("/usr/sbin/ip") ? "/usr/sbin/ip" : "ip";
}

// The folder for scratch files: the test's temporary folder, else /tmp.
fs::path scratchDir()
{
    const char* tmp = std::getenv("TMPDIR");
    return fs::path(tmp && *tmp ? tmp : "/tmp");
}

// A new, empty scratch file of this process (mode 0600).
fs::path scratchFile(const char* stem)
{
    std::string path = (scratchDir() / (std::string(stem) + ".XXXXXX")).string();
    int fd = mkstemp(path.data());
    if (fd >= 0)
        close(fd);
    return path;
}

// The whole content of a file; empty if it cannot be read.
std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Takes a free host-link slot, locked for the life of the returned descriptor; -1 when none is free.
int lockLinkSlot(int& slot)
{
    const std::string dir = "/tmp/qvr-netlab-locks";
    if (mkdir(dir.c_str(), 01777) == 0 || errno == EEXIST)
        chmod(dir.c_str(), 01777);
    std::random_device rd;
    const int first = static_cast<int>(rd() % kLinkSlots);
    for (int i = 0; i < kLinkSlots; ++i) {
        const int n = (first + i) % kLinkSlots;
        int fd = open((dir + "/" + std::to_string(n)).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            slot = n;
            return fd;
        }
        close(fd);
    }
    return -1;
}

// The address of one of a host-link slot's /30 (offset 1 for the host, 2 for the namespace).
std::string slotAddress(int slot, int offset)
{
    return "10.200." + std::to_string(slot / 64) + "." + std::to_string(slot % 64 * 4 + offset);
}

} // namespace

// Runs a program to its end, with the input fed to its standard input; true when it exited with 0.
bool runCommand(const std::vector<std::string>& args, std::string* error, std::uint32_t timeoutMs,
                const std::string& input)
{
    if (args.empty())
        return false;
    plat::ProcessOptions o;
    o.stderrFile = scratchFile("netlab-err");
    if (!input.empty()) {
        o.stdinFile = scratchFile("netlab-in");
        std::ofstream(o.stdinFile, std::ios::binary) << input;
    }
    plat::Process p;
    bool ok = false;
    if (!p.start(args.front(), std::vector<std::string>(args.begin() + 1, args.end()), o)) {
        if (error)
            *error = args.front() + " cannot start: errno " + std::to_string(p.error());
    } else {
        const auto waited = p.wait(timeoutMs);
        if (waited == plat::Process::WaitResult::TimedOut) {
            p.kill();
            p.wait(5000);
        }
        ok = waited == plat::Process::WaitResult::Exited && p.exitCode() == 0;
        if (!ok && error)
            *error = args.front() +
                     (waited == plat::Process::WaitResult::TimedOut ? " timed out: " : " failed: ") +
                     readAll(o.stderrFile);
    }
    std::error_code ec;
    fs::remove(o.stderrFile, ec);
    if (!o.stdinFile.empty())
        fs::remove(o.stdinFile, ec);
    return ok;
}

// Names this lab's namespaces after the process and a counter; with OwnNetwork the calling thread
// moves into a network namespace of its own, its loopback up.
NetLab::NetLab(HostSide side)
{
    static std::atomic<int> labs{0};
    prefix_ = "qvr" + std::to_string(getpid()) + "-" + std::to_string(labs++) + "-";
    if (side != HostSide::OwnNetwork)
        return;
    callerNetwork_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    std::string err;
    if (callerNetwork_ < 0 || unshare(CLONE_NEWNET) != 0) {
        probed_ = -1;
        error_ = std::string("no network namespace of the test's own: ") + std::strerror(errno);
    } else if (!runCommand({ipProgram(), "link", "set", "lo", "up"}, &err)) {
        probed_ = -1;
        error_ = "the own network's loopback does not come up: " + err;
    }
}

// Kills the programs, then removes the host links and the namespaces.
NetLab::~NetLab()
{
    for (auto& p : programs_) {
        if (p->running()) {
            p->kill();
            p->wait(5000);
        }
    }
    std::string commands;
    for (const std::string& name : hostLinks_)
        commands += "link del " + name + "\n";
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
        commands += "netns del " + *it + "\n";
    if (!commands.empty())
        runCommand({ipProgram(), "-force", "-batch", "-"}, nullptr, 60000, commands);
    for (int fd : linkLocks_)
        close(fd);
    std::error_code ec;
    for (const std::string& file : scratch_)
        fs::remove(file, ec);
    if (callerNetwork_ >= 0) {
        setns(callerNetwork_, CLONE_NEWNET);
        close(callerNetwork_);
    }
}

// Records why a step failed; false.
bool NetLab::fail(const std::string& why)
{
    error_ = why;
    return false;
}

// True when CI=true is set.
bool NetLab::required()
{
    return everyTestRequired();
}

// Tries once to make and remove a namespace.
bool NetLab::available()
{
    if (probed_ == 0) {
        const std::string probe = prefix_ + "probe";
        std::string err;
        if (runCommand({ipProgram(), "netns", "add", probe}, &err)) {
            runCommand({ipProgram(), "netns", "del", probe});
            probed_ = 1;
        } else {
            probed_ = -1;
            error_ = err.empty() ? "ip netns add failed" : err;
        }
    }
    return probed_ == 1;
}

// Runs ip's commands, one a line, in the namespace (the host's when empty).
bool NetLab::batch(const std::string& ns, const std::string& commands)
{
    std::vector<std::string> args{ipProgram()};
    if (!ns.empty())
        args.insert(args.end(), {"-n", ns});
    args.insert(args.end(), {"-batch", "-"});
    std::string err;
    if (!runCommand(args, &err, 60000, commands))
        return fail(err);
    return true;
}

// Makes one namespace with its loopback up.
std::string NetLab::addNamespace(const std::string& suffix)
{
    const std::string ns = prefix_ + suffix;
    std::string err;
    if (!runCommand({ipProgram(), "netns", "add", ns}, &err)) {
        fail(err);
        return {};
    }
    made_.push_back(ns);
    if (!batch(ns, "link set lo up\n"))
        return {};
    return ns;
}

// Runs a command inside the namespace.
bool NetLab::exec(const std::string& ns, const std::vector<std::string>& args, std::string* error,
                  std::uint32_t timeoutMs)
{
    std::vector<std::string> all{ipProgram(), "netns", "exec", ns};
    all.insert(all.end(), args.begin(), args.end());
    return runCommand(all, error, timeoutMs);
}

// Starts a program inside the namespace; ip replaces itself with the program, so the pid is its own.
plat::Process* NetLab::start(const std::string& ns, const std::vector<std::string>& args,
                             const plat::ProcessOptions& options)
{
    std::vector<std::string> all{"netns", "exec", ns};
    all.insert(all.end(), args.begin(), args.end());
    auto p = std::make_unique<plat::Process>();
    if (!p->start(ipProgram(), all, options)) {
        fail("cannot start ip netns exec: errno " + std::to_string(p->error()));
        return nullptr;
    }
    programs_.push_back(std::move(p));
    return programs_.back().get();
}

// Runs fn on a thread that joined the namespace, checked by the inode of its namespace.
bool NetLab::run(const std::string& ns, const std::function<void()>& fn)
{
    bool joined = false;
    std::thread t([&] {
        const std::string path = "/run/netns/" + ns;
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat want {
        }, now{};
        if (setns(fd, CLONE_NEWNET) == 0 && fstat(fd, &want) == 0 &&
            stat("/proc/thread-self/ns/net", &now) == 0 && want.st_ino == now.st_ino) {
            joined = true;
            fn();
        }
        close(fd);
    });
    t.join();
    return joined;
}

// Makes the hub with its bridge and the members on it, with as few ip runs as it can.
bool NetLab::makeBridge(std::size_t members, bool ipv6)
{
    if (!hub_.empty() || members > maxMembers)
        return fail("one bridge of at most 1000 members per lab");
    hub_ = addNamespace("hub");
    if (hub_.empty())
        return false;
    std::vector<std::string> names;
    std::string adds;
    for (std::size_t i = 0; i < members; ++i) {
        names.push_back(prefix_ + "m" + std::to_string(i));
        adds += "netns add " + names.back() + "\n";
    }
    if (!adds.empty() && !batch("", adds))
        return false;
    made_.insert(made_.end(), names.begin(), names.end());
    std::string hub = std::string("link add br0 type bridge\naddr add ") + hubIp + "/16 dev br0\n";
    if (ipv6)
        hub += std::string("link set br0 addrgenmode none\naddr add ") + hubLinkLocal +
               "/64 dev br0 nodad\naddr add " + hubIp6 + "/64 dev br0 nodad\n";
    hub += "link set br0 up\nroute add default dev br0\n";
    for (std::size_t i = 0; i < members; ++i) {
        const std::string port = std::string("p").append(std::to_string(i));
        hub += "link add " + port + " type veth peer name eth0 netns " + names[i] + "\nlink set " + port +
               " master br0\n" + (ipv6 ? "link set " + port + " addrgenmode none\n" : "") + "link set " + port +
               " up\n";
    }
    if (!batch(hub_, hub))
        return false;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ok{true};
    std::string firstError;
    std::mutex errorLock;
    auto worker = [&] {
        for (std::size_t i; ok && (i = next++) < members;) {
            std::string err;
            std::string commands = "addr add " + memberIp(i) + "/16 dev eth0\n";
            if (ipv6)
                commands += "link set eth0 addrgenmode none\naddr add " + memberLinkLocal(i) +
                            "/64 dev eth0 nodad\naddr add " + memberIp6(i) + "/64 dev eth0 nodad\n";
            commands += "link set eth0 up\nlink set lo up\n";
            if (!runCommand({ipProgram(), "-n", names[i], "-batch", "-"}, &err, 60000, commands)) {
                std::lock_guard<std::mutex> g(errorLock);
                if (ok.exchange(false))
                    firstError = err;
            }
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t k = 0; k < std::min<std::size_t>(8, members); ++k)
        workers.emplace_back(worker);
    for (auto& w : workers)
        w.join();
    if (!ok)
        return fail(firstError);
    members_ = std::move(names);
    return true;
}

// Makes the namespace and its veth pair to the host, both ends addressed and up.
bool NetLab::addReachable(const std::string& suffix, Link& link)
{
    if (probed_ < 0)
        return fail(error_);
    int slot = 0;
    const int lock = lockLinkSlot(slot);
    if (lock < 0)
        return fail("no free host link");
    linkLocks_.push_back(lock);
    link.ns = addNamespace(suffix);
    if (link.ns.empty())
        return false;
    link.hostIf = "qvh" + std::to_string(slot);
    link.hostIp = slotAddress(slot, 1);
    link.nsIp = slotAddress(slot, 2);
    hostLinks_.push_back(link.hostIf);
    // A pair left behind by a test that died holding this slot goes first.
    runCommand({ipProgram(), "link", "del", link.hostIf});
    if (!batch("", "link add " + link.hostIf + " type veth peer name eth0 netns " + link.ns + "\naddr add " +
                       link.hostIp + "/30 dev " + link.hostIf + "\nlink set " + link.hostIf + " up\n"))
        return false;
    return batch(link.ns, "addr add " + link.nsIp + "/30 dev eth0\nlink set eth0 up\n");
}

// Makes the namespace with the host's hosts file and an empty resolver configuration beside it.
bool NetLab::addHost(const std::string& suffix, const std::string& hostname, const std::string& hosts,
                     Host& host)
{
    host.ns = addNamespace(suffix);
    if (host.ns.empty())
        return false;
    host.hostname = hostname;
    host.hostsFile = scratchFile("netlab-hosts").string();
    host.resolvConf = scratchFile("netlab-resolv").string();
    scratch_.push_back(host.hostsFile);
    scratch_.push_back(host.resolvConf);
    std::ofstream(host.hostsFile, std::ios::binary) << hosts;
    return true;
}

// A thread of its own: private mounts with the host's files over /etc/hosts and /etc/resolv.conf,
// its own host name, then the network namespace.
bool NetLab::runOnHost(const Host& host, const std::function<void()>& fn)
{
    std::string why;
    std::thread t([&] {
        const std::string path = "/run/netns/" + host.ns;
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            why = "cannot open " + path;
            return;
        }
        struct stat want {
        }, now{};
        // The mounts must not reach the machine's own tree: everything is made private first.
        if (unshare(CLONE_FS | CLONE_NEWNS | CLONE_NEWUTS) != 0)
            why = std::string("unshare: ") + std::strerror(errno);
        else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            why = std::string("private mounts: ") + std::strerror(errno);
        else if (mount(host.hostsFile.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0 ||
                 mount(host.resolvConf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
            why = std::string("bind mount: ") + std::strerror(errno);
        else if (sethostname(host.hostname.data(), host.hostname.size()) != 0)
            why = std::string("sethostname: ") + std::strerror(errno);
        else if (setns(fd, CLONE_NEWNET) != 0 || fstat(fd, &want) != 0 ||
                 stat("/proc/thread-self/ns/net", &now) != 0 || want.st_ino != now.st_ino)
            why = "cannot join " + host.ns;
        close(fd);
        if (why.empty())
            fn();
    });
    t.join();
    if (!why.empty())
        return fail(why);
    return true;
}

} // namespace qvrtest
