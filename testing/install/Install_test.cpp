// The suite as cmake --install leaves it: every program and library finds its libraries by itself,
// and the files the machine's services read are where they read them; set up by its set-up script
// on a root folder of the test, with a private scheduler, the fax services started as their units
// say and the simulated device as the fax device, a PDF printed to the fax queue is sent.
#include "FaxJobOutcome.h"
#include "TestPdf.h"
#include "fax_agents.h"

#include "devsim/device.h"
#include "qvrtest/child.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"
#include "qvrtest/localuser.h"
#include "qvrtest/loopback.h"
#include "qvrtest/notifieritem.h"
#include "qvrtest/privatebus.h"
#include "qvrtest/statusnotifierwatcher.h"
#include "qvrtest/xserver.h"

#include <faxagent/IFaxAgent.h>

#include <faxcommon/FaxPipeMessage.h>
#include <faxcommon/PipeClient.h>
#include <faxcommon/StoredFax.h>
#include <faxcore/FaxRecords.h>
#include <faxcore/TelvoTypes.h>

#include <plat/com_connection.h>
#include <plat/hex.h>
#include <plat/pipe.h>
#include <plat/text.h>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr char kPrefix[] = "/opt/qvr";

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The build installed into `root` under the prefix: the folder of the prefix in it.
fs::path installInto(const fs::path& root, std::string& log)
{
    const qvrtest::ChildResult r = qvrtest::runChild(
        QVR_CMAKE, {"--install", QVR_BUILD_DIR, "--prefix", kPrefix}, {{"DESTDIR", root.string()}}, 120000);
    log = r.describe();
    return r.ok() ? root / fs::path(kPrefix).relative_path() : fs::path();
}

bool isElf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, 4) && std::string(magic, 4) == "\x7f" "ELF";
}

TEST(InstalledTree, EveryProgramAndLibraryFindsItsLibrariesAndTheServicesFilesAreThere)
{
    std::string log;
    const fs::path prefix = installInto(qvrtest::currentHome().root() / "root", log);
    ASSERT_FALSE(prefix.empty()) << log;

    // No library is found only through the loader's search path of the environment.
    int elves = 0;
    std::string unresolved;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(prefix)) {
        if (!e.is_regular_file() || e.is_symlink() || !isElf(e.path()))
            continue;
        ++elves;
        const qvrtest::ChildResult r =
            qvrtest::runChild("/usr/bin/env", {"-u", "LD_LIBRARY_PATH", "/usr/bin/ldd", e.path().string()}, {}, 30000);
        std::istringstream lines(r.out + r.err);
        for (std::string line; std::getline(lines, line);)
            if (line.find("not found") != std::string::npos)
                unresolved += e.path().lexically_relative(prefix).string() + ":" + line + "\n";
    }
    EXPECT_EQ(unresolved, "");
    for (const char* shipped : {"bin/FaxRelay", "bin/faxportd", "bin/FaxSheetHost", "bin/FaxDriverUI.so",
                                "lib/libplat.so", "lib/FaxCore.so", "lib/cups/filter/rastertocdrfax",
                                "lib/cups/backend/cdrfax", "bin/Oldwatch.dat", "bin/MgrMLang/Mgr_en.trs",
                                "share/qvr/oldwatch/QVR M5521cdn/OPTS.DAT",
                                "share/qvr/oldwatch/QVR M5521cdn/lang/panel_en.trs",
                                "bin/HTML Layouts/DeviceSettings.htm", "bin/HTML Layouts_RTL/DeviceSettings.htm",
                                "bin/HTML Layouts_RTL/home.html"})
        EXPECT_TRUE(fs::is_regular_file(prefix / shipped)) << shipped;
    EXPECT_GT(elves, 0);

    // The services' user, their units naming the installed programs, the bus files and the agent's
    // autostart entry.
    EXPECT_NE(readFile(prefix / "lib/sysusers.d/qvrfax.conf").find("u qvrfax "), std::string::npos);
    for (const auto& [unit, program] : {std::pair{"faxrelay.service", "FaxRelay"}, {"faxportd.service", "faxportd"}}) {
        const std::string text = readFile(prefix / "lib/systemd/system" / unit);
        EXPECT_NE(text.find("\nExecStart=" + std::string(kPrefix) + "/bin/" + program + "\n"), std::string::npos)
            << unit << ":\n" << text;
        EXPECT_NE(text.find("\nUser=qvrfax\n"), std::string::npos) << unit;
    }
    EXPECT_NE(readFile(prefix / "share/qvr/autostart/calder-fax-watch-agent.desktop")
                  .find("\nExec=" + std::string(kPrefix) + "/bin/FaxWatchAgent\n"),
              std::string::npos);
    for (const char* busFile : {"share/dbus-1/system.d/org.qvr.C24EE1E72BE2449438F91DA637552CE5B.conf",
                                "share/dbus-1/system-services/org.qvr.C24EE1E72BE2449438F91DA637552CE5B.service",
                                "share/dbus-1/services/org.qvr.C24EE1E72BE2449438F91DA637552CE5B.Face.service"})
        EXPECT_TRUE(fs::is_regular_file(prefix / busFile)) << busFile;
}

// The installed main program's first screen, offscreen as CI's picture check takes the build's: the
// saved list's simulated device, its details read back from the picture by Tesseract.
TEST(InstalledTree, TheMainProgramOpensOnTheDevicesDetails)
{
    if (!fs::exists("/usr/bin/tesseract")) {
        const char* ci = std::getenv("CI");
        ASSERT_FALSE(ci && std::string(ci) == "true") << "no tesseract, which CI installs";
        GTEST_SKIP() << "no tesseract";
    }
    std::string log;
    const fs::path prefix = installInto(qvrtest::currentHome().root() / "root", log);
    ASSERT_FALSE(prefix.empty()) << log;
    for (const char* page : {"DetailedInfo.htm", "DetailedInfo.js", "SummaryInfo.xslt", "OID.xml",
                             "jobaccounting.xslt", "linktoprogram.xslt", "noinformation.xslt", "images"})
        EXPECT_TRUE(fs::exists(prefix / "bin/HTML Layouts" / page)) << page;

    qvrtest::LoopbackAddress address;
    devsim::Options options = devsim::Options::at(address.ip());
    options.snmpResponder = true;
    devsim::Device device(devsim::loadDescription(fs::path(QVR_SOURCE_DIR) / "testing/devsim/fixtures/default.xml"),
                          options);
    device.start();
    const std::string ip = address.ip();
    // The serial number the device answers: another one is another device at the address.
    const std::string record =
        "<printerinfo serialnumber=\"VQX7000123\" ipaddress=\"" + ip + "\" portname=\"IP_" + ip +
        "\" printername=\"Simulated device\" modelname=\"QVR M5521cdn\" "
        "fullmodelname=\"QVR M5521cdn\" manufacturer=\"QVR\" status=\"2\" "
        "extdevid=\"MFG:QVR;MDL:QVR M5521cdn;\" isqvrsupported=\"1\" isinfoavailable=\"1\" "
        "position=\"1\"/>";
    const fs::path folder = qvrtest::currentHome().dataHome() / "Calder/Wexley";
    fs::create_directories(folder);
    std::ofstream(folder / "Config.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QVRConfig><section id=\"UI\">"
                                         << "<devicelist>" << record << "</devicelist><selectedprinter>" << record
                                         << "</selectedprinter></section></QVRConfig>\n";
    // Chromium inside the web engine frees objects through a base of another size, as CI's run allows.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const fs::path shots = qvrtest::currentHome().root() / "shots";
    const qvrtest::ChildResult run = qvrtest::runChild(
        prefix / "bin/Calder.Application", {"/T=1"},
        {{"QT_QPA_PLATFORM", "offscreen:configfile=" QVR_SOURCE_DIR "/testing/support/offscreen/desktop.json"},
         {"QVR_SCREENSHOT_DIR", shots.string()},
         {"QVR_QUIT_AFTER_SCREENSHOT", "1"},
         {"QVR_SCREENSHOT_DELAY_MS", "8000"},
         {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":new_delete_type_mismatch=0"}},
        120000);
    ASSERT_TRUE(run.ok()) << run.describe();
    const fs::path picture = shots / "Calder.Application.png";
    ASSERT_TRUE(fs::is_regular_file(picture)) << run.describe();
    std::error_code ec;
    fs::create_directories(fs::path(QVR_BUILD_DIR) / "screenshots", ec);
    fs::copy_file(picture, fs::path(QVR_BUILD_DIR) / "screenshots/installed-Calder.Application.png",
                  fs::copy_options::overwrite_existing, ec);
    const qvrtest::ChildResult text = qvrtest::runChild("/usr/bin/tesseract", {picture.string(), "stdout"}, {}, 60000);
    ASSERT_TRUE(text.ok()) << text.describe();
    EXPECT_EQ(text.out.find("404"), std::string::npos) << text.out;
    for (const char* shown : {"Printer Information", "QVR M5521cdn", "Page Count 12847"})
        EXPECT_NE(text.out.find(shown), std::string::npos) << shown << " not in:\n" << text.out;
}

// What a unit file says of its service.
struct Unit {
    std::string user;
    std::string execStart;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::string> runtimeDirectories; // below /run
    std::vector<std::string> stateDirectories;   // below /var/lib
    std::string umask = "0022";
};

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

Unit readUnit(const fs::path& file)
{
    Unit unit;
    std::istringstream lines(readFile(file));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "User")
            unit.user = value;
        else if (key == "ExecStart")
            unit.execStart = value;
        else if (key == "Environment" && value.find('=') != std::string::npos)
            unit.environment.emplace_back(value.substr(0, value.find('=')), value.substr(value.find('=') + 1));
        else if (key == "RuntimeDirectory")
            unit.runtimeDirectories = words(value);
        else if (key == "StateDirectory")
            unit.stateDirectories = words(value);
        else if (key == "UMask")
            unit.umask = value;
    }
    return unit;
}

// A user of this machine made for the test.
using OrdinaryUser = qvrtest::LocalUser;

// The arguments of unshare that run `command` in a mount namespace of its own where the install
// prefix is the root's (this machine's parent of it out of sight), so that it finds its tree as the
// root's machine names it; with the umask given, else the caller's.
std::vector<std::string> inRootsView(const fs::path& root, const std::vector<std::string>& command,
                                     const std::string& umask = {})
{
    const fs::path prefix = kPrefix;
    const std::string script = "mount -t tmpfs none " + prefix.parent_path().string() + " && mkdir -p " +
                               prefix.string() + " && mount --bind '" +
                               (root / prefix.relative_path()).string() + "' " + prefix.string() +
                               (umask.empty() ? std::string() : " && umask " + umask) + " && exec \"$@\"";
    std::vector<std::string> args{"--mount", "--propagation", "private", "/bin/sh", "-c", script, "sh"};
    args.insert(args.end(), command.begin(), command.end());
    return args;
}

// A service of the installed tree started as its unit says, on the root: the unit's environment
// alone (its folders inside the root), its runtime and state folders made, its program from the
// root's install prefix as that machine names it (bound there in a mount namespace of the service's
// own), with its umask, as its user (or the user given to stand in for it on a machine without
// that user) where the test may switch to it.
class Service {
public:
    Service(const fs::path& root, const fs::path& unitFile, std::string standIn = {})
        : root_(root), unit_(readUnit(unitFile)), name_(unitFile.filename()), standIn_(std::move(standIn))
    {
    }

    bool start(std::string& why)
    {
        const passwd* user = unit_.user.empty() ? nullptr : ::getpwnam(unit_.user.c_str());
        if (!user && !standIn_.empty())
            user = ::getpwnam(standIn_.c_str());
        const bool switchUser = user && ::geteuid() == 0;
        if (!unit_.user.empty() && !switchUser)
            std::fprintf(stderr, "%s runs as %s, which %s: it runs as the current user\n", name_.c_str(),
                         unit_.user.c_str(),
                         user ? "the test, not root, cannot switch to" : "this machine does not have");
        for (const auto& [base, names] : {std::pair{"run", unit_.runtimeDirectories}, {"var/lib", unit_.stateDirectories}})
            for (const std::string& n : names) {
                fs::create_directories(root_ / base / n);
                if (switchUser && ::chown((root_ / base / n).c_str(), user->pw_uid, user->pw_gid) != 0)
                    return (why = "cannot give " + n + " to " + unit_.user), false;
            }
        // The machine as the service sees it: its folders are those of the root.
        std::vector<std::string> args{"-i", "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
                                      "QVR_MACHINE_CONFIG_DIR=" + (root_ / "etc/qvr").string(),
                                      "QVR_MACHINE_DATA_DIR=" + (root_ / "var/lib/qvr").string(),
                                      "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (root_ / "run/dbus/system_bus_socket").string()};
        // The machine's scheduler (the test's, which faxportd asks whether it cancelled a job).
        for (const char* pass :
             {"QVR_OBJECT_NAMESPACE", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "CUPS_SERVER", "QVR_TRACE"})
            if (const char* v = std::getenv(pass))
                args.push_back(std::string(pass) + "=" + v);
        for (const auto& [k, v] : unit_.environment)
            args.push_back(k + "=" + (v.rfind('/', 0) == 0 ? (root_ / fs::path(v).relative_path()).string() : v));
        const std::vector<std::string> exec = words(unit_.execStart);
        if (exec.empty())
            return (why = name_ + " names no program"), false;
        args.insert(args.begin(), "/usr/bin/env");
        if (switchUser)
            args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid", std::to_string(user->pw_uid), "--regid",
                                       std::to_string(user->pw_gid), "--clear-groups", "--"});
        args.insert(args.end(), exec.begin(), exec.end());
        // With the unit's umask, set by the shell that then becomes the service.
        if (!child_.start("/usr/bin/unshare", inRootsView(root_, args, unit_.umask)))
            return (why = "cannot start " + exec[0]), false;
        return true;
    }

    // Ends it as the service manager would, by its process id.
    qvrtest::ChildResult stop()
    {
        ::kill(child_.pid(), SIGTERM);
        return child_.finish(20000);
    }
    // Kills it (SIGKILL), as a crash ends it.
    qvrtest::ChildResult kill() { return child_.kill(); }
    pid_t pid() const { return child_.pid(); }

    const Unit& unit() const { return unit_; }

private:
    fs::path root_;
    Unit unit_;
    std::string name_;
    std::string standIn_;
    qvrtest::Child child_;
};

// The events of the send dialog's object, by their ids.
class AgentEvents final : public plat::com::ComObject<IDispatch> {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid == DIID__IFaxAgent2Events) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        return ComObject::QueryInterface(riid, object);
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, plat::com::Variant*, EXCEPINFO*, UINT*) override
    {
        std::lock_guard<std::mutex> l(lock_);
        if (params && params->cArgs > 0)
            first_[id] = params->rgvarg[params->cArgs - 1].lVal;
        changed_.notify_all();
        return S_OK;
    }
    // The first argument of the event, once it came (within two minutes).
    std::optional<LONG> waitFor(DISPID id)
    {
        std::unique_lock<std::mutex> l(lock_);
        changed_.wait_for(l, std::chrono::minutes(2), [&] { return first_.count(id) != 0; });
        return first_.count(id) ? std::optional<LONG>(first_[id]) : std::nullopt;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::map<DISPID, LONG> first_;
};

// A child's start as the ordinary user the parent names, with that user's folders and the root's
// machine folders, in a mount namespace of its own where the prefix is the root's.
void becomeTheUser()
{
    ASSERT_EQ(qvrtest::childRole(), "user");
    const fs::path home = std::getenv("QVR_TEST_USER_HOME");
    const fs::path root = std::getenv("QVR_TEST_ROOT");
    ::setenv("QVR_MACHINE_RUNTIME_DIR", (root / "run/qvr").c_str(), 1);
    ::setenv("QVR_MACHINE_CONFIG_DIR", (root / "etc/qvr").c_str(), 1);
    ::setenv("QVR_MACHINE_DATA_DIR", (root / "var/lib/qvr").c_str(), 1);
    for (const auto& [var, sub] : {std::pair{"HOME", ""}, {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"},
                                   {"XDG_RUNTIME_DIR", "runtime"}, {"TMPDIR", "tmp"}})
        ::setenv(var, (home / sub).c_str(), 1);
    // The root's machine's view of its tree: the prefix its registry names is the root's, in a mount
    // namespace of this process's own (this machine's parent of the prefix out of its sight).
    const fs::path prefix = kPrefix;
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(::mount("none", prefix.parent_path().c_str(), "tmpfs", 0, nullptr), 0) << std::strerror(errno);
    fs::create_directories(prefix);
    ASSERT_EQ(::mount((root / prefix.relative_path()).c_str(), prefix.c_str(), nullptr, MS_BIND, nullptr), 0)
        << std::strerror(errno);
    const uid_t uid = static_cast<uid_t>(std::stoul(std::getenv("QVR_TEST_USER_UID")));
    const gid_t gid = static_cast<gid_t>(std::stoul(std::getenv("QVR_TEST_USER_GID")));
    ASSERT_TRUE(::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0);
    ASSERT_EQ(::chdir(home.c_str()), 0);
}

// The ordinary user's side: as that user, the installed send dialog's object (created by its class
// from the machine's registration) prints the PDF with the dialog hidden and sends it to a number.
TEST(InstalledTreeChild, DISABLED_SendsThroughTheObject)
{
    ASSERT_NO_FATAL_FAILURE(becomeTheUser());
    plat::com::ComPtr<IFaxAgent2> agent;
    ASSERT_EQ(CoCreateInstance(CLSID_FaxAgent, nullptr, CLSCTX_INPROC_SERVER, agent), S_OK);
    plat::com::ComPtr<IConnectionPointContainer> points;
    ASSERT_EQ(agent->QueryInterface(IConnectionPointContainer::iid, points.putVoid()), S_OK);
    plat::com::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(points->FindConnectionPoint(DIID__IFaxAgent2Events, point.put()), S_OK);
    plat::com::ComPtr<AgentEvents> events = plat::com::makeObject<AgentEvents>();
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(static_cast<IDispatch*>(events.get()), &cookie), S_OK);

    ASSERT_EQ(agent->SelectPrinter(L"CALDER_PC_Fax"), S_OK);
    ASSERT_EQ(agent->AddFile(plat::fromUtf8(std::getenv("QVR_TEST_PDF"))), S_OK);
    ASSERT_EQ(agent->HideUI(1), S_OK);
    ASSERT_EQ(agent->StartPrinting(), S_OK);
    EXPECT_EQ(events->waitFor(DISPID_FAX_PRINTED), std::optional<LONG>(S_OK));
    ASSERT_EQ(agent->AddRecipient(L"0789"), S_OK);
    ASSERT_EQ(agent->StartSending(0), S_OK);
    EXPECT_EQ(events->waitFor(DISPID_FAX_SENT), std::optional<LONG>(S_FE_FINISHED));
    point->Unadvise(cookie);
}

// The ordinary user's side of a print run killed mid-run: as that user, the installed send dialog's
// object prints the two PDFs as one fax with the dialog hidden, and the process waits to be killed.
TEST(InstalledTreeChild, DISABLED_PrintsUntilKilled)
{
    ASSERT_NO_FATAL_FAILURE(becomeTheUser());
    plat::com::ComPtr<IFaxAgent2> agent;
    ASSERT_EQ(CoCreateInstance(CLSID_FaxAgent, nullptr, CLSCTX_INPROC_SERVER, agent), S_OK);
    ASSERT_EQ(agent->SelectPrinter(L"CALDER_PC_Fax"), S_OK);
    for (const char* pdf : {"QVR_TEST_PDF", "QVR_TEST_PDF2"})
        ASSERT_EQ(agent->AddFile(plat::fromUtf8(std::getenv(pdf))), S_OK);
    ASSERT_EQ(agent->HideUI(1), S_OK);
    ASSERT_EQ(agent->StartPrinting(), S_OK);
    qvrtest::childSay("printing");
    ::sleep(300);
}

using faxtest::settledState;

// The installed tree on a root folder of the test, set up by its set-up script for a private
// scheduler, with the fax services started as their units say (as their user, or a system user made
// for the test standing in for it) and the simulated device as the port's device.
class InstalledFax {
public:
    explicit InstalledFax(const devsim::Description& description)
        : root(qvrtest::currentHome().root() / "root"), device(description, deviceOptions(address))
    {
    }
    // Installs, sets up and starts; false with why not.
    bool setUp(std::string& why)
    {
        prefix = installInto(root, why);
        if (prefix.empty())
            return false;
        // The machine folders of the root, for the scheduler's programs and this test alike.
        ::setenv("QVR_MACHINE_RUNTIME_DIR", (root / "run/qvr").c_str(), 1);
        ::setenv("QVR_MACHINE_CONFIG_DIR", (root / "etc/qvr").c_str(), 1);
        ::setenv("QVR_MACHINE_DATA_DIR", (root / "var/lib/qvr").c_str(), 1);
        device.start();
        qvrtest::CupsLab::Options labOptions;
        labOptions.faxPrograms = true;
        lab.emplace(labOptions);
        if (!lab->started())
            return (why = lab->log()), false;
        // The set-up script on the root, before the services run and after. The first run names the
        // port's device, which the port service sets: as nothing started it (no systemd), the rest
        // is set up and the run ends with 1 saying the device is left until the service runs.
        script = prefix / "libexec/qvr/install-fax";
        setUpArgs = {"--root", root.string(), "--cups-serverbin", (lab->serverRoot() / "bin").string()};
        std::vector<std::string> withDevice = setUpArgs;
        withDevice.insert(withDevice.end(), {"--device", address.ip()});
        firstRun = qvrtest::runChild(script, withDevice, {}, 120000);
        if (firstRun.exitCode != 1 ||
            firstRun.err.find("the fax port's device " + address.ip() + " is not set") == std::string::npos ||
            !fs::is_symlink(root / "etc/xdg/autostart/calder-fax-watch-agent.desktop"))
            return (why = "its first run, before the services ran: " + firstRun.describe()), false;
        // The install event ran the fax server as root with -Service: it left no pipe socket or lock
        // that the service's own user could not take.
        if (fs::exists(serverPipe()) || fs::exists(serverPipe().string() + ".lock"))
            return (why = "the install event left the fax server's pipe or its lock"), false;
        if (::geteuid() == 0 && !::getpwnam("qvrfax") && fs::exists("/usr/sbin/useradd")) {
            serviceUser.emplace("qvrf", true);
            if (!serviceUser->made())
                return (why = serviceUser->why()), false;
        }
        const std::string standIn = serviceUser ? serviceUser->name() : std::string();
        relay.emplace(root, prefix / "lib/systemd/system/faxrelay.service", standIn);
        port.emplace(root, prefix / "lib/systemd/system/faxportd.service", standIn);
        if (!startRelay(why) || !startPort(why))
            return false;
        const qvrtest::ChildResult second = qvrtest::runChild(script, withDevice, {}, 120000);
        if (!second.ok())
            return (why = second.describe()), false;
        return standInReleases() || ((why = "the scheduler did not start again: " + lab->log()), false);
    }
    // The queue's policy lets the services' user release the fax jobs the port held: on a machine
    // without qvrfax, its stand-in, which the scheduler verifies by its uid as it would qvrfax. Made
    // again after each set-up run, which writes the policy as installed; false when the scheduler did
    // not start again.
    bool standInReleases()
    {
        const fs::path conf = lab->serverRoot() / "cupsd.conf";
        std::string text = readFile(conf);
        const std::string named = "@OWNER @SYSTEM qvrfax";
        const std::size_t at = text.find(named);
        if (!serviceUser || at == std::string::npos)
            return true;
        text.replace(at, named.size(), "@OWNER @SYSTEM " + serviceUser->name());
        std::ofstream(conf, std::ios::trunc) << text;
        return lab->restart();
    }
    bool startRelay(std::string& why)
    {
        return relay->start(why) &&
               (qvrtest::waitForPipe(kServerPipe, relay->pid()) || ((why = "no fax server pipe"), false));
    }
    bool startPort(std::string& why)
    {
        return port->start(why) &&
               (qvrtest::waitForPipe(kPortPipe, port->pid()) || ((why = "no fax port pipe"), false));
    }
    static constexpr const wchar_t* kServerPipe = L"\\\\.\\pipe\\CALDER Fax Server";
    static constexpr const wchar_t* kPortPipe = L"\\\\.\\pipe\\CALDER PC Fax Port";
    static fs::path serverPipe() { return plat::namedPipeSocket(kServerPipe); }
    static fs::path portPipe() { return plat::namedPipeSocket(kPortPipe); }
    // lp of the file to the fax queue with the options (numbers and flags), as the user given (none:
    // this process's); the job's id, 0 when lp failed (the reason in `why`).
    int print(const fs::path& file, const std::vector<std::string>& options, std::string& why,
              const OrdinaryUser* user = nullptr)
    {
        std::vector<std::string> args{"-h", lab->server(), "-d", "CALDER_PC_Fax"};
        for (const std::string& o : options)
            args.insert(args.end(), {"-o", o});
        args.push_back(file.string());
        qvrtest::ChildResult r;
        if (user) {
            args.insert(args.begin(), {"--reuid", std::to_string(user->uid()), "--regid", std::to_string(user->gid()),
                                       "--clear-groups", "--", "/usr/bin/lp"});
            r = qvrtest::runChild("/usr/bin/setpriv", args, {{"HOME", "/"}}, 20000);
        } else {
            r = qvrtest::runChild("/usr/bin/lp", args, {}, 20000);
        }
        const std::size_t at = r.out.find("CALDER_PC_Fax-");
        if (!r.ok() || at == std::string::npos)
            return (why = r.describe()), 0;
        return std::atoi(r.out.c_str() + at + 14);
    }
    // Waits for the device's job ends to reach `ends` (within 20 s); its records.
    devsim::FaxRecords jobEnds(int ends)
    {
        devsim::FaxRecords sent;
        for (int i = 0; i < 1000 && (sent = device.fax()->records()).jobEnds < ends; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return sent;
    }

    fs::path root;
    fs::path prefix;
    fs::path script;
    std::vector<std::string> setUpArgs;
    qvrtest::ChildResult firstRun;
    qvrtest::LoopbackAddress address;
    devsim::Device device;
    std::optional<qvrtest::CupsLab> lab;
    std::optional<OrdinaryUser> serviceUser;
    std::optional<Service> relay, port;

private:
    static devsim::Options deviceOptions(const qvrtest::LoopbackAddress& address)
    {
        devsim::Options o = devsim::Options::at(address.ip());
        o.snmpResponder = true;
        return o;
    }
};

// The simulated fax device of the installed tree's tests, reporting each job sent unless told.
devsim::Description faxDevice()
{
    devsim::Description d;
    d.model = "QVR F100";
    d.snmp = faxtest::FaxAgentSnmp("MFG:Calder;CMD:PCL;MDL:QVR F100;MODE:PCL,FAX3;");
    d.fax.present = true;
    d.fax.fax3 = true;
    d.fax.outcomesInTurn.push_back(devsim::FaxJobOutcome{});
    return d;
}

// The environment of a child that becomes the user (becomeTheUser) on the root: the user's home of
// the test, made for them.
std::map<std::string, std::string> asTheUser(const OrdinaryUser& user, const fs::path& root)
{
    const fs::path home = qvrtest::currentHome().root() / ("home-" + user.name());
    for (const char* sub : {"", "data", "config", "runtime", "tmp"}) {
        fs::create_directories(home / sub);
        EXPECT_EQ(::chown((home / sub).c_str(), user.uid(), user.gid()), 0) << (home / sub);
    }
    ::chmod((home / "runtime").c_str(), 0700);
    return {{"QVR_CHILD_ROLE", "user"},
            {"QVR_TEST_USER_HOME", home.string()},
            {"QVR_TEST_USER_UID", std::to_string(user.uid())},
            {"QVR_TEST_USER_GID", std::to_string(user.gid())},
            {"QVR_TEST_ROOT", root.string()}};
}

TEST(InstalledTree, TheSetUpScriptsFaxQueueSendsAPrintedPdfToTheDevice)
{
    InstalledFax fax(faxDevice());
    std::string why;
    ASSERT_TRUE(fax.setUp(why)) << why;
    const fs::path& root = fax.root;
    devsim::Device& device = fax.device;
    qvrtest::CupsLab& lab = *fax.lab;
    Service& port = *fax.port;
    Service& relay = *fax.relay;
    const std::optional<OrdinaryUser>& serviceUser = fax.serviceUser;
    EXPECT_NE(readFile(root / "etc/passwd").find("qvrfax:x:"), std::string::npos) << readFile(root / "etc/passwd");
    // Links inside the root name their files as that machine sees them.
    EXPECT_EQ(fs::read_symlink(root / "etc/xdg/autostart/calder-fax-watch-agent.desktop"),
              fs::path(kPrefix) / "share/qvr/autostart/calder-fax-watch-agent.desktop");
    EXPECT_EQ(fs::read_symlink(root / "etc/dbus-1/system.d/org.qvr.C24EE1E72BE2449438F91DA637552CE5B.conf"),
              fs::path(kPrefix) / "share/dbus-1/system.d/org.qvr.C24EE1E72BE2449438F91DA637552CE5B.conf");
    EXPECT_TRUE(fs::is_regular_file(root / "etc/systemd/system/faxrelay.service"));
    if (fs::exists("/usr/bin/systemctl")) {
        EXPECT_TRUE(fs::is_symlink(root / "etc/systemd/system/multi-user.target.wants/faxportd.service"));
    }
    // What the script says: no raw result line, and what was done and what is left as it is.
    const std::string said = fax.firstRun.out + fax.firstRun.err;
    EXPECT_EQ(said.find("hr="), std::string::npos) << said;
    EXPECT_EQ(said.find("next boot"), std::string::npos) << said;
    EXPECT_NE(said.find(fs::exists("/usr/bin/systemctl") ? "enabled in " + root.string() : "neither enabled nor started"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("left to you without systemd: start /opt/qvr/bin/FaxRelay"), std::string::npos) << said;
    // The root's registry names the libraries as that machine sees them, and the file managers'
    // entries are the root's.
    const std::string registry = readFile(root / "etc/qvr/registry/machine.reg");
    EXPECT_EQ(registry.find(root.string()), std::string::npos) << registry;
    EXPECT_NE(registry.find("\"/opt/qvr/lib/FaxCore.so\""), std::string::npos) << registry;
    // The file managers' entries of the fax command, as the install event writes them on the
    // machine itself (its libraries where it names them: in the root's view).
    const fs::path share = root / "usr/local/share";
    const qvrtest::ChildResult registered = qvrtest::runChild(
        "/usr/bin/unshare",
        inRootsView(root,
                    {"/usr/bin/env", "QVR_MACHINE_CONFIG_DIR=" + (root / "etc/qvr").string(),
                     "QVR_MACHINE_DATA_DIR=" + (root / "var/lib/qvr").string(),
                     "QVR_MACHINE_RUNTIME_DIR=" + (root / "run/qvr").string(),
                     "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (root / "run/dbus/system_bus_socket").string(),
                     "XDG_DATA_DIRS=" + share.string(), "QVR_SETUP_ROOT=" + root.string(),
                     std::string(kPrefix) + "/bin/FaxSetup", "--register"}),
        {}, 120000);
    EXPECT_TRUE(registered.ok()) << registered.describe();
    const std::vector<fs::path> menuEntries{share / "applications/calder-faxverb.desktop",
                                            share / "kio/servicemenus/calder-faxverb.desktop",
                                            share / "qvr/written/applications-calder-faxverb.desktop",
                                            share / "qvr/written/servicemenus-calder-faxverb.desktop"};
    for (const fs::path& entry : menuEntries)
        EXPECT_TRUE(fs::is_regular_file(entry)) << entry;

    const fs::path serverPipe = InstalledFax::serverPipe();
    const fs::path portPipe = InstalledFax::portPipe();
    EXPECT_EQ(relay.unit().user, "qvrfax");
    // Their pipes are their user's, as their unit's umask leaves them.
    if (serviceUser)
        for (const fs::path& pipe : {serverPipe, portPipe}) {
            struct stat st {};
            ASSERT_EQ(::stat(pipe.c_str(), &st), 0) << pipe;
            EXPECT_EQ(st.st_uid, serviceUser->uid()) << pipe;
        }
    // The port keeps its device over a restart of its service.
    const qvrtest::ChildResult restarted = port.stop();
    EXPECT_TRUE(restarted.ok()) << restarted.describe();
    ASSERT_TRUE(fax.startPort(why)) << why;

    // Named by its loopback address, the scheduler is asked with its own certificate, which no
    // command line shows; a scheduler of another machine is never sent it.
    {
        const fs::path wrap = qvrtest::currentHome().root() / "wrap", said = wrap / "curl.args";
        fs::create_directories(wrap);
        std::ofstream(wrap / "curl") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >>'" << said.string()
                                     << "'\nexec /usr/bin/curl \"$@\"\n";
        fs::permissions(wrap / "curl", fs::perms::owner_all);
        const std::string path = wrap.string() + ":" + std::getenv("PATH");
        // The lab's TCP address and port, from its configuration.
        std::string address = lab.address();
        std::istringstream conf(readFile(lab.serverRoot() / "cupsd.conf"));
        for (std::string line; std::getline(conf, line);)
            if (line.rfind("Listen " + address + ":", 0) == 0)
                address = line.substr(7);
        const std::map<std::string, std::string> env{
            {"PATH", path},
            {"CUPS_SERVER", address},
            {"CUPS_STATEDIR", (lab.serverRoot() / "state").string()}};
        const qvrtest::ChildResult again = qvrtest::runChild(fax.script, fax.setUpArgs, env, 120000);
        EXPECT_TRUE(again.ok()) << again.describe();
        ASSERT_TRUE(fax.standInReleases()) << lab.log();
        const std::string args = readFile(said), certificate = readFile(lab.serverRoot() / "state/certs/0");
        EXPECT_NE(args.find("/admin/conf/cupsd.conf"), std::string::npos) << args;
        ASSERT_FALSE(certificate.empty());
        EXPECT_EQ(args.find(certificate), std::string::npos) << "the certificate on curl's command line:\n"
                                                             << args;
        fs::remove(said);
        std::map<std::string, std::string> remote = env;
        remote["CUPS_SERVER"] = "printserver.invalid:631"; // a name that never resolves
        const qvrtest::ChildResult elsewhere = qvrtest::runChild(fax.script, fax.setUpArgs, remote, 120000);
        EXPECT_NE(elsewhere.exitCode, 0) << elsewhere.describe();
        EXPECT_NE(elsewhere.err.find("another machine's"), std::string::npos) << elsewhere.describe();
        EXPECT_FALSE(fs::exists(said)) << readFile(said);
    }

    // Without a scheduler named for the root, its queue is left to its first boot, said so; the
    // running machine's scheduler is not asked.
    const qvrtest::ChildResult unnamed = qvrtest::runChild(fax.script, fax.setUpArgs, {{"CUPS_SERVER", ""}}, 120000);
    EXPECT_TRUE(unnamed.ok()) << unnamed.describe();
    EXPECT_NE((unnamed.out + unnamed.err).find("left to the first boot of " + root.string()), std::string::npos)
        << unnamed.describe();

    const fs::path pdf = faxtest::writeTestPdf(qvrtest::currentHome().root() / "Two pages.pdf", 2, true);
    // The queue's policy has the scheduler verify who prints: a job under another user's name is refused.
    const qvrtest::ChildResult named = qvrtest::runChild(
        "/usr/bin/lp", {"-h", lab.server(), "-d", "CALDER_PC_Fax", "-U", "nobody", "-o", "FaxNumber1=Custom.0123",
                        "-o", "FaxAskBeforeSend=False", pdf.string()},
        {}, 20000);
    EXPECT_NE(named.exitCode, 0) << named.describe();
    const qvrtest::ChildResult lp = qvrtest::runChild(
        "/usr/bin/lp",
        {"-h", lab.server(), "-d", "CALDER_PC_Fax", "-o", "FaxNumber1=Custom.0123", "-o", "FaxAskBeforeSend=False",
         "-o", "FaxNotifyDelivery=False", pdf.string()},
        {}, 20000);
    const std::size_t at = lp.out.find("CALDER_PC_Fax-");
    ASSERT_TRUE(lp.ok() && at != std::string::npos) << lp.describe();
    EXPECT_EQ(settledState(std::atoi(lp.out.c_str() + at + 14)), IPP_JSTATE_COMPLETED) << lab.log();

    devsim::FaxRecords sent;
    for (int i = 0; i < 1000 && (sent = device.fax()->records()).jobEnds < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(sent.headers.size(), 1u) << lab.log();
    ASSERT_EQ(sent.headers[0].addressees.size(), 1u);
    EXPECT_EQ(sent.headers[0].addressees[0].second, "0123");
    ASSERT_EQ(sent.pages.size(), 2u);
    for (const devsim::FaxPageRecord& page : sent.pages)
        EXPECT_TRUE(page.decoded) << page.number;
    EXPECT_TRUE(sent.faults.empty());

    // The same printed by an ordinary user of the machine, made for the test.
    if (::geteuid() != 0 || !fs::exists("/usr/sbin/useradd")) {
        std::fprintf(stderr, "not root: no ordinary user is made, the fax of one is not printed\n");
    } else {
        OrdinaryUser user;
        ASSERT_TRUE(user.made()) << user.why();
        fs::permissions(pdf, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
        const qvrtest::ChildResult theirs = qvrtest::runChild(
            "/usr/bin/setpriv",
            {"--reuid", std::to_string(user.uid()), "--regid", std::to_string(user.gid()), "--clear-groups", "--",
             "/usr/bin/lp", "-h", lab.server(), "-d", "CALDER_PC_Fax", "-o", "FaxNumber1=Custom.0456", "-o",
             "FaxAskBeforeSend=False", "-o", "FaxNotifyDelivery=False", pdf.string()},
            {{"HOME", "/"}}, 20000);
        const std::size_t theirsAt = theirs.out.find("CALDER_PC_Fax-");
        ASSERT_TRUE(theirs.ok() && theirsAt != std::string::npos) << theirs.describe();
        EXPECT_EQ(settledState(std::atoi(theirs.out.c_str() + theirsAt + 14)), IPP_JSTATE_COMPLETED) << lab.log();
        for (int i = 0; i < 1000 && (sent = device.fax()->records()).jobEnds < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(sent.headers.size(), 2u) << lab.log();
        ASSERT_EQ(sent.headers[1].addressees.size(), 1u);
        EXPECT_EQ(sent.headers[1].addressees[0].second, "0456");
        ASSERT_EQ(sent.pages.size(), 4u);
        for (const devsim::FaxPageRecord& page : sent.pages)
            EXPECT_TRUE(page.decoded) << page.number;

        // And through the send dialog's object of the installed tree, with a number.
        std::map<std::string, std::string> env = asTheUser(user, root);
        env["QVR_TEST_PDF"] = pdf.string();
        const qvrtest::ChildResult object =
            qvrtest::runSelf("InstalledTreeChild.DISABLED_SendsThroughTheObject", env, 180000);
        EXPECT_TRUE(object.ok()) << object.describe() << lab.log();
        for (int i = 0; i < 1000 && (sent = device.fax()->records()).jobEnds < 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(sent.headers.size(), 3u) << lab.log();
        ASSERT_EQ(sent.headers[2].addressees.size(), 1u);
        EXPECT_EQ(sent.headers[2].addressees[0].second, "0789");
        ASSERT_EQ(sent.pages.size(), 6u);
        for (const devsim::FaxPageRecord& page : sent.pages)
            EXPECT_TRUE(page.decoded) << page.number;
    }
    // A second fax queue on the port: the first one removed, the second keeps what it uses (the
    // policy, the services, the filter and backend) and still sends.
    std::vector<std::string> second = fax.setUpArgs;
    second.insert(second.end(), {"--queue", "CALDER_Second"});
    const qvrtest::ChildResult added = qvrtest::runChild(fax.script, second, {}, 120000);
    ASSERT_TRUE(added.ok()) << added.describe();
    std::vector<std::string> removeFirst = fax.setUpArgs;
    removeFirst.push_back("--remove");
    const qvrtest::ChildResult first = qvrtest::runChild(fax.script, removeFirst, {}, 120000);
    ASSERT_TRUE(first.ok()) << first.describe();
    EXPECT_NE(first.out.find("the fax queues CALDER_Second use them"), std::string::npos) << first.out;
    for (const char* kept : {"filter/rastertocdrfax", "backend/cdrfax"})
        EXPECT_TRUE(fs::is_symlink(lab.serverRoot() / "bin" / kept)) << kept << "\n" << first.out;
    EXPECT_TRUE(fs::is_symlink(root / "etc/xdg/autostart/calder-fax-watch-agent.desktop"));
    EXPECT_TRUE(fs::is_regular_file(root / "etc/systemd/system/faxrelay.service"));
    EXPECT_NE(readFile(lab.serverRoot() / "cupsd.conf").find("<Policy calder-pcfax>"), std::string::npos);
    ASSERT_TRUE(fax.standInReleases()) << lab.log();
    {
        const int before = device.fax()->records().jobEnds;
        const qvrtest::ChildResult other =
            qvrtest::runChild("/usr/bin/lp",
                              {"-h", lab.server(), "-d", "CALDER_Second", "-o", "FaxNumber1=Custom.0321",
                               "-o", "FaxAskBeforeSend=False", "-o", "FaxNotifyDelivery=False", pdf.string()},
                              {}, 20000);
        const std::size_t otherAt = other.out.find("CALDER_Second-");
        ASSERT_TRUE(other.ok() && otherAt != std::string::npos) << other.describe();
        EXPECT_EQ(settledState(std::atoi(other.out.c_str() + otherAt + 14)), IPP_JSTATE_COMPLETED)
            << faxtest::jobMessage(std::atoi(other.out.c_str() + otherAt + 14)) << lab.log();
        sent = fax.jobEnds(before + 1);
        ASSERT_EQ(sent.jobEnds, before + 1) << lab.log();
        ASSERT_EQ(sent.headers.back().addressees.size(), 1u);
        EXPECT_EQ(sent.headers.back().addressees[0].second, "0321");
    }

    EXPECT_TRUE(port.stop().ok());
    EXPECT_TRUE(relay.stop().ok());

    // The set-up taken away: the queue, the services' units and the links, the user kept. A lab
    // whose scheduler has the policy as its default keeps it until that default is another.
    std::vector<std::string> removeArgs = second;
    removeArgs.push_back("--remove");
    const fs::path conf = lab.serverRoot() / "cupsd.conf";
    const std::string asDefault = "DefaultPolicy calder-pcfax";
    std::string text = readFile(conf);
    const std::size_t defaultAt = text.find(asDefault);
    const qvrtest::ChildResult removed = qvrtest::runChild(fax.script, removeArgs, {}, 120000);
    ASSERT_TRUE(removed.ok()) << removed.describe();
    EXPECT_NE(removed.out.find("kept the services' user qvrfax"), std::string::npos) << removed.out;
    const qvrtest::ChildResult queues = qvrtest::runChild("/usr/bin/lpstat", {"-h", lab.server(), "-e"}, {}, 20000);
    EXPECT_TRUE(queues.ok()) << queues.describe();
    EXPECT_EQ(queues.out.find("CALDER_PC_Fax"), std::string::npos) << queues.out;
    const fs::path serverBin = lab.serverRoot() / "bin";
    for (const fs::path& gone :
         {root / "etc/xdg/autostart/calder-fax-watch-agent.desktop",
          root / "etc/dbus-1/system.d/org.qvr.C24EE1E72BE2449438F91DA637552CE5B.conf",
          serverBin / "filter/rastertocdrfax", serverBin / "backend/cdrfax", root / "etc/systemd/system/faxrelay.service",
          root / "etc/systemd/system/multi-user.target.wants/faxportd.service"})
        EXPECT_FALSE(fs::is_symlink(gone) || fs::exists(gone)) << gone;
    for (const fs::path& gone : menuEntries)
        EXPECT_FALSE(fs::exists(gone)) << gone;
    EXPECT_NE(readFile(root / "etc/passwd").find("qvrfax:x:"), std::string::npos);
    if (defaultAt != std::string::npos) {
        EXPECT_NE(removed.out.find("calder-pcfax is kept in the scheduler's configuration: it is the scheduler's default"),
                  std::string::npos)
            << removed.out;
        text = readFile(conf);
        text.replace(text.find(asDefault), asDefault.size(), "DefaultPolicy open");
        std::ofstream(conf, std::ios::trunc) << text;
        const qvrtest::ChildResult again = qvrtest::runChild(fax.script, removeArgs, {}, 120000);
        ASSERT_TRUE(again.ok()) << again.describe();
        EXPECT_NE(again.out.find("removed the policy calder-pcfax"), std::string::npos) << again.out;
    } else {
        EXPECT_NE(removed.out.find("removed the policy calder-pcfax"), std::string::npos) << removed.out;
    }
    EXPECT_EQ(readFile(conf).find("<Policy calder-pcfax>"), std::string::npos) << readFile(conf);
    // Run again, it finds nothing left to take away.
    const qvrtest::ChildResult third = qvrtest::runChild(fax.script, removeArgs, {}, 120000);
    ASSERT_TRUE(third.ok()) << third.describe();
    EXPECT_EQ(third.out.find("install-fax: removed "), std::string::npos) << third.out;
}

// Runs the program with its arguments as the user (no other groups), with HOME=/.
qvrtest::ChildResult runAs(const OrdinaryUser& user, const std::string& program,
                           const std::vector<std::string>& args)
{
    std::vector<std::string> all{
        "--reuid", std::to_string(user.uid()), "--regid", std::to_string(user.gid()), "--clear-groups", "--",
        program};
    all.insert(all.end(), args.begin(), args.end());
    return qvrtest::runChild("/usr/bin/setpriv", all, {{"HOME", "/"}}, 20000);
}

// An ipptool request of the operation on the job, claiming the user's name, with the lines given.
std::string ippRequest(const std::string& operation, int job, const std::string& claimed,
                       const std::vector<std::string>& lines)
{
    std::string text = "{\nNAME \"" + operation + "\"\nOPERATION " + operation +
                       "\nGROUP operation-attributes-tag\nATTR charset attributes-charset utf-8\n"
                       "ATTR naturalLanguage attributes-natural-language en\nATTR uri printer-uri $uri\n"
                       "ATTR integer job-id " +
                       std::to_string(job) + "\nATTR name requesting-user-name " + claimed + "\n";
    for (const std::string& l : lines)
        text += l + "\n";
    return text + "}\n";
}

// A fax job is its owner's: another user, giving the owner's name or not, can neither change its
// numbers, hold, release, restart, move or cancel it, nor read its document or its numbers; the job
// stays as its owner left it, who then releases it and it is sent to the number they gave.
TEST(InstalledTree, OnlyAFaxJobsOwnerChangesReleasesCancelsOrReadsIt)
{
    if (::geteuid() != 0 || !fs::exists("/usr/sbin/useradd"))
        GTEST_SKIP() << "not root: no ordinary users are made";
    InstalledFax fax(faxDevice());
    std::string why;
    ASSERT_TRUE(fax.setUp(why)) << why;
    OrdinaryUser alice("qvra"), bob("qvrb");
    ASSERT_TRUE(alice.made()) << alice.why();
    ASSERT_TRUE(bob.made()) << bob.why();
    const fs::path pdf = faxtest::writeTestPdf(qvrtest::currentHome().root() / "Alices.pdf", 1, true);
    fs::permissions(pdf, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    const int job = fax.print(pdf,
                              {"FaxNumber1=Custom.0123", "FaxAskBeforeSend=False", "FaxNotifyDelivery=False",
                               "job-hold-until=indefinite"},
                              why, &alice);
    ASSERT_GT(job, 0) << why;
    ASSERT_EQ(settledState(job), IPP_JSTATE_HELD) << fax.lab->log();
    const std::string id = std::to_string(job);
    const std::string& server = fax.lab->server();

    // As the commands try it, under her name and under his own.
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "under the owner's name" : "under his own name");
        std::vector<std::string> as{"-h", server};
        if (named)
            as.insert(as.end(), {"-U", alice.name()});
        const auto with = [&](std::vector<std::string> args) {
            args.insert(args.begin(), as.begin(), as.end());
            return args;
        };
        for (const auto& [program, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
                 {"/usr/bin/lp",
                  with({"-i", id, "-o", "FaxNumber1=Custom.0999", "-o", "FaxAskBeforeSend=False"})},
                 {"/usr/bin/lp", with({"-i", id, "-H", "resume"})},
                 {"/usr/bin/lp", with({"-i", id, "-H", "restart"})},
                 {"/usr/bin/cancel", with({id})}}) {
            const qvrtest::ChildResult r = runAs(bob, program, args);
            EXPECT_NE(r.exitCode, 0) << r.describe();
        }
    }
    // Every other operation on the job, on the scheduler's socket, claiming her name: each refused
    // (the scheduler answers an operation it refuses with its HTTP status, which ipptool fails).
    const std::string encoded = plat::percentEncode(server, "-._~");
    const fs::path file = qvrtest::currentHome().root() / "others.test";
    const auto tryAs = [&](const std::string& operation, const std::vector<std::string>& lines) {
        std::ofstream(file, std::ios::trunc) << ippRequest(operation, job, alice.name(), lines);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
        const qvrtest::ChildResult r = runAs(
            bob, "/usr/bin/ipptool", {"-tv", "ipp://" + encoded + "/printers/CALDER_PC_Fax", file.string()});
        return r.out + r.err;
    };
    for (const auto& [operation, lines] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"Hold-Job", {}},
             {"Release-Job", {}},
             {"Cancel-Job", {}},
             {"Purge-Jobs", {}},
             {"Cancel-My-Jobs", {}},
             {"CUPS-Get-Document", {"ATTR integer document-number 1"}},
             {"Set-Job-Attributes", {"GROUP job-attributes-tag", "ATTR name FaxNumber1 Custom.0999"}},
             {"CUPS-Move-Job", {"GROUP job-attributes-tag", "ATTR uri job-printer-uri $uri"}}}) {
        const std::string said = tryAs(operation, lines);
        EXPECT_TRUE(said.find("status-code = client-error-forbidden") != std::string::npos ||
                    said.find("status-code = client-error-not-authorized") != std::string::npos)
            << operation << ":\n"
            << said;
    }
    // Read, the job shows him neither its name nor its numbers.
    const std::string read =
        tryAs("Get-Job-Attributes", {"ATTR keyword requested-attributes all", "EXPECT !FaxNumber1",
                                     "EXPECT !job-name", "EXPECT !document-name-supplied"});
    EXPECT_NE(read.find("[PASS]"), std::string::npos) << read;

    // The job as she left it: held, her number, nothing sent.
    EXPECT_EQ(faxtest::jobState(job), IPP_JSTATE_HELD);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d",
                     job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t* number = ippFindAttribute(response, "FaxNumber1", IPP_TAG_ZERO);
    EXPECT_EQ(std::string(number && ippGetString(number, 0, nullptr) ? ippGetString(number, 0, nullptr) : ""),
              "Custom.0123");
    ippDelete(response);
    EXPECT_EQ(fax.device.fax()->records().headers.size(), 0u) << "another user's operation sent the fax";

    // She releases it herself: sent to her number.
    const qvrtest::ChildResult release =
        runAs(alice, "/usr/bin/lp", {"-h", server, "-i", id, "-H", "resume"});
    ASSERT_TRUE(release.ok()) << release.describe();
    EXPECT_EQ(settledState(job), IPP_JSTATE_COMPLETED) << faxtest::jobMessage(job) << fax.lab->log();
    const devsim::FaxRecords sent = fax.jobEnds(1);
    ASSERT_EQ(sent.headers.size(), 1u) << fax.lab->log();
    ASSERT_EQ(sent.headers[0].addressees.size(), 1u);
    EXPECT_EQ(sent.headers[0].addressees[0].second, "0123");
    EXPECT_TRUE(fax.port->stop().ok());
    EXPECT_TRUE(fax.relay->stop().ok());
}

// The journal's entries of the faxes of a document.
std::vector<faxpipe::FaxJournalEntry> entriesOf(const std::u16string& document)
{
    // A journal the fax server did not give is no empty journal: it is asked again, and a server
    // that never answers is told as such.
    std::vector<faxpipe::FaxJournalEntry> journal;
    bool read = false;
    for (int i = 0; i < 6 && !(read = faxpipe::ReadFaxJournal(journal, 10000)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (!read)
        ADD_FAILURE() << "the fax server's journal could not be read";
    std::vector<faxpipe::FaxJournalEntry> out;
    for (const faxpipe::FaxJournalEntry& e : journal) {
        std::u16string name(e.DocumentName, std::size(e.DocumentName));
        if (name.substr(0, name.find(u'\0')) == document)
            out.push_back(e);
    }
    return out;
}

// A user's PC-fax launcher killed mid-run (its first document printing): the port gives its
// compound fax up once its run is gone, with no next job to wait for, and the journal lists it
// cancelled under that document, nothing of it stored; the user's next fax is sent on its own, the
// device getting that fax alone.
TEST(InstalledTree, ALauncherKilledMidRunLeavesItsCompoundCancelledAndTheNextFaxSentOnItsOwn)
{
    if (::geteuid() != 0 || !fs::exists("/usr/sbin/useradd"))
        GTEST_SKIP() << "not root: no ordinary user is made";
    InstalledFax fax(faxDevice());
    std::string why;
    ASSERT_TRUE(fax.setUp(why)) << why;
    OrdinaryUser user("qvrl");
    ASSERT_TRUE(user.made()) << user.why();
    const fs::path folder = qvrtest::currentHome().root();
    // Grey pages: their rendering keeps the first document printing a while.
    const fs::path first = faxtest::writeTestPdf(folder / "Long part.pdf", 4, false, true);
    const fs::path second = faxtest::writeTestPdf(folder / "Second part.pdf", 1, true);
    const fs::path own = faxtest::writeTestPdf(folder / "Own fax.pdf", 1, true);
    for (const fs::path& pdf : {first, second, own})
        fs::permissions(pdf, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    std::map<std::string, std::string> env = asTheUser(user, fax.root);
    env["QVR_TEST_PDF"] = first.string();
    env["QVR_TEST_PDF2"] = second.string();
    qvrtest::Child launcher;
    ASSERT_TRUE(launcher.startSelf("InstalledTreeChild.DISABLED_PrintsUntilKilled", env));
    ASSERT_TRUE(launcher.waitForOutput("printing", 60000)) << launcher.output();
    // Killed while the port prints its first document.
    int part = 0;
    for (int i = 0; i < 3000 && part == 0; ++i) {
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "CALDER_PC_Fax", 0, CUPS_WHICHJOBS_ACTIVE);
        for (int j = 0; j < n; ++j)
            if (jobs[j].state == IPP_JSTATE_PROCESSING && jobs[j].title &&
                std::string(jobs[j].title) == "Long part.pdf")
                part = jobs[j].id;
        cupsFreeJobs(n, jobs);
        if (part == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(part, 0) << "its first document never printed" << launcher.output() << fax.lab->log();
    bool atPort = false;
    for (int i = 0; i < 1500 && !atPort; ++i) {
        std::string r(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
        faxpipe::PutU32(r, 0, faxpipe::FAXWATCH_CMD_GET_JOB_INFO);
        faxpipe::PutU32(r, 4, static_cast<std::uint32_t>(part));
        atPort = faxpipe::SendPortPipeRequest(nullptr, L"CALDER PC Fax Port", r.data(), reply.data(), 5000) ==
                     S_OK &&
                 faxpipe::GetU32(reply, 4) == 1;
        if (!atPort)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(atPort) << "the port never printed its first document" << fax.lab->log();
    launcher.kill();
    EXPECT_EQ(settledState(part), IPP_JSTATE_COMPLETED) << faxtest::jobMessage(part);

    std::vector<faxpipe::FaxJournalEntry> entries;
    for (int i = 0; i < 300 && (entries = entriesOf(u"Long part.pdf")).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(entries.size(), 1u) << "the killed run's compound is not in the journal" << fax.lab->log();
    EXPECT_EQ(entries[0].JobState, static_cast<std::uint32_t>(JS_CANCELED));
    EXPECT_EQ(entries[0].RefFaxID, 0u) << "listed as a stored fax";
    EXPECT_EQ(std::u16string(entries[0].UserName), plat::toUtf16(plat::fromUtf8(user.name())));
    EXPECT_EQ(fax.device.fax()->records().headers.size(), 0u) << "the cancelled compound was sent";

    const int next = fax.print(
        own, {"FaxNumber1=Custom.0321", "FaxAskBeforeSend=False", "FaxNotifyDelivery=False"}, why, &user);
    ASSERT_GT(next, 0) << why;
    EXPECT_EQ(settledState(next), IPP_JSTATE_COMPLETED) << faxtest::jobMessage(next) << fax.lab->log();
    const devsim::FaxRecords sent = fax.jobEnds(1);
    ASSERT_EQ(sent.headers.size(), 1u) << fax.lab->log();
    ASSERT_EQ(sent.headers[0].addressees.size(), 1u);
    EXPECT_EQ(sent.headers[0].addressees[0].second, "0321");
    EXPECT_EQ(sent.pages.size(), 1u) << "sent with the killed run's pages";
    const std::vector<faxpipe::FaxJournalEntry> ownEntries = entriesOf(u"Own fax.pdf");
    ASSERT_EQ(ownEntries.size(), 1u);
    EXPECT_EQ(ownEntries[0].JobState, static_cast<std::uint32_t>(JS_SENT));
    EXPECT_TRUE(fax.port->stop().ok());
    EXPECT_TRUE(fax.relay->stop().ok());
}

// The connections waiting on a pipe's socket, not taken yet by its server.
int queuedOn(const fs::path& pipe)
{
    const qvrtest::ChildResult r = qvrtest::runChild("/usr/bin/ss", {"-xlH"}, {}, 10000);
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind, state;
        int queued = -1;
        if (line.find(" " + pipe.string() + " ") != std::string::npos && words >> kind >> state >> queued)
            return queued;
    }
    return -1;
}

// Waits until the device took the page `page` of the fax after `faxes` others (its header came)
// and has not ended it yet, within 60 s.
bool atPage(devsim::Device& device, std::size_t faxes, std::size_t page)
{
    for (int i = 0; i < 3000; ++i) {
        const devsim::FaxRecords r = device.fax()->records();
        std::size_t taken = 0;
        for (const devsim::FaxPageRecord& p : r.pages)
            taken += p.fax == static_cast<int>(faxes);
        if (r.headers.size() == faxes + 1 && taken >= page)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The fax tray of the installed tree as the send dialog starts it for its user: the program beside
// the dialogs' library, from the root's prefix in its view, without arguments, in the user's session
// (a desktop of the test's own, whose session bus has a notification-area watcher). It is handed a
// fax's device jobs on its pipe as the send dialog hands them at the send's end; what each balloon
// said is read from its item, whose tooltip is the balloon's title and text while it shows.
class InstalledTray {
public:
    ~InstalledTray()
    {
        reading_ = false;
        if (reader_.joinable())
            reader_.join();
    }
    // Starts it on the root's prefix; false with why not.
    bool start(const fs::path& root, std::string& why)
    {
        if (display_.name().empty())
            return (why = "Xvfb did not start"), false;
        display_.UseForQt();
        bus_.emplace();
        if (!bus_->started())
            return (why = bus_->error()), false;
        watcher_.emplace();
        if (!watcher_->started())
            return (why = watcher_->error()), false;
        if (!tray_.start("/usr/bin/unshare",
                         inRootsView(root, {(fs::path(kPrefix) / "bin/FaxBeacon").string()})))
            return (why = "cannot start the tray"), false;
        reader_ = std::thread([this] { readBalloons(); });
        return true;
    }
    // Hands the jobs of a fax of the printer over, as the send dialog does; false when the tray did
    // not take one (its item is on the bus once its pipe is).
    bool hand(const std::vector<std::uint32_t>& jobs, const std::wstring& printer)
    {
        for (int i = 0; i < 400 && item().isEmpty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        bool taken = !item().isEmpty();
        for (const std::uint32_t job : jobs)
            taken = SUCCEEDED(send(job, printer)) && taken;
        return taken;
    }
    // The balloons shown, once there are `count` of them (within the time given, in ms), as title,
    // a line break and the text.
    std::vector<std::string> balloons(std::size_t count, int ms)
    {
        std::unique_lock<std::mutex> l(lock_);
        shownOne_.wait_for(l, std::chrono::milliseconds(ms), [&] { return shown_.size() >= count; });
        return shown_;
    }
    // Ends it with job 0 of no printer, as the tray's own tests do; its end.
    qvrtest::ChildResult end()
    {
        send(0, L"");
        return tray_.finish(20000);
    }

private:
    HRESULT send(std::uint32_t job, const std::wstring& printer)
    {
        std::string request(faxpipe::kRequestSize, '\0');
        faxpipe::PutU32(request, 0, faxpipe::FAXBEACON_CMD_ADD_JOBS);
        faxpipe::PutU32(request, 4, job);
        faxpipe::PutText16(request, faxpipe::kRequestDataAt, faxpipe::kRequestDataSize, printer);
        std::string reply(faxpipe::kRequestSize, '\0');
        DWORD length = 0;
        return faxpipe::SendMessageReceiveReply(faxpipe::FaxPipePath(L"\\\\.", faxpipe::kFaxTrayPipeName),
                                                request.data(), static_cast<DWORD>(request.size()),
                                                reply.data(), static_cast<DWORD>(reply.size()), &length,
                                                10000);
    }
    QString item()
    {
        const QStringList items = watcher_ ? watcher_->items() : QStringList();
        return items.isEmpty() ? QString() : items.front();
    }
    // Reads the item's tooltip every 100 ms (a balloon shows for 10 s): each new balloon is kept.
    void readBalloons()
    {
        QString last;
        while (reading_) {
            const QString at = item();
            const auto [title, text] =
                at.isEmpty()
                    ? std::pair<QString, QString>()
                    : qvrtest::toolTipOf(qvrtest::itemProperties(at).value(QStringLiteral("ToolTip")));
            if (!text.isEmpty() && text != last) {
                std::lock_guard<std::mutex> l(lock_);
                shown_.push_back((title + QLatin1Char('\n') + text).toStdString());
                shownOne_.notify_all();
            }
            last = text;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    qvrtest::XServer display_;
    std::optional<qvrtest::PrivateBus> bus_;
    std::optional<qvrtest::StatusNotifierWatcher> watcher_;
    qvrtest::Child tray_;
    std::atomic<bool> reading_{true};
    std::mutex lock_;
    std::condition_variable shownOne_;
    std::vector<std::string> shown_;
    std::thread reader_;
};

// What a fax became, from the installed tree: each device result, a cancel of the scheduler's job
// mid-send, faxportd and FaxRelay killed mid-job; the scheduler, the journal (one entry a fax and
// number, in its last state), the tray's balloon of each job (the tray following the faxes as they
// end) and the device agree. A job in another user's name is refused; the scheduler's cancel while
// the fax server takes a job, and of a job held for its user, leave nothing sent, stored or kept;
// the scheduler stopped and started mid-send sends the fax once and ends its job completed. Then
// the root the set-up script wrote is the root of a fax server's run (a chroot in a mount
// namespace of its own, the test's folder out of its sight): its libraries load as registered
// there, and a fax is sent.
TEST(InstalledTree, TheFaxsOutcomeEndToEnd)
{
    devsim::Description d = faxDevice();
    // The jobs of the first fax take these in turn.
    d.fax.outcomesInTurn.clear();
    for (const std::uint8_t code : {0, 1, 10, 39, 99})
        d.fax.outcomesInTurn.push_back(devsim::FaxJobOutcome{code, true, std::nullopt});
    // Grey pages are more than the connections' buffers hold: their send goes at the device's pace.
    d.fax.memory = 64u << 20;
    d.fax.receiveBuffer = 16384;
    InstalledFax fax(d);
    std::string why;
    ASSERT_TRUE(fax.setUp(why)) << why;
    InstalledTray tray;
    ASSERT_TRUE(tray.start(fax.root, why)) << why;
    // Each job's balloon, by its number: the journal's end of it.
    const std::map<std::string, std::string> told{{"0001", "Sent."},
                                                  {"0002", "No answer."},
                                                  {"0003", "Line busy."},
                                                  {"0004", "Permission fail."},
                                                  {"0005", "Error (device result 99)."},
                                                  {"0006", "Cancelled."},
                                                  {"0007", "Sent."},
                                                  {"0008", "Sent."}};
    const auto handToTray = [&](const std::vector<faxpipe::FaxJournalEntry>& entries) {
        std::vector<std::uint32_t> jobs;
        for (const faxpipe::FaxJournalEntry& e : entries)
            jobs.push_back(e.JobID);
        EXPECT_TRUE(tray.hand(jobs, L"CALDER_PC_Fax")) << "the tray took no job";
    };
    devsim::Device& device = fax.device;
    const fs::path folder = qvrtest::currentHome().root();
    const auto withNumbers = [](const std::vector<std::string>& numbers) {
        std::vector<std::string> o{"FaxAskBeforeSend=False", "FaxNotifyDelivery=False"};
        for (std::size_t i = 0; i < numbers.size(); ++i)
            o.push_back("FaxNumber" + std::to_string(i + 1) + "=Custom." + numbers[i]);
        return o;
    };

    {
        SCOPED_TRACE("each device result");
        const int job = fax.print(faxtest::writeTestPdf(folder / "Results.pdf", 1, true),
                                  withNumbers({"0001", "0002", "0003", "0004", "0005"}), why);
        ASSERT_GT(job, 0) << why;
        EXPECT_EQ(settledState(job), IPP_JSTATE_HELD) << fax.lab->log();
        EXPECT_EQ(faxtest::jobMessage(job),
                  "The fax device at " + fax.address.ip() +
                      " ended the fax to 0002: No answer; to 0003: Line busy; to 0004: Permission fail (the number "
                      "was refused); to 0005: Error (device result 99).");
        std::map<std::u16string, std::uint32_t> states;
        const std::vector<faxpipe::FaxJournalEntry> entries = entriesOf(u"Results.pdf");
        for (const faxpipe::FaxJournalEntry& e : entries) {
            states[faxtest::recipientOf(e)] = e.JobState;
            if (e.JobState == JS_FAILED) {
                EXPECT_EQ(e.DeviceResult, 99) << "the device's code beside the failure";
            }
        }
        EXPECT_EQ(states, (std::map<std::u16string, std::uint32_t>{
                              {u"0001", JS_SENT}, {u"0002", JS_NO_ANSWER}, {u"0003", JS_LINE_BUSY},
                              {u"0004", JS_PERMISSION_FAIL}, {u"0005", JS_FAILED}}));
        handToTray(entries);
        const devsim::FaxRecords r = fax.jobEnds(1);
        ASSERT_EQ(r.headers.size(), 1u);
        EXPECT_EQ(r.headers[0].addressees.size(), 5u);
    }
    // Each fax from here on is sent, unless cut.
    device.fax()->script([](devsim::FaxScript& f) { f.outcomesInTurn = {devsim::FaxJobOutcome{}}; });
    {
        SCOPED_TRACE("the scheduler's cancel mid-send");
        // More pages than the sender's connection buffers (up to 4 MiB) and the device's hold at
        // once: the pages the cancel cuts off are never on their way yet.
        constexpr std::size_t kCancelledPages = 12;
        device.fax()->script(
            [](devsim::FaxScript& f) { f.pauseAt = std::make_pair(std::uint16_t{2}, std::uint32_t{8000}); });
        const int job =
            fax.print(faxtest::writeTestPdf(folder / "Cancelled.pdf", kCancelledPages, false, true),
                      withNumbers({"0006"}), why);
        ASSERT_GT(job, 0) << why;
        ASSERT_TRUE(atPage(device, 1, 2)) << fax.lab->log();
        const qvrtest::ChildResult cancel =
            qvrtest::runChild("/usr/bin/cancel", {"-h", fax.lab->server(), std::to_string(job)}, {}, 20000);
        ASSERT_TRUE(cancel.ok()) << cancel.describe();
        EXPECT_EQ(settledState(job), IPP_JSTATE_CANCELED);
        std::vector<faxpipe::FaxJournalEntry> entries;
        for (int i = 0; i < 600 && ((entries = entriesOf(u"Cancelled.pdf")).size() != 1 ||
                                    entries[0].JobState != static_cast<std::uint32_t>(JS_CANCELED));
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].JobState, static_cast<std::uint32_t>(JS_CANCELED));
        handToTray(entries);
        const devsim::FaxRecords r = device.fax()->records();
        EXPECT_EQ(r.jobEnds, 1) << "the device took no job end";
        std::size_t pages = 0;
        for (const devsim::FaxPageRecord& p : r.pages)
            pages += p.fax == 1;
        EXPECT_LT(pages, kCancelledPages) << "the cancel came at the device's next page";
    }
    for (const bool relayKilled : {false, true}) {
        SCOPED_TRACE(relayKilled ? "FaxRelay killed mid-job" : "faxportd killed mid-job");
        const std::u16string document = relayKilled ? u"Relay killed.pdf" : u"Port killed.pdf";
        const int before = device.fax()->records().jobEnds;
        const std::size_t faxes = device.fax()->records().headers.size();
        device.fax()->script(
            [](devsim::FaxScript& f) { f.pauseAt = std::make_pair(std::uint16_t{2}, std::uint32_t{4000}); });
        const int job = fax.print(faxtest::writeTestPdf(folder / plat::toUtf8(plat::fromUtf16(document)), 2, true),
                                  withNumbers({relayKilled ? "0008" : "0007"}), why);
        ASSERT_GT(job, 0) << why;
        ASSERT_TRUE(atPage(device, faxes, 2)) << fax.lab->log();
        Service& killed = relayKilled ? *fax.relay : *fax.port;
        killed.kill();
        ASSERT_TRUE(relayKilled ? fax.startRelay(why) : fax.startPort(why)) << why;
        // Ends as the journal tells, without a hand.
        EXPECT_EQ(settledState(job), IPP_JSTATE_COMPLETED) << faxtest::jobMessage(job) << fax.lab->log();
        const std::vector<faxpipe::FaxJournalEntry> entries = entriesOf(document);
        ASSERT_EQ(entries.size(), 1u) << "one entry a fax";
        EXPECT_EQ(entries[0].JobState, static_cast<std::uint32_t>(JS_SENT));
        handToTray(entries);
        const devsim::FaxRecords r = fax.jobEnds(before + 1);
        EXPECT_EQ(r.jobEnds, before + 1) << "the device took the fax once";
    }
    // What the fax server stores: a file a fax.
    const fs::path stateDir = fax.root / "var/lib/qvrfax";
    const auto storedFaxes = [&] {
        std::set<std::string> names;
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(stateDir / "CALDER/PC Fax/FaxData", ec))
            if (e.path().filename().string().find_first_not_of("0123456789") == std::string::npos)
                names.insert(e.path().filename().string());
        return names;
    };
    const auto storeName = [](std::uint32_t faxId) {
        char name[16];
        std::snprintf(name, sizeof name, "%09u", static_cast<unsigned>(faxId));
        return std::string(name);
    };
    const std::set<std::string> storedBefore = storedFaxes();
    const std::string portData = (stateDir / "CALDER PC Fax Port").string();
    {
        SCOPED_TRACE("another user's name given to lp");
        const qvrtest::ChildResult named = qvrtest::runChild(
            "/usr/bin/lp", {"-h", fax.lab->server(), "-d", "CALDER_PC_Fax", "-U", "nobody", "-o",
                            "FaxNumber1=Custom.0010", "-o", "FaxAskBeforeSend=False",
                            faxtest::writeTestPdf(folder / "Named.pdf", 1, true).string()},
            {}, 20000);
        EXPECT_NE(named.exitCode, 0) << "the scheduler took a job in another user's name: " << named.describe();
    }
    int cutJob = 0;
    {
        SCOPED_TRACE("the scheduler's cancel while the fax server takes the job");
        // The fax server stopped: the port's intake of the job waits on its pipe, a connection more
        // there than before the print.
        ASSERT_EQ(::kill(fax.relay->pid(), SIGSTOP), 0);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const int waiting = queuedOn(InstalledFax::serverPipe());
        cutJob = fax.print(faxtest::writeTestPdf(folder / "Cancelled at intake.pdf", 1, true),
                           withNumbers({"0011"}), why);
        bool queued = false;
        for (int i = 0; i < 600 && !(queued = queuedOn(InstalledFax::serverPipe()) > waiting); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const qvrtest::ChildResult cancel =
            qvrtest::runChild("/usr/bin/cancel", {"-h", fax.lab->server(), std::to_string(cutJob)}, {}, 20000);
        EXPECT_EQ(settledState(cutJob), IPP_JSTATE_CANCELED) << fax.lab->log();
        // The port learns of the cancel when the scheduler ended the job's backend (it looks every
        // 250 ms): the fax server answers the intake after that.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ::kill(fax.relay->pid(), SIGCONT);
        ASSERT_GT(cutJob, 0) << why;
        ASSERT_TRUE(queued) << "the port never asked the fax server to take the job";
        ASSERT_TRUE(cancel.ok()) << cancel.describe();
    }
    int heldJob = 0;
    std::uint32_t heldFax = 0;
    {
        SCOPED_TRACE("a held job cancelled");
        // Asking before it is sent, with no fax monitor of its user: held, its fax waiting in the journal.
        std::vector<std::string> options = withNumbers({"0012"});
        options[0] = "FaxAskBeforeSend=True";
        heldJob = fax.print(faxtest::writeTestPdf(folder / "Held.pdf", 1, true), options, why);
        ASSERT_GT(heldJob, 0) << why;
        EXPECT_EQ(settledState(heldJob), IPP_JSTATE_HELD) << fax.lab->log();
        const std::vector<faxpipe::FaxJournalEntry> entries = entriesOf(u"Held.pdf");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].JobState, static_cast<std::uint32_t>(JS_READY));
        heldFax = entries[0].RefFaxID;
        EXPECT_TRUE(storedFaxes().count(storeName(heldFax))) << "the held fax is not stored";
        EXPECT_TRUE(fs::exists(portData + "/handoffs/CALDER_PC_Fax-" + std::to_string(heldJob)));
        const qvrtest::ChildResult cancel =
            qvrtest::runChild("/usr/bin/cancel", {"-h", fax.lab->server(), std::to_string(heldJob)}, {}, 20000);
        ASSERT_TRUE(cancel.ok()) << cancel.describe();
        EXPECT_EQ(settledState(heldJob), IPP_JSTATE_CANCELED) << fax.lab->log();
    }
    {
        SCOPED_TRACE("the scheduler stopped and started mid-send");
        const int before = device.fax()->records().jobEnds;
        const std::size_t faxes = device.fax()->records().headers.size();
        device.fax()->script(
            [](devsim::FaxScript& f) { f.pauseAt = std::make_pair(std::uint16_t{2}, std::uint32_t{4000}); });
        // Printed by an ordinary user where one can be made: the scheduler verifies them again for the
        // job's next print.
        std::optional<OrdinaryUser> user;
        if (::geteuid() == 0 && fs::exists("/usr/sbin/useradd")) {
            user.emplace();
            ASSERT_TRUE(user->made()) << user->why();
        }
        const fs::path pdf = faxtest::writeTestPdf(folder / "Scheduler restarted.pdf", 2, true);
        fs::permissions(pdf, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
        const int job = fax.print(pdf, withNumbers({"0013"}), why, user ? &*user : nullptr);
        ASSERT_GT(job, 0) << why;
        ASSERT_TRUE(atPage(device, faxes, 2)) << fax.lab->log();
        ASSERT_TRUE(fax.lab->restart()) << fax.lab->log();
        // The job printed again once the scheduler is back ends as its send did.
        EXPECT_EQ(settledState(job), IPP_JSTATE_COMPLETED) << faxtest::jobMessage(job) << fax.lab->log();
        const std::vector<faxpipe::FaxJournalEntry> entries = entriesOf(u"Scheduler restarted.pdf");
        ASSERT_EQ(entries.size(), 1u) << "one entry a fax";
        EXPECT_EQ(entries[0].JobState, static_cast<std::uint32_t>(JS_SENT));
        if (user) {
            EXPECT_EQ(plat::toUtf8(plat::fromUtf16(std::u16string(entries[0].UserName))),
                      user->name().substr(0, 19));
        }
        const devsim::FaxRecords r = fax.jobEnds(before + 1);
        EXPECT_EQ(r.jobEnds, before + 1);
        EXPECT_EQ(r.headers.size(), faxes + 1) << "the fax was sent more than once";
        // The port's next job found the cancelled ones gone: nothing of theirs is left, and of the
        // fax server's store only this job's fax is new.
        EXPECT_EQ(entriesOf(u"Held.pdf").size(), 0u) << "the held fax stays in the journal";
        EXPECT_EQ(entriesOf(u"Cancelled at intake.pdf").size(), 0u);
        for (const int gone : {cutJob, heldJob})
            for (const char* kept : {"/handoffs/CALDER_PC_Fax-", "/runs/CALDER_PC_Fax-"})
                EXPECT_FALSE(fs::exists(portData + kept + std::to_string(gone))) << kept << gone;
        std::set<std::string> stored = storedBefore;
        stored.insert(storeName(entries[0].RefFaxID));
        EXPECT_EQ(storedFaxes(), stored) << "a fax of a cancelled job stays stored";
        // Nothing of the cut job reached the device.
        for (const auto& h : r.headers)
            for (const auto& a : h.addressees)
                EXPECT_NE(a.second, "0011") << "the fax cancelled at its intake was sent";
    }
    EXPECT_TRUE(fax.relay->stop().ok());

    // The root as the root of a fax server's run: bound to a folder of its own in a mount namespace,
    // the system's folders (and the sanitizers' files) bound into it, the test's folder hidden under
    // an empty one, the server started in it as its unit says; the port service stays.
    const fs::path& root = fax.root;
    for (const char* link : {"bin", "lib", "lib64", "sbin"})
        if (!fs::exists(root / link))
            fs::create_symlink(fs::path("usr") / link, root / link);
    fs::create_directories(root / "tmp");
    fs::permissions(root / "tmp", fs::perms::all | fs::perms::sticky_bit);
    const Unit unit = readUnit(fax.prefix / "lib/systemd/system/faxrelay.service");
    for (const std::string& dir : unit.runtimeDirectories)
        fs::create_directories(root / "run" / dir);
    for (const std::string& dir : unit.stateDirectories)
        fs::create_directories(root / "var/lib" / dir);
    const fs::path base = fs::path("/tmp") / ("qvr-chroot-" + std::to_string(::getpid()));
    fs::create_directories(base);
    struct Unbind {
        fs::path base;
        ~Unbind()
        {
            std::error_code ec;
            fs::remove(base, ec);
        }
    } unbind{base};
    std::string command = "mount --bind '" + root.string() + "' " + base.string();
    const fs::path sanitizers = fs::path(QVR_SOURCE_DIR) / "sanitizers";
    for (const fs::path& dir : {fs::path("/usr"), fs::path("/dev"), fs::path("/proc"), sanitizers}) {
        fs::create_directories(root / dir.relative_path());
        command += " && mount --rbind " + dir.string() + " " + (base / dir.relative_path()).string();
    }
    // As the service's user (or the one standing in for it), whose its state folder is.
    const passwd* user =
        fax.serviceUser ? ::getpwnam(fax.serviceUser->name().c_str()) : ::getpwnam(unit.user.c_str());
    std::string as;
    if (user)
        as = " /usr/bin/setpriv --reuid " + std::to_string(user->pw_uid) + " --regid " + std::to_string(user->pw_gid) +
             " --clear-groups --";
    command += " && mount -t tmpfs none '" + folder.string() + "' && umask " + unit.umask + " && exec chroot " +
               base.string() + as +
               " /usr/bin/env -i PATH=/usr/bin:/bin QVR_MACHINE_CONFIG_DIR=/etc/qvr QVR_MACHINE_DATA_DIR=/var/lib/qvr";
    for (const auto& [k, v] : unit.environment)
        command += " '" + k + "=" + v + "'";
    for (const char* pass : {"QVR_OBJECT_NAMESPACE", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* v = std::getenv(pass))
            command += std::string(" '") + pass + "=" + v + "'";
    command += " " + unit.execStart;
    qvrtest::Child chrooted;
    ASSERT_TRUE(chrooted.start("/usr/bin/unshare", {"--mount", "--propagation", "private", "/bin/sh", "-c", command}));
    ASSERT_TRUE(qvrtest::waitForPipe(InstalledFax::kServerPipe, chrooted.pid()))
        << chrooted.kill().describe();
    // A print job's page file, where the server (and its user) reads it in the root.
    const std::uint32_t w = 1678, h = 200, row = (w + 3) & ~3u;
    const std::uint32_t header[5] = {0x70616765, 20, row * h, w, h};
    std::string page(reinterpret_cast<const char*>(header), sizeof header);
    std::string pixels(std::size_t(row) * h, '\xFF');
    std::fill(pixels.begin() + row * 80, pixels.begin() + row * 120, '\0');
    std::ofstream(root / "tmp/chroot page.prn", std::ios::binary) << page + pixels;
    fs::permissions(root / "tmp/chroot page.prn",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    const auto exchange = [](std::string& r) {
        std::string reply(faxpipe::kRequestSize, '\0');
        const HRESULT hr = faxpipe::SendFaxRelayRequest(nullptr, r.data(), reply.data(), 120000);
        r = reply;
        return hr;
    };
    std::string intake(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(intake, 0, faxpipe::FAXWATCH_CMD_PROCESS_JOB);
    faxpipe::PutU32(intake, 12, 2608);
    faxpipe::PutText16(intake, 20, 520, L"/tmp/chroot page.prn");
    faxpipe::PutText16(intake, 1060, 520, L"root");
    ASSERT_EQ(exchange(intake), S_OK);
    ASSERT_EQ(static_cast<HRESULT>(faxpipe::GetU32(intake, 8)), S_OK) << "the fax was not stored";
    const std::uint32_t faxId = faxpipe::GetU32(intake, 4);
    std::string send(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(send, 0, faxpipe::FAXWATCH_CMD_FAX_START_SEND);
    faxpipe::PutU32(send, 4, faxId);
    faxpipe::PutU32(send, 12, 2408);
    faxpipe::PutText16(send, 16, 520, L"CALDER PC Fax Port");
    faxpipe::PutText16(send, 536, 20, L"0999");
    ASSERT_EQ(exchange(send), S_OK);
    std::string progress(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(progress, 0, faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    faxpipe::PutU32(progress, 4, faxpipe::GetU32(send, 4));
    std::string answer;
    for (int i = 0; i < 120; ++i) {
        answer = progress;
        if (SUCCEEDED(exchange(answer)) && faxpipe::GetU32(answer, 4) == 2)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(faxpipe::GetU32(answer, 4), 2u);
    EXPECT_EQ(static_cast<HRESULT>(faxpipe::GetU32(answer, 8)), S_FE_FINISHED);
    const devsim::FaxRecords r = device.fax()->records();
    ASSERT_FALSE(r.headers.empty());
    ASSERT_EQ(r.headers.back().addressees.size(), 1u);
    EXPECT_EQ(r.headers.back().addressees[0].second, "0999") << "the chrooted server sent the fax";
    ::kill(chrooted.pid(), SIGTERM);
    const qvrtest::ChildResult ended = chrooted.finish(20000);
    EXPECT_TRUE(ended.ok()) << ended.describe();
    EXPECT_TRUE(fax.port->stop().ok());

    // The tray told each job's end once, as the journal tells it; a balloon shows for 10 s, one at
    // a time.
    const std::vector<std::string> balloons = tray.balloons(told.size(), 150000);
    std::string all;
    for (const std::string& b : balloons)
        all += "[" + b + "]\n";
    // The title, then the number, its end and the time, and where the whole list is.
    const auto tells = [](const std::string& balloon, const std::string& number, const std::string& end) {
        const std::string head = "CALDER PC Fax\n" + number + " " + end + " ";
        const std::string tail = "\nPlease, click here to see the full list of sent faxes.";
        return balloon.size() >= head.size() + tail.size() && balloon.rfind(head, 0) == 0 &&
               balloon.compare(balloon.size() - tail.size(), tail.size(), tail) == 0;
    };
    for (const auto& job : told)
        EXPECT_EQ(std::count_if(balloons.begin(), balloons.end(),
                                [&](const std::string& b) { return tells(b, job.first, job.second); }),
                  1)
            << job.first << ": " << job.second << "\n"
            << all;
    EXPECT_EQ(balloons.size(), told.size()) << all;
    const qvrtest::ChildResult trayEnded = tray.end();
    EXPECT_TRUE(trayEnded.ok()) << trayEnded.describe();
}

} // namespace
