#include "qvrtest/cupslab.h"

#include "qvrtest/home.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace qvrtest {

namespace fs = std::filesystem;

namespace {

// Whether a user of no group of the file's can read `path` and reach it through its folders.
bool othersCanRead(const fs::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !(st.st_mode & S_IROTH))
        return false;
    for (fs::path dir = fs::absolute(path).parent_path();; dir = dir.parent_path()) {
        if (::stat(dir.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
        if (dir == dir.root_path())
            return true;
    }
}

// Puts `from` at `to` readable by all: a second link to it where it is readable already (no
// bytes copied: every test that starts a fax queue does this), a copy otherwise.
bool placeReadable(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::remove(to, ec);
    struct stat st {};
    if (::stat(from.c_str(), &st) == 0 && (st.st_mode & S_IROTH) && (st.st_mode & S_IXOTH)) {
        fs::create_hard_link(from, to, ec);
        if (!ec)
            return true;
    }
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec))
        return false;
    ::chmod(to.c_str(), 0755);
    return true;
}

// Places the libraries `program` links from outside the system's folders (the build tree's own)
// in `dir`, readable by all, where the scheduler's user cannot reach them where they are: the
// scheduler runs a filter as its own user, who cannot enter a build tree in a private folder.
// False when the program links none the user cannot reach.
bool placeOwnLibraries(const fs::path& program, const fs::path& dir)
{
    const ChildResult r = runChild("/usr/bin/ldd", {program.string()}, {}, 20000);
    if (!r.ok())
        return false;
    std::vector<std::pair<std::string, std::string>> own; // name, path
    bool unreachable = !othersCanRead(program);
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // "\tlibname.so => /path/libname.so (0x...)"
        const auto arrow = line.find(" => ");
        const auto start = line.find_first_not_of(" \t");
        if (arrow == std::string::npos || start >= arrow)
            continue;
        const std::string name = line.substr(start, arrow - start);
        std::string path = line.substr(arrow + 4);
        path = path.substr(0, path.find(" ("));
        if (path.empty() || path[0] != '/' || path.rfind("/lib/", 0) == 0 || path.rfind("/lib64/", 0) == 0 ||
            path.rfind("/usr/", 0) == 0)
            continue;
        unreachable = unreachable || !othersCanRead(path);
        own.emplace_back(name, path);
    }
    if (own.empty() || !unreachable)
        return false;
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const auto& [name, path] : own)
        if (!placeReadable(path, dir / name))
            return false;
    ::chmod(dir.c_str(), 0755);
    return true;
}

} // namespace

// Writes the scheduler's configuration and starts it.
CupsLab::CupsLab(Options options) : options_(std::move(options))
{
    dir_ = qvrtest::currentHome().root() / "cups";
    for (const char* sub : {"state", "cache", "spool", "tmp", "ppd", "bin/backend", "bin/filter", "jobs"})
        fs::create_directories(dir_ / sub);
    // Backends of every scheme the tests use: each keeps its job's bytes and title in the jobs folder
    // and ends well. Mode 0700 runs them as the scheduler's own user, who can reach the test's home.
    const std::string jobs = (dir_ / "jobs").string();
    for (const char* b : {"usb", "socket", "lpd", "ipp", "ipps", "http", "dnssd", "wsd"}) {
        fs::path f = dir_ / "bin/backend" / b;
        std::ofstream(f) << "#!/bin/sh\n[ $# -ge 5 ] || exit 0\nout='" << jobs
                         << "'/\"$PRINTER.$1\"\nprintf '%s' \"$3\" >\"$out.title\"\n"
                            "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi >\"$out.part\"\n"
                            "mv \"$out.part\" \"$out\"\nexit 0\n";
        ::chmod(f.c_str(), 0700);
    }
    // The fax queue's programs: its filter (run as the scheduler's user, who must reach it and the
    // spool files through the home), its backend (run as root) and the PDF filters before them (with
    // those of text, PostScript and pictures to PDF).
    std::string passEnv; // SetEnv lines of cups-files.conf
    std::error_code ec;
    if (!options_.faxFilter.empty() || !options_.faxBackend.empty() || options_.faxPrograms) {
        fs::permissions(qvrtest::currentHome().root(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        for (const char* f :
             {"pdftopdf", "pdftoraster", "texttopdf", "gstoraster", "imagetopdf", "imagetoraster"})
            fs::create_symlink(fs::path("/usr/lib/cups/filter") / f, dir_ / "bin/filter" / f, ec);
        // gstopdf runs gstoraster through an unquoted $CUPS_SERVERBIN, which a home with a blank
        // splits: it is given the system's program folder, whose gstoraster is the one linked here.
        std::ofstream(dir_ / "bin/filter/gstopdf")
            << "#!/bin/sh\nCUPS_SERVERBIN=/usr/lib/cups exec /usr/lib/cups/filter/gstopdf \"$@\"\n";
        ::chmod((dir_ / "bin/filter/gstopdf").c_str(), 0755);
        if (!options_.faxFilter.empty()) {
            // A filter linking build libraries the scheduler's user cannot reach runs beside copies
            // of them: the scheduler passes no library path, so a script gives it one.
            const fs::path filter = dir_ / "bin/filter/rastertocdrfax", lib = dir_ / "lib";
            if (placeOwnLibraries(options_.faxFilter, lib) && placeReadable(options_.faxFilter, lib / "rastertocdrfax")) {
                std::ofstream(filter) << "#!/bin/sh\nLD_LIBRARY_PATH='" << lib.string() << "' exec '"
                                      << (lib / "rastertocdrfax").string() << "' \"$@\"\n";
                ::chmod(filter.c_str(), 0755);
            } else {
                placeReadable(options_.faxFilter, filter);
            }
        }
        if (!options_.faxBackend.empty()) {
            fs::copy_file(options_.faxBackend, dir_ / "bin/backend/cdrfax",
                          fs::copy_options::overwrite_existing, ec);
            ::chmod((dir_ / "bin/backend/cdrfax").c_str(), 0700);
        }
        // The filters' temporary files.
        fs::permissions(dir_ / "tmp", fs::perms::all | fs::perms::sticky_bit);
        for (const char* v :
             {"QVR_MACHINE_RUNTIME_DIR", "QVR_MACHINE_CONFIG_DIR", "QVR_MACHINE_DATA_DIR",
              "QVR_OBJECT_NAMESPACE", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* value = std::getenv(v); value && *value && !std::strchr(value, '\n'))
                passEnv += std::string("SetEnv ") + v + " " + value + "\n";
    }
    // The scheduler starts every backend through its helper in the server's program folder.
    fs::create_directories(dir_ / "bin/daemon");
    fs::create_symlink("/usr/lib/cups/daemon/cups-exec", dir_ / "bin/daemon/cups-exec", ec);
    for (const char* d : {"", "bin", "bin/backend", "bin/filter", "bin/daemon"})
        ::chmod((dir_ / d).c_str(), 0755);
    port_ = options_.standardPort ? 631 : qvrtest::freePort(address_.ip());
    server_ = address_.ip() + ":" + std::to_string(port_);
    // Its local socket too, as an installed scheduler has: the scheduler names it to its backends,
    // which reach it there (a socket's path has room for 107 bytes).
    const std::string localSocket = (dir_ / "cups.sock").string();
    // A lab with the fax programs has the fax queue's policy for its queues, as an installed fax
    // queue has: the scheduler verifies who prints (the user's credentials on its socket, which
    // the lab's clients then use), and the backend sends a fax only as its verified user's.
    std::string policy;
    const bool fax = !options_.faxFilter.empty() || !options_.faxBackend.empty() || options_.faxPrograms;
    if (fax && localSocket.size() < 100) {
        std::ifstream in(QVR_FAX_QUEUE_POLICY);
        policy.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream(dir_ / "cupsd.conf")
        << "Listen " << server_ << "\n"
        << (localSocket.size() < 100 ? "Listen " + localSocket + "\n" : std::string())
        << "LogLevel warn\nBrowsing No\nBrowseLocalProtocols none\n"
           "WebInterface No\nDefaultAuthType Basic\nDefaultPolicy "
        << (policy.empty() ? "open" : "calder-pcfax")
        << "\n<Policy open>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n"
        << policy << "<Location />\nOrder allow,deny\nAllow all\n</Location>\n";
    if (!policy.empty() || (options_.localServer && localSocket.size() < 100))
        server_ = localSocket;
    const std::string d = dir_.string();
    std::ofstream(dir_ / "cups-files.conf")
        << "ServerRoot " << d << "\nStateDir " << d << "/state\nCacheDir " << d << "/cache\nRequestRoot " << d
        << "/spool\nTempDir " << d << "/tmp\nServerBin " << d << "/bin\nErrorLog " << d
        << "/error_log\nAccessLog " << d << "/access_log\nPageLog " << d
        << "/page_log\nFileDevice Yes\nSandboxing Relaxed\n"
        << passEnv;
    fs::path program = "/usr/sbin/cupsd";
    std::vector<std::string> args{"-f", "-c", (dir_ / "cupsd.conf").string(), "-s",
                                  (dir_ / "cups-files.conf").string()};
    // Started from the main thread, the scheduler is killed with the test process: a test killed
    // on its time-out leaves no scheduler behind on the address it no longer holds. (The signal
    // follows the thread that started the child, so from another thread it starts plain.)
    if (::gettid() == ::getpid() && fs::exists("/usr/bin/setpriv")) {
        args.insert(args.begin(), {"--pdeathsig", "KILL", "--", program.string()});
        program = "/usr/bin/setpriv";
    }
    program_ = program;
    args_ = args;
    started_ = cupsd_.start(program, args);
    if (started_)
        started_ = waitListening();
    ::setenv("CUPS_SERVER", server_.c_str(), 1);
    ::setenv("CUPS_SERVERROOT", d.c_str(), 1);
    cupsSetServer(server_.c_str());
}

// Stops the scheduler by its process id.
CupsLab::~CupsLab()
{
    cupsd_.kill();
    cupsSetServer(nullptr);
    ::unsetenv("CUPS_SERVER");
    ::unsetenv("CUPS_SERVERROOT");
}

bool CupsLab::restart()
{
    ::kill(cupsd_.pid(), SIGTERM);
    const qvrtest::ChildResult stopped = cupsd_.finish(30000);
    started_ = !stopped.timedOut && cupsd_.start(program_, args_) && waitListening();
    return started_;
}

// The files "<printer>.<id>" of the jobs folder, in the order of their ids.
std::vector<CupsLab::Job> CupsLab::jobs(const std::string& printer) const
{
    std::vector<Job> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_ / "jobs", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(printer + ".", 0) != 0)
            continue;
        const std::string id = name.substr(printer.size() + 1);
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        Job job;
        job.id = std::stoi(id);
        std::ifstream bytes(entry.path(), std::ios::binary);
        job.bytes.assign(std::istreambuf_iterator<char>(bytes), {});
        std::ifstream title(entry.path().string() + ".title", std::ios::binary);
        job.title.assign(std::istreambuf_iterator<char>(title), {});
        out.push_back(std::move(job));
    }
    std::sort(out.begin(), out.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
    return out;
}

// The scheduler's error log.
std::string CupsLab::log() const
{
    std::ifstream in(dir_ / "error_log");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An enabled printer with a PPD file, or a raw queue.
bool CupsLab::add(const std::string& name, const std::string& uri, const std::string& ppd)
{
    std::vector<std::string> args{"-p", name, "-E", "-v", uri};
    fs::path file = ppd.empty() ? options_.defaultPpd : fs::path(ppd);
    if (!file.empty() && !file.has_parent_path())
        file = options_.defaultPpd.parent_path() / file;
    if (!file.empty())
        args.insert(args.end(), {"-P", file.string()});
    return lpadmin(args);
}

// Removes a printer.
bool CupsLab::remove(const std::string& name)
{
    return lpadmin({"-x", name});
}

// Makes a printer the default.
bool CupsLab::setDefault(const std::string& name)
{
    return lpadmin({"-d", name});
}

// cupsdisable against the lab's scheduler.
bool CupsLab::stop(const std::string& name)
{
    return qvrtest::runChild("/usr/sbin/cupsdisable", {"-h", server_, name}, {}, 20000).exitCode == 0;
}

// cupsenable against the lab's scheduler.
bool CupsLab::resume(const std::string& name)
{
    return qvrtest::runChild("/usr/sbin/cupsenable", {"-h", server_, name}, {}, 20000).exitCode == 0;
}

// lpadmin -h against the lab's scheduler.
bool CupsLab::lpadmin(std::vector<std::string> args)
{
    args.insert(args.begin(), {"-h", server_});
    return qvrtest::runChild("/usr/sbin/lpadmin", args, {}, 20000).exitCode == 0;
}

// lp against the lab's scheduler.
int CupsLab::lp(std::vector<std::string> args) const
{
    return lpAt(server_, std::move(args));
}

// lp -h against the scheduler; its answer is "request id is <queue>-<id> (1 file(s))".
int lpAt(const std::string& server, std::vector<std::string> args)
{
    args.insert(args.begin(), {"-h", server});
    const ChildResult r = runChild("/usr/bin/lp", args, {{"LC_ALL", "C"}}, 20000);
    const std::string intro = "request id is ";
    const std::size_t at = r.out.find(intro);
    if (r.exitCode != 0 || at == std::string::npos)
        return 0;
    const std::size_t end = r.out.find_first_of(" \n", at + intro.size());
    const std::size_t dash = r.out.rfind('-', end);
    return dash != std::string::npos && dash > at ? std::atoi(r.out.c_str() + dash + 1) : 0;
}

// Waits up to 30 s for the scheduler to accept connections (a few seconds on a loaded machine).
bool CupsLab::waitListening()
{
    for (int i = 0; i < 600; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port_);
        ::inet_pton(AF_INET, address_.ip().c_str(), &a.sin_addr);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (ok)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace qvrtest
