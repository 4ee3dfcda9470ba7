// Published windows: each owns "org.qvr.Window.C<class hash>.T<title hash>" with its object at
// "/org/qvr/Window/C<class hash>/T<title hash>"; broadcasts are the signal Broadcast of
// "/org/qvr/Window". The hashes are 64-bit FNV-1a of the UTF-8 texts; a finder compares the texts
// themselves before it takes a window.
#include "platbus/window.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "plat/text.h"
#include "plat/trace.h"
#include "platbus/CallerCache.h"
#include "platbus/bus.h"

namespace plat::bus {
namespace {

const QString kInterface = QStringLiteral("org.qvr.Window");
const QString kNamePrefix = QStringLiteral("org.qvr.Window.C");
const QString kPathPrefix = QStringLiteral("/org/qvr/Window/C");
const QString kBroadcastPath = QStringLiteral("/org/qvr/Window");

std::atomic<std::uint32_t> g_ownUid{static_cast<std::uint32_t>(::getuid())};

// 16 upper-case hexadecimal digits of the text's 64-bit FNV-1a hash.
QString hashOf(std::wstring_view text)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : plat::toUtf8(text)) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llX", static_cast<unsigned long long>(h));
    return QString::fromLatin1(digits);
}

QString busNameOf(std::wstring_view className, std::wstring_view title)
{
    return kNamePrefix + hashOf(className) + QStringLiteral(".T") + hashOf(title);
}

QString pathOf(std::wstring_view className, std::wstring_view title)
{
    return kPathPrefix + hashOf(className) + QStringLiteral("/T") + hashOf(title);
}

// The path of the object behind a bus name of ours.
QString pathOfName(const QString& name)
{
    QString tail = name.mid(kNamePrefix.size());
    tail.replace(u'.', u'/');
    return kPathPrefix + tail;
}

// A registered message crosses as its name; other numbers as they are.
QString nameOfMessage(UINT message)
{
    return message >= 0xC000 ? QString::fromStdWString(plat::registeredMessageName(message)) : QString();
}

UINT messageOf(const QString& name, UINT number)
{
    return name.isEmpty() ? number : plat::registerWindowMessage(name.toStdWString());
}

// One window of this process as the finders see it.
struct LocalWindow {
    QString service;
    QString connectionName;
    std::wstring className;
    std::wstring title;
    std::uint64_t x11Id = 0;
    HWND window = 0;
    std::thread::id thread;
    WindowBusObject* object = nullptr;
};

struct LocalWindows {
    std::mutex lock;
    std::vector<LocalWindow> windows;
};

// Never freed: publications of static objects may end after it would have.
LocalWindows& locals()
{
    static LocalWindows* l = new LocalWindows;
    return *l;
}

bool matches(const std::wstring& className, const std::wstring& title, std::wstring_view wantedClass,
             std::wstring_view wantedTitle)
{
    return (wantedClass.empty() || className == wantedClass) && (wantedTitle.empty() || title == wantedTitle);
}

// A call to a published window's object.
QDBusMessage callOf(const FoundWindow& w, const char* method)
{
    QDBusMessage m = QDBusMessage::createMethodCall(w.service, pathOfName(w.service), kInterface,
                                                    QString::fromLatin1(method));
    m.setAutoStartService(false);
    return m;
}

// Sends the call and waits at most the bound; the reply's first argument as a number.
LRESULT callForNumber(const FoundWindow& w, const QDBusMessage& m, HRESULT* hr, int timeoutMs)
{
    const QDBusConnection c(w.connectionName);
    HRESULT result = S_OK;
    QDBusMessage reply;
    if (!c.isConnected()) {
        result = RPC_E_DISCONNECTED;
    } else {
        reply = c.call(m, QDBus::Block, timeoutMs < 0 ? callTimeoutMs() : timeoutMs);
        result = replyResult(reply);
    }
    if (hr)
        *hr = result;
    if (FAILED(result) || reply.arguments().isEmpty())
        return 0;
    return static_cast<LRESULT>(reply.arguments().first().toLongLong());
}

} // namespace

// The object of one published window, living on the window's thread.
class WindowBusObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.qvr.Window")

public:
    WindowBusObject(const QDBusConnection& c, HWND window, std::wstring className, std::wstring title,
                    WindowOptions options)
        : c_(c), callers_(c), window_(window), className_(std::move(className)), title_(std::move(title)),
          options_(std::move(options)), x11Id_(options_.x11Id)
    {
    }

    QDBusConnection& connectionOf() { return c_; }
    HWND window() const { return window_; }
    void setX11Id(std::uint64_t id) { x11Id_ = id; }
    std::uint64_t x11Id() const { return x11Id_; }
    // Runs the publisher's come-forward call; false when it gave none.
    bool forward()
    {
        if (!options_.comeForward)
            return false;
        options_.comeForward();
        return true;
    }

public slots:
    Q_SCRIPTABLE QStringList Describe()
    {
        if (!allowed())
            return {};
        return {QString::fromStdWString(className_), QString::fromStdWString(title_),
                QString::number(x11Id_.load())};
    }

    Q_SCRIPTABLE qlonglong CopyData(qulonglong kind, const QByteArray& data)
    {
        if (!allowed())
            return 0;
        if (static_cast<qulonglong>(data.size()) > kMaxCopyDataBytes) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("record too large"));
            return 0;
        }
        COPYDATASTRUCT record;
        record.dwData = static_cast<std::uintptr_t>(kind);
        record.cbData = static_cast<DWORD>(data.size());
        record.lpData = data.isEmpty() ? nullptr : data.constData();
        return plat::sendMessage(window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
    }

    Q_SCRIPTABLE qlonglong Send(const QString& name, uint message, qulonglong wParam, qlonglong lParam)
    {
        if (!allowed())
            return 0;
        return plat::sendMessage(window_, messageOf(name, message), static_cast<WPARAM>(wParam),
                                 static_cast<LPARAM>(lParam));
    }

    Q_SCRIPTABLE Q_NOREPLY void Post(const QString& name, uint message, qulonglong wParam, qlonglong lParam)
    {
        if (!allowed())
            return;
        plat::postMessage(window_, messageOf(name, message), static_cast<WPARAM>(wParam),
                          static_cast<LPARAM>(lParam));
    }

    Q_SCRIPTABLE bool ComeForward()
    {
        if (!allowed())
            return false;
        return forward();
    }

    // The broadcast signal of another process of this user.
    void Broadcast(const QDBusMessage& m)
    {
        if (m.service() == c_.baseService() || m.arguments().size() != 3)
            return; // this process's own broadcasts reached its windows directly
        const auto uid = callers_.uid(m.service());
        if (!uid || *uid != g_ownUid) {
            plat::trace("window bus: a broadcast of another user ignored");
            return;
        }
        const QString name = m.arguments().at(0).toString();
        if (name.isEmpty())
            return;
        plat::sendMessage(window_, plat::registerWindowMessage(name.toStdWString()),
                          static_cast<WPARAM>(m.arguments().at(1).toULongLong()),
                          static_cast<LPARAM>(m.arguments().at(2).toLongLong()));
    }

private:
    // Whether the call being handled comes from this uid; a refusal is answered here.
    bool allowed()
    {
        if (!calledFromDBus())
            return true;
        const auto uid = callers_.uid(message().service());
        if (uid && *uid == g_ownUid)
            return true;
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("another user"));
        return false;
    }

    QDBusConnection c_;
    CallerCache callers_;
    HWND window_;
    std::wstring className_;
    std::wstring title_;
    WindowOptions options_;
    std::atomic<std::uint64_t> x11Id_;
};

WindowPublication::WindowPublication() = default;

WindowPublication::~WindowPublication()
{
    withdraw();
}

// The object at its path, the name, the broadcast signal and the entry finders of this process see.
bool WindowPublication::publish(HWND window, std::wstring_view className, std::wstring_view title,
                                WindowOptions options)
{
    withdraw();
    if (className.empty() || !plat::isWindow(window))
        return false;
    QDBusConnection c = connection(Bus::Session);
    if (!c.isConnected())
        return false;
    const QString name = busNameOf(className, title);
    const QString path = pathOf(className, title);
    auto object = std::make_unique<WindowBusObject>(c, window, std::wstring(className), std::wstring(title),
                                                    std::move(options));
    if (!c.registerObject(path, object.get(), QDBusConnection::ExportScriptableSlots)) {
        plat::trace("window bus: the path is taken: " + path.toStdString());
        return false;
    }
    if (!c.registerService(name)) {
        c.unregisterObject(path);
        plat::trace("window bus: the window's name is had by another: " + name.toStdString());
        return false;
    }
    c.connect(QString(), kBroadcastPath, kInterface, QStringLiteral("Broadcast"), object.get(),
              SLOT(Broadcast(QDBusMessage)));
    {
        LocalWindows& l = locals();
        std::lock_guard<std::mutex> g(l.lock);
        l.windows.push_back({name, c.name(), std::wstring(className), std::wstring(title), object->x11Id(),
                             window, std::this_thread::get_id(), object.get()});
    }
    object_ = std::move(object);
    return true;
}

// The entry, the signal, the name and the object go, in that order.
void WindowPublication::withdraw()
{
    if (!object_)
        return;
    QString name;
    {
        LocalWindows& l = locals();
        std::lock_guard<std::mutex> g(l.lock);
        auto it = std::find_if(l.windows.begin(), l.windows.end(),
                               [&](const LocalWindow& w) { return w.object == object_.get(); });
        if (it != l.windows.end()) {
            name = it->service;
            l.windows.erase(it);
        }
    }
    QDBusConnection& c = object_->connectionOf();
    c.disconnect(QString(), kBroadcastPath, kInterface, QStringLiteral("Broadcast"), object_.get(),
                 SLOT(Broadcast(QDBusMessage)));
    if (!name.isEmpty()) {
        c.unregisterService(name);
        c.unregisterObject(pathOfName(name));
    }
    object_.reset();
}

// Both the object and this process's entry.
void WindowPublication::setX11Id(std::uint64_t id)
{
    if (!object_)
        return;
    object_->setX11Id(id);
    LocalWindows& l = locals();
    std::lock_guard<std::mutex> g(l.lock);
    for (LocalWindow& w : l.windows)
        if (w.object == object_.get())
            w.x11Id = id;
}

FoundWindow findWindow(std::wstring_view className, std::wstring_view title)
{
    return findWindow(connection(Bus::Session), className, title);
}

// This process's windows on the connection first, then the names on the bus, each asked for its
// class and title.
FoundWindow findWindow(const QDBusConnection& c, std::wstring_view className, std::wstring_view title)
{
    if (className.empty() && title.empty())
        return {};
    {
        LocalWindows& l = locals();
        std::lock_guard<std::mutex> g(l.lock);
        for (const LocalWindow& w : l.windows)
            if (w.connectionName == c.name() && matches(w.className, w.title, className, title))
                return {w.service, w.connectionName, w.className, w.title, w.x11Id, w.window};
    }
    if (!c.isConnected())
        return {};
    QStringList candidates;
    if (!className.empty() && !title.empty()) {
        candidates << busNameOf(className, title);
    } else {
        HRESULT hr = S_OK;
        const QDBusMessage reply =
            call(c,
                 QDBusMessage::createMethodCall(
                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames")),
                 hr);
        if (FAILED(hr) || reply.arguments().isEmpty())
            return {};
        const QString classPrefix = className.empty() ? kNamePrefix : kNamePrefix + hashOf(className) + u'.';
        const QString titleSuffix = title.empty() ? QString() : QStringLiteral(".T") + hashOf(title);
        for (const QString& name : reply.arguments().first().toStringList())
            if (name.startsWith(classPrefix) && (titleSuffix.isEmpty() || name.endsWith(titleSuffix)))
                candidates << name;
        candidates.sort();
    }
    for (const QString& name : candidates) {
        FoundWindow found;
        found.service = name;
        found.connectionName = c.name();
        HRESULT hr = S_OK;
        const QDBusMessage reply = call(c, callOf(found, "Describe"), hr);
        if (FAILED(hr) || reply.arguments().isEmpty())
            continue;
        const QStringList described = reply.arguments().first().toStringList();
        if (described.size() != 3)
            continue;
        found.className = described[0].toStdWString();
        found.title = described[1].toStdWString();
        found.x11Id = described[2].toULongLong();
        if (matches(found.className, found.title, className, title))
            return found;
    }
    return {};
}

// The handler's result, directly for a window of this process.
LRESULT copyDataTo(const FoundWindow& window, std::uintptr_t kind, const void* data, DWORD size, HRESULT* hr,
                   int timeoutMs)
{
    if (!window || (size != 0 && data == nullptr) || size > kMaxCopyDataBytes) {
        if (hr)
            *hr = E_INVALIDARG;
        return 0;
    }
    if (window.local) {
        if (hr)
            *hr = plat::isWindow(window.local) ? S_OK : RPC_E_DISCONNECTED;
        COPYDATASTRUCT record;
        record.dwData = kind;
        record.cbData = size;
        record.lpData = data;
        return plat::sendMessage(window.local, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
    }
    QDBusMessage m = callOf(window, "CopyData");
    m << static_cast<qulonglong>(kind)
      << QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size));
    return callForNumber(window, m, hr, timeoutMs);
}

// The message's result, directly for a window of this process.
LRESULT sendTo(const FoundWindow& window, UINT message, WPARAM wParam, LPARAM lParam, HRESULT* hr,
               int timeoutMs)
{
    if (!window) {
        if (hr)
            *hr = E_INVALIDARG;
        return 0;
    }
    if (window.local) {
        if (hr)
            *hr = plat::isWindow(window.local) ? S_OK : RPC_E_DISCONNECTED;
        return plat::sendMessage(window.local, message, wParam, lParam);
    }
    QDBusMessage m = callOf(window, "Send");
    m << nameOfMessage(message) << message << static_cast<qulonglong>(wParam)
      << static_cast<qlonglong>(lParam);
    return callForNumber(window, m, hr, timeoutMs);
}

// Queued for a window of this process; sent without waiting for another's.
bool postTo(const FoundWindow& window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!window)
        return false;
    if (window.local)
        return plat::postMessage(window.local, message, wParam, lParam);
    const QDBusConnection c(window.connectionName);
    QDBusMessage m = callOf(window, "Post");
    m << nameOfMessage(message) << message << static_cast<qulonglong>(wParam)
      << static_cast<qlonglong>(lParam);
    return c.isConnected() && c.send(m);
}

// On the window's thread: at once there, else queued to it.
bool bringForward(const FoundWindow& window)
{
    if (!window)
        return false;
    if (window.local) {
        WindowBusObject* here = nullptr;
        {
            LocalWindows& l = locals();
            std::lock_guard<std::mutex> g(l.lock);
            for (const LocalWindow& w : l.windows) {
                if (w.window != window.local || w.connectionName != window.connectionName)
                    continue;
                WindowBusObject* object = w.object;
                if (w.thread != std::this_thread::get_id())
                    return QMetaObject::invokeMethod(
                        object, [object] { object->forward(); }, Qt::QueuedConnection);
                here = object; // only this thread withdraws it
                break;
            }
        }
        return here != nullptr && here->forward();
    }
    HRESULT hr = S_OK;
    return callForNumber(window, callOf(window, "ComeForward"), &hr, -1) != 0 && SUCCEEDED(hr);
}

// This process's windows directly (sent on their own thread, posted to the others), then the signal.
bool broadcast(std::wstring_view registeredName, WPARAM wParam, LPARAM lParam)
{
    if (registeredName.empty())
        return false;
    const UINT message = plat::registerWindowMessage(registeredName);
    std::vector<std::pair<HWND, bool>> targets;
    {
        LocalWindows& l = locals();
        std::lock_guard<std::mutex> g(l.lock);
        for (const LocalWindow& w : l.windows)
            targets.emplace_back(w.window, w.thread == std::this_thread::get_id());
    }
    bool told = false;
    for (const auto& [window, here] : targets) {
        if (here)
            plat::sendMessage(window, message, wParam, lParam);
        else
            plat::postMessage(window, message, wParam, lParam);
        told = true;
    }
    const QDBusConnection c = connection(Bus::Session);
    if (c.isConnected()) {
        QDBusMessage signal =
            QDBusMessage::createSignal(kBroadcastPath, kInterface, QStringLiteral("Broadcast"));
        signal << QString::fromStdWString(std::wstring(registeredName)) << static_cast<qulonglong>(wParam)
               << static_cast<qlonglong>(lParam);
        told = c.send(signal) || told;
    }
    return told;
}

void setWindowBusOwnUidForTests(std::uint32_t uid)
{
    g_ownUid = uid;
}

} // namespace plat::bus

#include "window.moc"
