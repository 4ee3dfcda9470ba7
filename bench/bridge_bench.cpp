// One page call through the bridge (request, the view's page object, the logic class's OnEvent,
// answer) against one message echoed by a bare QWebSocketServer: the bridge's cost over the socket.
// Measured (release, shared 15-core machine at load 10-15, fifteen runs of five repetitions, medians):
// the page call at 0.92-1.39x of the echo's time (33-49 us against 28-41 us), every run whole; before
// the calls shared one time-out timer, 0.93-1.49x, and about one run in three lost a repetition to an
// event loop stalled past a call's bound. Earlier: 1.50-1.79x before page calls of the plain form were
// read without the JSON library (1.40x in instructions against 1.28x after); 1.26-1.92x before the
// bridge ran what it queued during a read as soon as the read ended.
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <benchmark/benchmark.h>
#include <cwchar>
#include <filesystem>
#include <memory>

#include "UIManager.h"
#include "bench_home.h"
#include "bridge/BridgeServer.h"
#include "uimanager/Dispatch.h"
#include "uimanager/ILogicClass.h"

namespace {

// A logic class whose OnEvent answers at once.
class EchoLogic : public ILogicClass {
public:
    // Nothing to keep.
    int initLogicClass(IUIManager*) override { return 1; }
    // Nothing to release.
    int unInitLogicClass() override { return 1; }
    // Nothing to show.
    int OnShow(const wchar_t*, wchar_t* result) override
    {
        result[0] = 0;
        return 1;
    }
    // Nothing to hide.
    int OnHide(const wchar_t*, wchar_t* result) override
    {
        result[0] = 0;
        return 1;
    }
    // Answers with the data.
    int OnEvent(const wchar_t*, const wchar_t*, const wchar_t* data, wchar_t* result) override
    {
        std::wcsncpy(result, data, 1023);
        result[1023] = 0;
        return 1;
    }
};

// Opens a client socket and waits until it is connected; false after five seconds.
bool connectClient(QWebSocket& socket, const QUrl& url)
{
    QEventLoop loop;
    QObject::connect(&socket, &QWebSocket::connected, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    socket.open(url);
    loop.exec();
    return socket.state() == QAbstractSocket::ConnectedState;
}

// Sends a text and waits for the next text that arrives; false when `limit` (single-shot) ends first.
bool roundTrip(QWebSocket& socket, const QString& text, QTimer& limit)
{
    QEventLoop loop;
    bool answered = false;
    auto c = QObject::connect(&socket, &QWebSocket::textMessageReceived, &loop, [&] {
        answered = true;
        loop.quit();
    });
    auto t = QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start();
    socket.sendTextMessage(text);
    loop.exec();
    limit.stop();
    QObject::disconnect(c);
    QObject::disconnect(t);
    return answered;
}

// The bridge with the UI manager's page object on "main" and the logic class registered.
struct BridgeSide {
    std::filesystem::path pages = std::filesystem::temp_directory_path();
    BridgeServer server{pages, {}};
    EchoLogic logic;
    std::unique_ptr<QWebSocket> client;
    bool ready = false;

    // Starts the bridge and connects the page side with the bridge's own Origin.
    BridgeSide()
    {
        UIManager::Instance()->RegisterLogicClass(L"bench", &logic);
        if (!server.Start())
            return;
        BridgeServer::ViewHooks hooks;
        hooks.dispatch = UIManager::Instance()->GetDispatch();
        server.RegisterView(QStringLiteral("main"), hooks);
        QUrl url(server.BaseUrl() + QStringLiteral("main/socket"));
        url.setScheme(QStringLiteral("ws"));
        client = std::make_unique<QWebSocket>(QStringLiteral("http://127.0.0.1:%1").arg(server.Port()));
        ready = connectClient(*client, url);
    }
    // Closes the page side and forgets the logic class.
    ~BridgeSide()
    {
        if (client)
            client->close();
        UIManager::Instance()->UnRegisterLogicClass(L"bench");
    }
};

// A bare echo server and its client.
struct EchoSide {
    QWebSocketServer server{QStringLiteral("echo"), QWebSocketServer::NonSecureMode};
    std::unique_ptr<QWebSocket> peer;
    QWebSocket client;
    bool ready = false;

    // Listens on loopback and connects the client.
    EchoSide()
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            return;
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            peer.reset(server.nextPendingConnection());
            QObject::connect(peer.get(), &QWebSocket::textMessageReceived,
                             [this](const QString& text) { peer->sendTextMessage(text); });
        });
        ready = connectClient(client, QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.serverPort())));
    }
};

// A page call as bridge.js sends it.
QString pageCall(qint64 id)
{
    QJsonObject call{{"id", static_cast<double>(id)},
                     {"method", "onevent"},
                     {"args", QJsonArray{"bench.control", "click", "some page data"}}};
    return QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact));
}

// Page calls on the socket, one answer awaited each.
void runCalls(benchmark::State& state, QWebSocket* socket, bool ready)
{
    if (!ready || socket == nullptr) {
        state.SkipWithError("the server did not start");
        return;
    }
    // One timer bounds every call at five seconds: a single-shot timer of each call's own would stay
    // pending five seconds after its answer, tens of thousands of them, and their expiry stalls the
    // event loop for seconds, past a call's bound.
    QTimer limit;
    limit.setSingleShot(true);
    limit.setInterval(5000);
    qint64 id = 1;
    for (auto _ : state)
        if (!roundTrip(*socket, pageCall(id++), limit)) {
            state.SkipWithError("no answer");
            return;
        }
}

// OnEvent through the bridge and back.
void BM_BridgeOnEvent(benchmark::State& state)
{
    static BridgeSide side;
    runCalls(state, side.client.get(), side.ready);
}
BENCHMARK(BM_BridgeOnEvent)->Unit(benchmark::kMicrosecond);

// The same text through a bare WebSocket echo.
void BM_WebSocketEcho(benchmark::State& state)
{
    static EchoSide side;
    runCalls(state, &side.client, side.ready);
}
BENCHMARK(BM_WebSocketEcho)->Unit(benchmark::kMicrosecond);

} // namespace

// The Qt event loop's application, then the benchmarks.
int main(int argc, char** argv)
{
    qvrbench::useTemporaryHome();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
