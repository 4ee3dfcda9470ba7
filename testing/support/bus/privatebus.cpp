#include "qvrtest/privatebus.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plat/folders.h"
#include "platbus/activation.h"
#include "platbus/bus.h"

namespace qvrtest {
namespace {

namespace fs = std::filesystem;

// Stops a bus that runs, by its pid.
void endBus(plat::Process& bus)
{
    if (bus.running()) {
        bus.kill();
        bus.wait(5000);
    }
}

// The processes of a group, zombies included, read from /proc.
std::vector<pid_t> groupMembers(pid_t group)
{
    std::vector<pid_t> out;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(e.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // pid (comm) state ppid pgrp ...: the name may hold blanks and parentheses.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        long ppid = 0, pgrp = 0;
        if (rest >> state >> ppid >> pgrp && pgrp == group)
            out.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return out;
}

// Ends what a bus started: every process of its group, asked first and then forced, each reaped
// once it came to this process (the test is the reaper of its orphans, see PrivateBus()). Waits at
// most a second for the group to end when asked, and two and a half more once forced.
void endGroup(pid_t group)
{
    if (group <= 1 || group == ::getpgrp())
        return;
    for (const int signal : {SIGTERM, SIGKILL}) {
        if (::kill(-group, signal) != 0 && errno == ESRCH)
            return;
        for (int i = 0; i < (signal == SIGTERM ? 100 : 250); ++i) {
            const std::vector<pid_t> members = groupMembers(group);
            if (members.empty())
                return;
            for (pid_t m : members)
                ::waitpid(m, nullptr, WNOHANG);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

// The whole of a file.
std::string readAll(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Text fit for an XML element's content.
std::string xmlEscaped(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return out;
}

constexpr const char* kHeader =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>\n";

} // namespace

// The running application, or a core one made for the buses.
QCoreApplication& busApp()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return *app;
    static int argc = 1;
    static char name[] = "qvr_bus_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

PrivateBus::PrivateBus() : PrivateBus(Options{}) {}

// Writes both configurations, starts both buses and sets their addresses.
PrivateBus::PrivateBus(const Options& options)
{
    busApp();
    // What the buses start and leave behind when they end comes to this process, not to PID 1,
    // so that their end can reap it.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The sockets lie in a folder every user can reach, so a test's child running as another user
    // connects too; what it may do there is the policy's business.
    std::string pattern = "/tmp/qvr-bus-" + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        error_ = "cannot make the bus folder";
        return;
    }
    folder_ = pattern;
    std::error_code ec;
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec, ec);
    fs::create_directories(systemServiceDir(), ec);
    fs::create_directories(folder_ / "system.d", ec);
    for (const fs::path& policy : options.systemPolicies)
        fs::copy_file(policy, folder_ / "system.d" / policy.filename(), fs::copy_options::overwrite_existing,
                      ec);

    const std::string me = std::to_string(::getuid());
    std::ostringstream system;
    system << kHeader
           << "<type>system</type>\n<listen>unix:path=" << xmlEscaped((folder_ / "system").string())
           << "</listen>\n<auth>EXTERNAL</auth>\n<servicedir>" << xmlEscaped(systemServiceDir().string())
           << "</servicedir>\n"
           << "<policy context=\"default\">\n<allow user=\"*\"/>\n<deny own=\"*\"/>\n<deny "
              "send_type=\"method_call\"/>\n"
              "<allow send_type=\"signal\"/>\n<allow send_requested_reply=\"true\" "
              "send_type=\"method_return\"/>\n"
              "<allow send_requested_reply=\"true\" send_type=\"error\"/>\n<allow "
              "receive_type=\"method_call\"/>\n"
              "<allow receive_type=\"method_return\"/>\n<allow receive_type=\"error\"/>\n"
              "<allow receive_type=\"signal\"/>\n"
              "<allow send_destination=\"org.freedesktop.DBus\" send_interface=\"org.freedesktop.DBus\"/>\n"
              "<allow send_destination=\"org.freedesktop.DBus\" "
              "send_interface=\"org.freedesktop.DBus.Introspectable\"/>\n"
              "<allow send_destination=\"org.freedesktop.DBus\" "
              "send_interface=\"org.freedesktop.DBus.Properties\"/>\n"
              "</policy>\n"
           << "<policy user=\"" << me << "\">\n<allow own=\"*\"/>\n"
           << (options.strictSystemBus ? "" : "<allow send_type=\"method_call\"/>\n") << "</policy>\n"
           << "<includedir>" << xmlEscaped((folder_ / "system.d").string())
           << "</includedir>\n</busconfig>\n";
    std::ostringstream session;
    session << kHeader
            << "<type>session</type>\n<listen>unix:path=" << xmlEscaped((folder_ / "session").string())
            << "</listen>\n<auth>EXTERNAL</auth>\n<servicedir>"
            << xmlEscaped(plat::bus::sessionServiceDir(true).string()) << "</servicedir>\n<servicedir>"
            << xmlEscaped(plat::bus::sessionServiceDir(false).string()) << "</servicedir>\n"
            << "<policy context=\"default\">\n<allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "<allow eavesdrop=\"true\"/>\n<allow own=\"*\"/>\n</policy>\n</busconfig>\n";
    fs::create_directories(plat::bus::sessionServiceDir(true), ec);
    fs::create_directories(plat::bus::sessionServiceDir(false), ec);
    std::ofstream(folder_ / "system.conf") << system.str();
    std::ofstream(folder_ / "session.conf") << session.str();

    // The addresses are set before the buses start, so what they start reaches these buses only.
    systemAddress_ = "unix:path=" + (folder_ / "system").string();
    sessionAddress_ = "unix:path=" + (folder_ / "session").string();
    for (auto [var, value] : {std::pair{"DBUS_SYSTEM_BUS_ADDRESS", systemAddress_},
                              std::pair{"DBUS_SESSION_BUS_ADDRESS", sessionAddress_}}) {
        const char* old = std::getenv(var);
        saved_[var] = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv(var, value.c_str(), 1);
    }
    if (!startBus("system", (folder_ / "system.conf").string(), system_) ||
        !startBus("session", (folder_ / "session.conf").string(), session_)) {
        stop();
        return;
    }
    started_ = true;
}

// Starts one dbus-daemon and waits (at most 10 s) for the address it prints once it listens.
bool PrivateBus::startBus(const std::string& which, const std::string& config, plat::Process& process)
{
    plat::ProcessOptions o;
    // A group of its own: what it starts on demand is ended with it.
    o.ownProcessGroup = true;
    o.stdoutFile = folder_ / (which + ".address");
    o.stderrFile = folder_ / (which + ".log");
    if (!process.start("dbus-daemon",
                       {"--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"}, o)) {
        error_ = "dbus-daemon not started (errno " + std::to_string(process.error()) + ")";
        return false;
    }
    groups_.push_back(process.pid());
    // Ended by a watcher as well, should this process end without ending it, and the folder with it
    // (as the end of this object removes it).
    const bool keep = std::getenv("QVR_KEEP_TEST_HOME") != nullptr;
    if (!watches_.emplace_back().watch(process.pid(), keep ? fs::path() : folder_)) {
        error_ = "no watcher for the " + which + " bus";
        return false;
    }
    for (int i = 0; i < 1000; ++i) {
        std::string text = readAll(o.stdoutFile);
        if (!text.empty() && text.back() == '\n')
            return true;
        if (!process.running()) {
            error_ = "the " + which + " bus ended: " + readAll(o.stderrFile);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    error_ = "the " + which + " bus gave no address";
    return false;
}

// Both buses stopped, the addresses put back, the folder removed.
PrivateBus::~PrivateBus()
{
    stop();
    for (const auto& [k, v] : saved_) {
        if (v)
            ::setenv(k.c_str(), v->c_str(), 1);
        else
            ::unsetenv(k.c_str());
    }
    if (!folder_.empty() && !std::getenv("QVR_KEEP_TEST_HOME")) {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
}

// Each bus by its pid, then what it started; their watchers once nothing is left to them.
void PrivateBus::stop()
{
    for (plat::Process* p : {&system_, &session_})
        endBus(*p);
    for (pid_t group : groups_)
        endGroup(group);
    groups_.clear();
    watches_.clear();
}

// The session bus's process, stopped by its pid.
void PrivateBus::stopSession()
{
    endBus(session_);
}

// Through platbus's writer; the bus reads its folders again.
bool PrivateBus::addSystemService(const std::string& name, const std::vector<std::string>& exec)
{
    std::string why;
    if (!plat::bus::writeActivationFile(systemServiceDir(), QString::fromStdString(name), exec, &why)) {
        error_ = why;
        return false;
    }
    return true;
}

// Deletes the file.
bool PrivateBus::removeSystemService(const std::string& name)
{
    return plat::bus::removeActivationFile(systemServiceDir(), QString::fromStdString(name));
}

// GetConnectionUnixProcessID of the name's owner.
std::optional<std::uint32_t> PrivateBus::ownerPid(bool system, const std::string& name) const
{
    QDBusConnection c = plat::bus::connection(system ? plat::bus::Bus::System : plat::bus::Bus::Session);
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    m.setArguments({QString::fromStdString(name)});
    QDBusMessage reply = c.call(m, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().toUInt();
}

} // namespace qvrtest
