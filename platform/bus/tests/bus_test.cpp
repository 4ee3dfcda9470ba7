#include "plat/folders.h"
#include "platbus/CallerCache.h"
#include "platbus/activation.h"
#include "platbus/bus.h"
#include "platbus/login.h"

#include "qvrtest/login1stub.h"
#include "qvrtest/privatebus.h"

#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace plat::bus;

namespace {

constexpr CLSID kClass = plat::com::guid("{24EE1E72-BE24-4943-8F91-DA637552CE5B}");

// Takes every call and answers none.
class Silent : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

std::string readAll(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(Bus, NamesAndPathsComeFromTheClsid)
{
    EXPECT_EQ(serviceName(kClass), QStringLiteral("org.qvr.C24EE1E72BE2449438F91DA637552CE5B"));
    EXPECT_EQ(classPath(kClass), QStringLiteral("/C24EE1E72BE2449438F91DA637552CE5B"));
    EXPECT_EQ(parseGuid(guidText(kClass)), kClass);
    EXPECT_FALSE(parseGuid(QStringLiteral("{24EE1E72}")));
}

TEST(Bus, ActivationFilesNameTheProgramQuoted)
{
    const fs::path dir = sessionServiceDir(true);
    EXPECT_EQ(dir, plat::userDataDir() / "dbus-1" / "services");
    ASSERT_TRUE(writeActivationFile(dir, QStringLiteral("org.qvr.Test"), {"/opt/a b/prog", "--x", "it's"}));
    EXPECT_EQ(readAll(dir / "org.qvr.Test.service"),
              "[D-BUS Service]\nName=org.qvr.Test\nExec='/opt/a b/prog' '--x' 'it'\\''s'\n");
    std::string why;
    struct Case {
        const char* name;
        std::vector<std::string> exec;
    } refused[] = {
        {"org.qvr.Test", {"prog"}}, {"org.qvr.Test", {"/prog", "two\nlines"}},
        {"noDots", {"/prog"}},      {"org.qvr.9digit", {"/prog"}},
        {"org/../x.y", {"/prog"}},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(writeActivationFile(dir, QString::fromLatin1(c.name), c.exec, &why)) << c.name;
        EXPECT_FALSE(why.empty());
    }
    EXPECT_TRUE(removeActivationFile(dir, QStringLiteral("org.qvr.Test")));
    EXPECT_FALSE(fs::exists(dir / "org.qvr.Test.service"));
}

TEST(Bus, PrivateBusesAnswerAndCallsAreBounded)
{
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    QDBusConnection system = connection(Bus::System);
    QDBusConnection session = connection(Bus::Session);
    ASSERT_TRUE(system.isConnected());
    ASSERT_TRUE(session.isConnected());
    EXPECT_EQ(address(Bus::System).toStdString(), bus.systemAddress());
    EXPECT_NE(bus.systemAddress(), bus.sessionAddress());

    // A name nothing owns and nothing can start.
    const QString silentName = QStringLiteral("org.qvr.test.Silent");
    EXPECT_EQ(startService(system, silentName), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(available(system, silentName));

    // A peer that never answers: the call ends at the bound with a time-out.
    std::optional<QDBusConnection> peerHolder =
        QDBusConnection::connectToBus(address(Bus::System), QStringLiteral("silent-peer"));
    QDBusConnection& peer = *peerHolder;
    Silent silent;
    ASSERT_TRUE(peer.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath));
    ASSERT_TRUE(peer.registerService(silentName));
    EXPECT_TRUE(available(system, silentName));
    EXPECT_EQ(startService(system, silentName), S_OK);
    EXPECT_EQ(nameOwner(system, silentName), peer.baseService());
    EXPECT_TRUE(senderIs(system, peer.baseService(), silentName, ::getuid()));
    EXPECT_FALSE(senderIs(system, system.baseService(), silentName, ::getuid()));
    EXPECT_FALSE(senderIs(system, peer.baseService(), silentName, ::getuid() + 1));

    setCallTimeoutMs(300);
    HRESULT hr = S_OK;
    const auto start = std::chrono::steady_clock::now();
    call(system,
         QDBusMessage::createMethodCall(silentName, QStringLiteral("/x"), QStringLiteral("org.qvr.X"),
                                        QStringLiteral("Y")),
         hr);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    setCallTimeoutMs(0);
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    EXPECT_LT(ms, 3000);
    EXPECT_EQ(callTimeoutMs(), 5000);

    // Callers are asked once and forgotten when they leave.
    CallerCache callers(system);
    EXPECT_EQ(callers.uid(peer.baseService()), ::getuid());
    EXPECT_EQ(callers.size(), 1u);
    EXPECT_FALSE(callers.uid(QStringLiteral(":1.99999")));
    peer.unregisterObject(QStringLiteral("/"));
    peerHolder.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("silent-peer"));
    for (int i = 0; i < 500 && callers.size() > 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(callers.size(), 0u);
}

#include "platbus/systemd.h"
#include "qvrtest/systemd1stub.h"

namespace {

TEST(Systemd, UnitsAreStartedStoppedEnabledAndDisabledOverTheBus)
{
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    namespace sd = plat::bus::systemd;
    // No manager on the bus: a clear failure.
    EXPECT_TRUE(FAILED(sd::startUnit(QStringLiteral("faxrelay.service"))));
    qvrtest::Systemd1Stub systemd;
    ASSERT_TRUE(systemd.started()) << systemd.error();
    systemd.addUnit("faxrelay.service", {"multi-user.target"});
    EXPECT_EQ(sd::enableUnit(QStringLiteral("faxrelay.service")), S_OK);
    EXPECT_TRUE(systemd.enabled("faxrelay.service"));
    EXPECT_EQ(sd::startUnit(QStringLiteral("faxrelay.service")), S_OK);
    EXPECT_EQ(sd::activeState(QStringLiteral("faxrelay.service")), QStringLiteral("active"));
    QStringList dependents;
    EXPECT_EQ(sd::unitDependents(QStringLiteral("faxrelay.service"), dependents), S_OK);
    EXPECT_EQ(dependents, QStringList{QStringLiteral("multi-user.target")});
    EXPECT_EQ(sd::stopUnit(QStringLiteral("faxrelay.service")), S_OK);
    EXPECT_EQ(sd::disableUnit(QStringLiteral("faxrelay.service")), S_OK);
    EXPECT_FALSE(systemd.enabled("faxrelay.service"));
    EXPECT_EQ(systemd.activeState("faxrelay.service"), "inactive");
    EXPECT_TRUE(FAILED(sd::startUnit(QStringLiteral("nothere.service"))));
    const std::vector<std::string> expected{"EnableUnitFiles faxrelay.service", "Reload", "StartUnit faxrelay.service",
                                            "GetUnit faxrelay.service", "GetUnit faxrelay.service",
                                            "GetUnit faxrelay.service", "StopUnit faxrelay.service",
                                            "DisableUnitFiles faxrelay.service", "Reload", "StartUnit nothere.service"};
    EXPECT_EQ(systemd.calls(), expected);
}

} // namespace

namespace {

// Takes the login manager's inhibitor lock.
TEST(Login, AnInhibitorIsHeldWhileItsDescriptorIsOpen)
{
    using namespace plat::bus;
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    QString error;
    // No login manager on the bus: refused, and why.
    EXPECT_EQ(login::inhibit("sleep", "test", "no manager", "block", &error), -1);
    EXPECT_FALSE(error.isEmpty());
    qvrtest::Login1Stub manager;
    ASSERT_TRUE(manager.started()) << manager.error();
    const int fd = login::inhibit("sleep:idle", "test", "busy", "block");
    ASSERT_GE(fd, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(manager.heldInhibitors(), std::vector<std::string>{"sleep:idle:test:busy:block"});
    ::close(fd);
    for (int i = 0; i < 500 && !manager.heldInhibitors().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(manager.heldInhibitors().empty());
}

} // namespace
