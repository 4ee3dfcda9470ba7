#include "TavBusFixture.h"

#include <csignal>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "common/TavRecordWriter.h"
#include "common/TavTaskManager.h"
#include "platbus/activation.h"
#include "platbus/bus.h"
#include "qvrtest/home.h"
#include "tavbus/TavBusNames.h"
#include "tavbus/TavProxies.h"

namespace tavtest {
namespace {

using namespace std::chrono_literals;

// Polls `done` every 20 ms for at most 10 s.
template <class F> bool waitFor(F done)
{
    for (int i = 0; i < 500; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

// The buses' options: the shipped policy; held to it, a policy of the test control for this user.
qvrtest::PrivateBus::Options busOptions(bool strict)
{
    qvrtest::PrivateBus::Options o{{TAVSERVER_POLICY}, strict};
    if (strict) {
        const std::filesystem::path control = qvrtest::currentHome().tmp() / "tavserver-test-control.conf";
        std::ofstream(control) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                  "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><policy user=\""
                               << ::getuid() << "\"><allow send_destination=\"" << tavbus::ServerName().toStdString()
                               << "\" send_interface=\"" << tavbus::kTestInterface << "\"/></policy></busconfig>\n";
        o.systemPolicies.push_back(control);
    }
    return o;
}

} // namespace

TavBusFixture::TavBusFixture(bool server, bool strict, bool testControl) : bus_(busOptions(strict))
{
    if (server && bus_.started()) {
        std::vector<std::string> command{TAVSERVER_PROGRAM};
        if (testControl)
            command.emplace_back("--test-control");
        bus_.addSystemService(tavbus::ServerName().toStdString(), command);
    }
    RegisterTavProxies();
}

// The face by its pid; the server and the receivers end with their buses.
TavBusFixture::~TavBusFixture()
{
    if (face_ && face_->running()) {
        ::kill(face_->pid(), SIGTERM);
        if (face_->wait(5000) != plat::Process::WaitResult::Exited) {
            face_->kill();
            face_->wait(5000);
        }
    }
    faceWatch_.release();
    if (std::optional<std::uint32_t> pid = bus_.ownerPid(true, tavbus::ServerName().toStdString()))
        StopServer();
}

bool TavBusFixture::StartFace(const std::filesystem::path& folder)
{
    face_.emplace();
    const std::filesystem::path out = folder.empty() ? qvrtest::currentHome().tmp() : folder;
    plat::ProcessOptions o;
    o.stdoutFile = out / "face.out";
    o.stderrFile = out / "face.err";
    o.ownProcessGroup = true;
    if (!face_->start(TAVFACE_PROGRAM, {}, o))
        return false;
    faceWatch_.release();
    if (!faceWatch_.watch(face_->pid()))
        return false;
    return waitFor([&] {
        std::ifstream in(o.stdoutFile);
        std::string line;
        return std::getline(in, line) && line == "tavface ready";
    });
}

int TavBusFixture::WaitFaceEnded(std::uint32_t ms)
{
    if (!face_ || face_->wait(ms) != plat::Process::WaitResult::Exited)
        return -1;
    faceWatch_.release();
    return face_->exitCode();
}

bool TavBusFixture::AddReceiver(const CLSID& clsid, const std::filesystem::path& log,
                                const std::vector<std::string>& extra)
{
    std::vector<std::string> args{TAVNOTIFY_PROGRAM, "--clsid", plat::bus::guidText(clsid).toStdString(),
                                  "--log", log.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return plat::bus::writeActivationFile(plat::bus::sessionServiceDir(true), plat::bus::serviceName(clsid),
                                          args);
}

ULONG TavBusFixture::AddTask(const std::vector<BYTE>& monitor, const CLSID& actionClass)
{
    std::vector<BYTE> action(44);
    TavRecordWriter w(action.data(), action.size());
    w.U32(0, 0x10000);
    w.U32(4, 0x10000);
    w.Guid(28, actionClass);
    ComPtr<ITavTaskManager> manager;
    ULONG id = 0;
    if (FAILED(CreateTavTaskManager(manager)) ||
        FAILED(manager->CreateTask(128, static_cast<ULONG>(monitor.size()), monitor.data(),
                                   static_cast<ULONG>(action.size()), action.data(), &id)))
        return 0;
    return id;
}

HRESULT TavBusFixture::Control(const char* method, const QVariantList& args)
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        tavbus::ServerName(), QString::fromLatin1(tavbus::kServerPath),
        QString::fromLatin1(tavbus::kTestInterface), QString::fromLatin1(method));
    m.setArguments(args);
    HRESULT hr = S_OK;
    QDBusMessage reply = plat::bus::call(plat::bus::connection(plat::bus::Bus::System), m, hr);
    return SUCCEEDED(hr) ? static_cast<HRESULT>(reply.arguments().value(0).toInt()) : hr;
}

std::vector<std::string> TavBusFixture::Balloons()
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        tavbus::ServerName(), QString::fromLatin1(tavbus::kServerPath),
        QString::fromLatin1(tavbus::kTestInterface), QStringLiteral("Balloons"));
    HRESULT hr = S_OK;
    QDBusMessage reply = plat::bus::call(plat::bus::connection(plat::bus::Bus::System), m, hr);
    std::vector<std::string> lines;
    if (SUCCEEDED(hr))
        for (const QString& line : reply.arguments().value(1).toStringList())
            lines.push_back(line.toStdString());
    return lines;
}

bool TavBusFixture::StopServer()
{
    const std::string name = tavbus::ServerName().toStdString();
    std::optional<std::uint32_t> pid = bus_.ownerPid(true, name);
    if (!pid)
        return true;
    ::kill(static_cast<pid_t>(*pid), SIGTERM);
    return waitFor([&] { return !bus_.ownerPid(true, name); });
}

std::vector<std::string> WaitForLines(const std::filesystem::path& log, std::size_t count)
{
    std::vector<std::string> lines;
    waitFor([&] {
        lines.clear();
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines.size() >= count;
    });
    return lines;
}

} // namespace tavtest
