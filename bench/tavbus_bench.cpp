// GetMonitor of an 1844-byte record through TavTaskInfoProxy and TavServerStub (the caller's uid
// looked up, the reply's form checked, the record copied out), beside a bare QtDBus call answered
// with the same bytes by an object on the same connection. Both servers run on a thread of their own
// over a private system bus. Target: the proxy within 1.5 times the bare call. Measured (release, a
// shared machine under load, medians of 8 runs): 206 us through the proxy, 179 us bare (1.15 times);
// CPU 22 us against 20 us.
#include "bench_home.h"

#include "common/TavTaskService.h"
#include "platbus/bus.h"
#include "qvrtest/privatebus.h"
#include "tavbus/TavBusNames.h"
#include "tavbus/TavServerStub.h"
#include "tavbus/TavTaskInfoProxy.h"

#include <QDBusVirtualObject>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

const QString kBareInterface = QStringLiteral("org.qvr.BenchBare");

// One task whose monitor record is 1844 bytes.
class OneTask : public ITavTaskService {
public:
    OneTask() : record_(1844, 0x5A) {}
    HRESULT CreateTask(std::uint32_t, ULONG, const std::vector<BYTE>&, const std::vector<BYTE>&,
                       ULONG&) override
    {
        return E_NOTIMPL;
    }
    HRESULT DeleteTask(std::uint32_t, ULONG) override { return E_NOTIMPL; }
    HRESULT EnumTasks(std::uint32_t, ULONG, const GUID&, std::vector<ULONG>&) override { return E_NOTIMPL; }
    HRESULT OpenTask(std::uint32_t, ULONG id) override { return id == 1 ? S_OK : E_FAIL; }
    HRESULT GetMonitor(std::uint32_t, ULONG id, std::vector<BYTE>& record) override
    {
        if (id != 1)
            return E_FAIL;
        record = record_;
        return S_OK;
    }
    HRESULT SetMonitor(std::uint32_t, ULONG, const std::vector<BYTE>&) override { return E_NOTIMPL; }
    HRESULT GetData(std::uint32_t, ULONG, std::vector<BYTE>&) override { return E_NOTIMPL; }
    HRESULT Start(std::uint32_t, ULONG) override { return E_NOTIMPL; }
    HRESULT Stop(std::uint32_t, ULONG) override { return E_NOTIMPL; }
    HRESULT Save(std::uint32_t, ULONG) override { return E_NOTIMPL; }

private:
    std::vector<BYTE> record_;
};

// Answers every call with the 1844 bytes.
class Bare : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override
    {
        return c.send(m.createReply(QVariant::fromValue(QByteArray(1844, 0x5A))));
    }
};

// The private bus and both servers on their own thread, for the whole run.
struct Servers {
    Servers()
    {
        qvrbench::useTemporaryHome();
        qvrtest::busApp();
        bus.emplace();
        if (!bus->started())
            return;
        thread.start();
        context = new QObject;
        context->moveToThread(&thread);
        QMetaObject::invokeMethod(
            context,
            [this] {
                QDBusConnection c = QDBusConnection::connectToBus(plat::bus::address(plat::bus::Bus::System),
                                                                  QStringLiteral("bench-server"));
                stub = std::make_unique<TavServerStub>(c, service);
                bare = std::make_unique<Bare>();
                ready = stub->Register() && c.registerVirtualObject(QStringLiteral("/Bare"), bare.get()) &&
                        c.registerService(tavbus::ServerName());
            },
            Qt::BlockingQueuedConnection);
    }
    ~Servers()
    {
        QMetaObject::invokeMethod(
            context,
            [this] {
                stub.reset();
                bare.reset();
                QDBusConnection::disconnectFromBus(QStringLiteral("bench-server"));
                delete context;
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    std::optional<qvrtest::PrivateBus> bus;
    QThread thread;
    QObject* context = nullptr;
    OneTask service;
    std::unique_ptr<TavServerStub> stub;
    std::unique_ptr<Bare> bare;
    bool ready = false;
};

Servers& servers()
{
    static Servers s;
    return s;
}

// Through the proxy and the stub.
void BM_ProxyGetMonitor(benchmark::State& state)
{
    if (!servers().ready) {
        state.SkipWithError("no private bus");
        return;
    }
    auto proxy = plat::com::makeObject<TavTaskInfoProxy>(plat::bus::connection(plat::bus::Bus::System),
                                                         tavbus::ServerName(), tavbus::TaskPath(1));
    std::vector<BYTE> buffer(4096);
    for (auto _ : state) {
        ULONG size = 0;
        if (FAILED(proxy->GetMonitor(4096, buffer.data(), &size)) || size != 1844) {
            state.SkipWithError("GetMonitor failed");
            return;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * 1844);
}
BENCHMARK(BM_ProxyGetMonitor)->UseRealTime();

// A bare call returning the same bytes.
void BM_BareQtDBusCall(benchmark::State& state)
{
    if (!servers().ready) {
        state.SkipWithError("no private bus");
        return;
    }
    QDBusConnection c = plat::bus::connection(plat::bus::Bus::System);
    QDBusMessage m = QDBusMessage::createMethodCall(tavbus::ServerName(), QStringLiteral("/Bare"),
                                                    kBareInterface, QStringLiteral("Get"));
    for (auto _ : state) {
        QDBusMessage reply = c.call(m, QDBus::Block, 5000);
        const QByteArray bytes = reply.arguments().value(0).toByteArray();
        if (bytes.size() != 1844) {
            state.SkipWithError("call failed");
            return;
        }
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetBytesProcessed(state.iterations() * 1844);
}
BENCHMARK(BM_BareQtDBusCall)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
