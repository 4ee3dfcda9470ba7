#include "platbus/bus.h"
#include "platbus/window.h"

#include "plat/msgwindow.h"
#include "qvrtest/privatebus.h"

#include <QCoreApplication>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace plat::bus;
using plat::LPARAM;
using plat::LRESULT;
using plat::WPARAM;

namespace {

// A window that keeps what reached it.
struct Recorder {
    struct Got {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::uintptr_t kind;
        std::string bytes;
    };
    std::vector<Got> got;
    plat::MessageWindow window{[this](UINT m, WPARAM w, LPARAM l, LRESULT& r) {
        Got g{m, w, l, 0, {}};
        if (m == plat::WM_COPYDATA) {
            const auto* record = reinterpret_cast<const plat::COPYDATASTRUCT*>(l);
            g.kind = record->dwData;
            g.bytes.assign(static_cast<const char*>(record->lpData), record->cbData);
            r = 77;
        } else if (m == plat::WM_USER + 5) {
            r = static_cast<LRESULT>(w + 1);
        }
        if (m != plat::WM_CREATE && m != plat::WM_DESTROY)
            got.push_back(g);
        return true;
    }};
    Recorder() { window.create(); }
};

// Runs `peer` on a thread of its own with its own bus connection while this thread serves events.
void withPeer(const std::function<void(const QDBusConnection&)>& peer)
{
    std::atomic<bool> done{false};
    std::thread t([&] {
        {
            QDBusConnection c =
                QDBusConnection::connectToBus(address(Bus::Session), QStringLiteral("window-peer"));
            peer(c);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("window-peer"));
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        plat::dispatchMessages();
    }
    t.join();
}

// The broadcast signal as another process sends it.
bool sendQuitBroadcast(const QDBusConnection& c)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/qvr/Window"), QStringLiteral("org.qvr.Window"), QStringLiteral("Broadcast"));
    signal << QStringLiteral("WindowBusTest Quit") << qulonglong(0) << qlonglong(0);
    return c.send(signal);
}

} // namespace

TEST(WindowBus, ThisProcessFindsItsWindowsByClassTitleOrBothAndReachesThemDirectly)
{
    qvrtest::busApp();
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    Recorder a;
    WindowPublication pa;
    bool forward = false;
    ASSERT_TRUE(pa.publish(a.window.handle(), L"MgrClass", L"MgrClass", {7, [&] { forward = true; }}));
    Recorder b;
    WindowPublication pb;
    EXPECT_FALSE(pb.publish(b.window.handle(), L"MgrClass", L"MgrClass")) << "one window per class and title";
    ASSERT_TRUE(pb.publish(b.window.handle(), L"MgrClass", L"Other"));

    const FoundWindow both = findWindow(L"MgrClass", L"MgrClass");
    ASSERT_TRUE(both);
    EXPECT_EQ(both.local, a.window.handle());
    EXPECT_EQ(both.x11Id, 7u);
    EXPECT_EQ(findWindow(L"", L"Other").local, b.window.handle());
    EXPECT_TRUE(findWindow(L"MgrClass", L""));
    EXPECT_FALSE(findWindow(L"NoClass", L""));
    EXPECT_FALSE(findWindow(L"", L""));

    HRESULT hr = E_FAIL;
    const char record[] = "pipe\0name";
    EXPECT_EQ(copyDataTo(both, 500, record, sizeof record, &hr), 77);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(sendTo(both, plat::WM_USER + 5, 41, 0, &hr), 42);
    EXPECT_TRUE(postTo(both, plat::WM_USER + 6, 1, 2));
    EXPECT_TRUE(bringForward(both));
    EXPECT_TRUE(forward);
    ASSERT_EQ(a.got.size(), 2u);
    EXPECT_EQ(a.got[0].kind, 500u);
    EXPECT_EQ(a.got[0].bytes, std::string(record, sizeof record));
    plat::dispatchMessages();
    ASSERT_EQ(a.got.size(), 3u);
    EXPECT_EQ(a.got[2].message, plat::WM_USER + 6);

    EXPECT_TRUE(broadcast(L"WindowBusTest Quit", 3, 4));
    const UINT quit = plat::registerWindowMessage(L"WindowBusTest Quit");
    EXPECT_EQ(a.got.back().message, quit);
    EXPECT_EQ(b.got.back().message, quit);
    EXPECT_EQ(b.got.back().lParam, 4);

    pa.withdraw();
    EXPECT_FALSE(findWindow(L"MgrClass", L"MgrClass"));
    EXPECT_EQ(findWindow(L"MgrClass", L"").local, b.window.handle());
}

TEST(WindowBus, AnotherConnectionReachesTheWindowOverTheBusWithRegisteredMessagesByName)
{
    qvrtest::busApp();
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    Recorder a;
    WindowPublication pa;
    std::atomic<int> forwards{0};
    ASSERT_TRUE(pa.publish(a.window.handle(), L"Long class name with blanks", L"Its title",
                           {0, [&] { ++forwards; }}));
    pa.setX11Id(0x4400007);
    const UINT hello = plat::registerWindowMessage(L"WindowBusTest Hello");
    withPeer([&](const QDBusConnection& c) {
        const FoundWindow w = findWindow(c, L"", L"Its title");
        ASSERT_TRUE(w);
        EXPECT_EQ(w.local, 0u);
        EXPECT_EQ(w.className, L"Long class name with blanks");
        EXPECT_EQ(w.x11Id, 0x4400007u);
        EXPECT_TRUE(findWindow(c, L"Long class name with blanks", L"Its title"));
        EXPECT_FALSE(findWindow(c, L"Long class name with blanks", L"Not its title"));
        HRESULT hr = E_FAIL;
        const std::string big(3000, 'x');
        EXPECT_EQ(copyDataTo(w, 2100, big.data(), static_cast<DWORD>(big.size()), &hr), 77);
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(copyDataTo(w, 1, big.data(), kMaxCopyDataBytes + 1, &hr), 0);
        EXPECT_EQ(hr, E_INVALIDARG);
        EXPECT_EQ(sendTo(w, plat::WM_USER + 5, 9, 0, &hr), 10);
        EXPECT_EQ(sendTo(w, hello, 1, -1, &hr), 0);
        EXPECT_EQ(hr, S_OK);
        EXPECT_TRUE(postTo(w, plat::WM_USER + 6, 0, 0));
        EXPECT_TRUE(bringForward(w));
        // A broadcast of another process of this user.
        EXPECT_TRUE(sendQuitBroadcast(c));
        // The signal is behind the calls: a last call waits for it.
        EXPECT_EQ(sendTo(w, plat::WM_USER + 5, 0, 0, &hr), 1);
    });
    EXPECT_EQ(forwards, 1);
    plat::dispatchMessages();
    // The post waits in the window's queue, the calls are sent.
    std::vector<UINT> messages;
    for (const auto& g : a.got)
        if (g.message != plat::WM_USER + 6)
            messages.push_back(g.message);
    EXPECT_EQ(a.got.size(), messages.size() + 1);
    const std::vector<UINT> expected{plat::WM_COPYDATA, plat::WM_USER + 5, hello,
                                     plat::registerWindowMessage(L"WindowBusTest Quit"), plat::WM_USER + 5};
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(a.got[0].bytes.size(), 3000u);
    EXPECT_EQ(a.got[2].lParam, -1);
}

TEST(WindowBus, CallsAndBroadcastsOfAnotherUserNeverReachTheWindow)
{
    qvrtest::busApp();
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    Recorder a;
    WindowPublication pa;
    bool forward = false;
    ASSERT_TRUE(pa.publish(a.window.handle(), L"Guarded", L"Guarded", {0, [&] { forward = true; }}));
    setWindowBusOwnUidForTests(::getuid() + 1);
    withPeer([&](const QDBusConnection& c) {
        EXPECT_FALSE(findWindow(c, L"Guarded", L"Guarded")) << "its class and title are not told";
        // This process's entry, reached over the peer's connection.
        FoundWindow w = findWindow(L"Guarded", L"Guarded");
        w.connectionName = c.name();
        w.local = 0;
        HRESULT hr = S_OK;
        EXPECT_EQ(copyDataTo(w, 500, "x", 1, &hr), 0);
        EXPECT_EQ(hr, E_ACCESSDENIED);
        EXPECT_EQ(sendTo(w, plat::WM_USER + 5, 1, 0, &hr), 0);
        EXPECT_EQ(hr, E_ACCESSDENIED);
        EXPECT_FALSE(bringForward(w));
        postTo(w, plat::WM_USER + 6, 0, 0);
        sendQuitBroadcast(c);
        sendTo(w, plat::WM_USER + 5, 1, 0, &hr);
    });
    setWindowBusOwnUidForTests(::getuid());
    EXPECT_FALSE(forward);
    EXPECT_TRUE(a.got.empty());
}
