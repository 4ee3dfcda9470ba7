// Trap registration: against the stand-in trap server with real traps from net-snmp's snmptrap, and
// against a server of the test's own that stops answering.
#include "snmp/SNMPManager.h"
#include "snmp/TrapMessage.h"
#include "snmpd_agent.h"

#include "plat/folders.h"
#include "plat/named.h"
#include "plat/process.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/loopback.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace snmp;

namespace {

// Traps handed to a callback, waited for with a bound.
class Received {
public:
    TrapCallback callback()
    {
        return [this](TrapPDU& t) {
            std::lock_guard<std::mutex> l(lock_);
            traps_.push_back(t);
            cv_.notify_all();
        };
    }
    bool waitFor(std::size_t count, int ms = 5000)
    {
        std::unique_lock<std::mutex> l(lock_);
        return cv_.wait_for(l, std::chrono::milliseconds(ms), [&] { return traps_.size() >= count; });
    }
    std::vector<TrapPDU> traps()
    {
        std::lock_guard<std::mutex> l(lock_);
        return traps_;
    }

private:
    std::mutex lock_;
    std::condition_variable cv_;
    std::vector<TrapPDU> traps_;
};

// Stops the stand-in trap server, by the process id it wrote, when the test ends.
struct ServerStopper {
    ~ServerStopper()
    {
        std::ifstream in(plat::runtimeDir() / "qvrtrapserver.pid");
        int pid = 0;
        if (in >> pid && pid > 1 && ::kill(pid, SIGTERM) == 0) {
            // It closes its named objects on the way out; a server that does not end is killed.
            for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::kill(pid, SIGKILL);
        }
        unsetenv("QVR_TRAPSERVER_LISTEN");
        SNMPManager::setTrapServerProgram("");
    }
};

// Sends one version 1 trap with net-snmp's snmptrap; true when the tool ran.
bool sendTrap(const std::string& to, const std::vector<std::string>& fields)
{
    std::vector<std::string> args = {"-v1", "-c", "public", to};
    args.insert(args.end(), fields.begin(), fields.end());
    plat::Process tool;
    plat::ProcessOptions o;
    o.environment["MIBS"] = "";
    o.environment["SNMP_PERSISTENT_DIR"] = plat::tempDir().string();
    o.stdoutFile = plat::tempDir() / "snmptrap.out";
    o.stderrFile = plat::tempDir() / "snmptrap.err";
    return tool.start("/usr/bin/snmptrap", args, o) &&
           tool.wait(10000) == plat::Process::WaitResult::Exited && tool.exitCode() == 0;
}

} // namespace

TEST(SnmpTrap, RegisterRefusesMissingArguments)
{
    SNMPManager m;
    Received r;
    EXPECT_EQ(m._register("", r.callback()), -85);
    EXPECT_EQ(m._register(nullptr, r.callback()), -85);
    EXPECT_EQ(m._register("app", nullptr), -85);
    EXPECT_EQ(m._register(std::string(504, 'a').c_str(), r.callback()), -85);
    plat::SharedMemory block;
    EXPECT_NE(block.open(L"TrapServerFileMappingObject"), ERROR_SUCCESS);
    EXPECT_EQ(m.unregister(), 0);
}

TEST(SnmpTrap, ServerThatCannotStartOrNeverReports)
{
    SNMPManager m;
    Received r;
    SNMPManager::setTrapServerProgram("/nonexistent/qvrtrapserver");
    EXPECT_EQ(m._register("app", r.callback()), -86);
    SNMPManager::setTrapServerProgram("/bin/true");
    {
        qvrtest::ScopedFakeClock clock;
        EXPECT_EQ(m._register("app", r.callback()), -94);
    }
    SNMPManager::setTrapServerProgram("");
}

TEST(SnmpTrap, TrapsFromSnmptrapReachTheCallback)
{
    qvrtest::LoopbackAddress address;
    const std::string where = address.ip() + ":162";
    setenv("QVR_TRAPSERVER_LISTEN", where.c_str(), 1);
    ServerStopper stopper;
    SNMPManager::setTrapServerProgram(QVR_TRAPSERVER_PATH);

    Received received;
    SNMPManager manager;
    ASSERT_EQ(manager._register("qvrtest", received.callback()), 0);
    EXPECT_EQ(manager._register("qvrtest", received.callback()), 0);
    {
        SNMPManager other;
        Received ignored;
        EXPECT_EQ(other._register("qvrtest", ignored.callback()), -95);
    }

    // Enterprise-specific code 16 is refused; 17 and a cold start come through, in order.
    ASSERT_TRUE(
        sendTrap(where, {"1.3.6.1.4.1.236", "127.0.0.5", "6", "16", "", "1.3.6.1.4.1.236.1.0", "s", "x"}));
    ASSERT_TRUE(sendTrap(
        where, {"1.3.6.1.4.1.236", "127.0.0.5", "6", "17", "", "1.3.6.1.4.1.236.1.0", "s", "hello"}));
    ASSERT_TRUE(sendTrap(where, {"1.3.6.1.4.1.236.2", "0.0.0.0", "0", "0", "100"}));
    ASSERT_TRUE(received.waitFor(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<TrapPDU> traps = received.traps();
    ASSERT_EQ(traps.size(), 2u);
    EXPECT_STREQ(traps[0].getEnterprise().getValue(), "1.3.6.1.4.1.236");
    EXPECT_EQ(traps[0].getTrapType(), 6);
    EXPECT_EQ(traps[0].getTrapCode(), 17);
    EXPECT_STREQ(traps[0].getSourceAddress()->getValue(), "127.0.0.5");
    ASSERT_EQ(traps[0].getVarBindCount(), 1);
    EXPECT_STREQ(traps[0].getVarBindList()[0].getOID().getValue(), "1.3.6.1.4.1.236.1.0");
    EXPECT_STREQ(traps[0].getVarBindList()[0].getValue()->toString(), "hello");
    // An agent address of 0.0.0.0 takes the sender's address from the server's message.
    EXPECT_EQ(traps[1].getTrapType(), 0);
    EXPECT_EQ(traps[1].getTrapTime().getValue(), 100u);
    EXPECT_STREQ(traps[1].getSourceAddress()->getValue(), "127.0.0.1");

    EXPECT_EQ(manager.unregister(), 0);
    EXPECT_EQ(manager.unregister(), 0);
    {
        SNMPManager again;
        Received r;
        ASSERT_EQ(again._register("qvrtest", r.callback()), 0);
        // Destroying a registered manager unregisters it.
    }
    SNMPManager last;
    EXPECT_EQ(last._register("qvrtest", received.callback()), 0);
}

TEST(SnmpTrap, UnregisterIsBoundedWhenTheServerStopsAnswering)
{
    // A server of the test's own that answers the first registration and nothing after.
    plat::SharedMemory block;
    plat::NamedMutex mutex;
    plat::NamedEvent reg;
    ASSERT_EQ(block.create(L"TrapServerFileMappingObject", sizeof(_MESSAGE)), ERROR_SUCCESS);
    ASSERT_EQ(mutex.create(L"TS-SNMPSharedMemAccessMutex"), ERROR_SUCCESS);
    ASSERT_EQ(reg.create(L"TrapServerRegEvent", false, false), ERROR_SUCCESS);
    std::thread server([&] {
        if (reg.wait(5000) != plat::SignalWait::signaled)
            return;
        plat::NamedEvent ok;
        if (ok.open(L"silentRegSuccess") == ERROR_SUCCESS)
            ok.set();
    });
    SNMPManager m;
    Received r;
    ASSERT_EQ(m._register("silent", r.callback()), 0);
    server.join();
    auto start = std::chrono::steady_clock::now();
    {
        qvrtest::ScopedFakeClock clock;
        EXPECT_EQ(m.unregister(), -97);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The listener has ended: the manager is no longer registered.
    EXPECT_EQ(m.unregister(), 0);
}

TEST(SnmpTrap, RegisterGivesUpWhenTheBlockStaysLocked)
{
    plat::SharedMemory block;
    ASSERT_EQ(block.create(L"TrapServerFileMappingObject", sizeof(_MESSAGE)), ERROR_SUCCESS);
    std::atomic<int> held{0};
    std::atomic<bool> done{false};
    // Another thread keeps the block's mutex the whole time.
    std::thread holder([&] {
        plat::NamedMutex mutex;
        if (mutex.create(L"TS-SNMPSharedMemAccessMutex") != ERROR_SUCCESS ||
            mutex.wait(0) != plat::MutexWait::acquired) {
            held = -1;
            return;
        }
        held = 1;
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        mutex.release();
    });
    while (held == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(held, 1);
    SNMPManager m;
    Received r;
    {
        qvrtest::ScopedFakeClock clock;
        EXPECT_EQ(m._register("locked", r.callback()), -98);
    }
    done = true;
    holder.join();
    EXPECT_EQ(m.unregister(), 0);
}

TEST(SnmpTrap, StandInRefusesABlockThatExistsAlready)
{
    // Whoever made the block first would read every registration: the stand-in does not share it.
    plat::SharedMemory block;
    ASSERT_EQ(block.create(L"TrapServerFileMappingObject", sizeof(_MESSAGE)), ERROR_SUCCESS);
    qvrtest::LoopbackAddress address;
    plat::ProcessOptions o;
    o.environment["QVR_TRAPSERVER_LISTEN"] = address.ip() + ":162";
    o.stderrFile = plat::tempDir() / "qvrtrapserver.err";
    plat::Process server;
    ASSERT_TRUE(server.start(QVR_TRAPSERVER_PATH, {}, o));
    if (server.wait(5000) != plat::Process::WaitResult::Exited) {
        server.kill();
        server.wait(5000);
        FAIL() << "the stand-in ran beside the existing block";
    }
    EXPECT_EQ(server.exitCode(), 1);
    plat::NamedEvent running;
    EXPECT_NE(running.open(L"TrapServerRunningEvent"), ERROR_SUCCESS);
}
