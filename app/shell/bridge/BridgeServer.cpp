#include "bridge/BridgeServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <cstdlib>
#include <iterator>

#include "bridge/BridgeListener.h"
#include "plat/replacefile.h"

namespace fs = std::filesystem;
using Status = QHttpServerResponder::StatusCode;

namespace {

constexpr const char* kCsp = "default-src 'self'; frame-ancestors 'self'";
const QString kScriptName = QStringLiteral("bridge.js");
const QString kSocketName = QStringLiteral("socket");

// A view name the bridge knows: "main", "header" or "popup:<id>".
bool isViewName(const QString& view)
{
    static const QRegularExpression popup(QStringLiteral("^popup:[A-Za-z0-9_.-]{1,64}$"));
    return view == QLatin1String("main") || view == QLatin1String("header") || popup.match(view).hasMatch();
}

// Compares without stopping at the first difference.
bool sameToken(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The page script every HTML page gets.
const QByteArray& bridgeScript()
{
    static const QByteArray script = [] {
        QFile f(QStringLiteral(":/bridge/bridge.js"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return script;
}

// Puts the bridge script first into the page's head (or at its start).
QByteArray withScript(const QByteArray& html, const QString& base)
{
    QByteArray tag = "<script src=\"" + base.toUtf8() + "bridge.js\"></script>";
    qsizetype at = html.indexOf("<head");
    if (at < 0)
        at = html.indexOf("<HEAD");
    if (at >= 0) {
        qsizetype end = html.indexOf('>', at);
        if (end >= 0)
            return html.left(end + 1) + tag + html.mid(end + 1);
    }
    return tag + html;
}

} // namespace

// A server with a fresh 128-bit token.
BridgeServer::BridgeServer(fs::path pages, std::vector<fs::path> fileRoots, QObject* parent)
    : QAbstractHttpServer(parent), files_(std::move(pages), std::move(fileRoots))
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    token_ = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &BridgeServer::AcceptSockets);
}

// Ends every wait and closes every page.
BridgeServer::~BridgeServer()
{
    for (auto& [name, view] : views_) {
        for (auto& [id, pending] : view.pending)
            pending->loop->quit();
        if (view.socket) {
            // Its end reaches no slot of a server that is going.
            view.socket->disconnect(this);
            view.socket->abort();
        }
    }
}

// Loopback only, port of the system's choice; every connection goes through a relay that checks
// the client's bytes.
bool BridgeServer::Start()
{
    // What the server queued while a page's bytes were read (its calls and links) runs as soon as the
    // read is over, not one turn of the event loop later.
    auto* listener =
        new BridgeListener(this, [this] { QCoreApplication::sendPostedEvents(this, QEvent::MetaCall); });
    if (!listener->listen(QHostAddress::LocalHost, 0)) {
        delete listener;
        return false;
    }
    bind(listener);
    port_ = listener->serverPort();
    return port_ != 0;
}

// The address every path starts with.
QString BridgeServer::BaseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/%2/").arg(port_).arg(token_);
}

// Keeps the view; its page is recorded for the test file.
bool BridgeServer::RegisterView(const QString& view, ViewHooks hooks)
{
    if (!isViewName(view))
        return false;
    views_[view].hooks = std::move(hooks);
    WriteTestFile();
    return true;
}

// Closes the view's page and ends its waits.
void BridgeServer::UnregisterView(const QString& view)
{
    auto it = views_.find(view);
    if (it == views_.end())
        return;
    for (auto& [id, pending] : it->second.pending)
        pending->loop->quit();
    if (it->second.socket && it->second.socket->state() == QAbstractSocket::ConnectedState)
        it->second.socket->close();
    views_.erase(it);
    WriteTestFile();
}

// Maps page paths and file paths into the view's part of the server.
QString BridgeServer::UrlFor(const QString& view, const std::wstring& target) const
{
    QString t = QString::fromStdWString(target);
    QString base = BaseUrl() + view + QLatin1Char('/');
    if (t.startsWith(BaseUrl()))
        return t;
    if (t.startsWith(QLatin1String("file://")))
        t = QUrl(t).toLocalFile();
    else if (t.contains(QLatin1String("://")))
        return t;
    if (t.startsWith(QLatin1Char('/')))
        return base + QStringLiteral("file") + QString::fromLatin1(QUrl::toPercentEncoding(t, "/"));
    return base + QString::fromLatin1(QUrl::toPercentEncoding(t, "/?#=&"));
}

// A connected page navigates itself; otherwise the view's web view loads it, or the browser does.
void BridgeServer::Navigate(const QString& view, const std::wstring& target)
{
    auto it = views_.find(view);
    if (it == views_.end())
        return;
    QString url = UrlFor(view, target);
    if (url != it->second.page)
        it->second.pageLoadsDue = 0;
    it->second.page = url;
    ++it->second.pageLoadsDue;
    it->second.sentOnSocket.clear();
    if (it->second.socket) {
        it->second.socket->sendTextMessage(QString::fromUtf8(BridgeMessage::Navigate(url)));
        it->second.sentOnSocket = url;
        it->second.resent = false;
    } else if (it->second.hooks.load) {
        it->second.hooks.load(QUrl(url));
    }
    WriteTestFile();
}

// Sends the call and waits in a nested loop; a missing page or function, a failure or the time-out
// give a failed call.
IHtmlView::ScriptCall BridgeServer::CallScript(const QString& viewName, const std::wstring& method,
                                               DISPPARAMS* params, VARIANT* result)
{
    // Copied: the nested loop may end the view that holds the caller's name.
    const QString view = viewName;
    auto it = views_.find(view);
    if (it == views_.end() || !it->second.socket)
        return IHtmlView::ScriptCall::NoDocument;
    qint64 id = nextScriptId_++;
    QEventLoop loop;
    PendingScript pending{&loop, false, {}};
    it->second.pending[id] = &pending;
    it->second.socket->sendTextMessage(QString::fromUtf8(BridgeMessage::ScriptCall(id, method, params)));
    QTimer::singleShot(scriptTimeoutMs_, &loop, &QEventLoop::quit);
    loop.exec();
    it = views_.find(view);
    if (it != views_.end())
        it->second.pending.erase(id);
    if (!pending.answered)
        return IHtmlView::ScriptCall::Failed;
    if (pending.reply.missing)
        return IHtmlView::ScriptCall::UnknownMethod;
    if (!pending.reply.ok)
        return IHtmlView::ScriptCall::Failed;
    if (result != nullptr)
        *result = BridgeMessage::ToVariant(pending.reply.value);
    return IHtmlView::ScriptCall::Done;
}

// The last size the page sent.
void BridgeServer::GetClientSize(const QString& view, int& width, int& height) const
{
    auto it = views_.find(view);
    width = it != views_.end() ? it->second.width : 0;
    height = it != views_.end() ? it->second.height : 0;
}

// Writes a whole response with the headers every answer carries.
void BridgeServer::Respond(const QHttpServerRequest& request, QTcpSocket* socket, Status status,
                           const QByteArray& type, const QByteArray& body)
{
    QHttpServerResponder r = makeResponder(request, socket);
    r.writeStatusLine(status);
    r.writeHeader("Content-Security-Policy", kCsp);
    r.writeHeader("X-Content-Type-Options", "nosniff");
    r.writeHeader("Cache-Control", "no-store");
    r.writeHeader("Referrer-Policy", "no-referrer");
    if (!type.isEmpty())
        r.writeHeader("Content-Type", type);
    r.writeHeader("Content-Length", QByteArray::number(body.size()));
    r.writeBody(request.method() == QHttpServerRequest::Method::Head ? QByteArray() : body);
}

// Every request: Host, token and view first, then the navigation permission, then the file.
bool BridgeServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QString view;
    std::vector<QString> rest;
    const bool upgrade = request.value("upgrade").toLower() == "websocket";
    if (!IsOwnHost(request.value("host"))) {
        // A refused upgrade is left unhandled, so no handshake follows the answer.
        Respond(request, socket, Status::Forbidden);
        return !upgrade;
    }
    bool pathOk =
        SplitPath(request.url().path(QUrl::FullyEncoded).toLatin1(), view, rest) && views_.count(view);
    if (upgrade) {
        // A page socket of ours goes on to the handshake ("handled"); any other is answered 403 and
        // left unhandled, which closes it.
        if (pathOk && IsOwnOrigin(request.value("origin")) && rest.size() == 1 && rest[0] == kSocketName)
            return true;
        Respond(request, socket, Status::Forbidden);
        return false;
    }
    if (!pathOk || rest.empty()) {
        Respond(request, socket, Status::NotFound);
        return true;
    }
    if (request.method() != QHttpServerRequest::Method::Get &&
        request.method() != QHttpServerRequest::Method::Head) {
        Respond(request, socket, Status::MethodNotAllowed);
        return true;
    }
    if (rest.size() == 1 && rest[0] == kScriptName) {
        Respond(request, socket, Status::Ok, "text/javascript; charset=utf-8", bridgeScript());
        return true;
    }
    View& v = views_[view];
    if (request.value("sec-fetch-mode") == "navigate") {
        // Every navigation takes the one-shot permission, but a load of the page the program sent the
        // view to is served, once for each time it was sent: a navigation the browser gave up for the
        // program's next one may have taken the permission first, and the page would stay where it was.
        const bool permitted = v.hooks.takeNavigation && v.hooks.takeNavigation();
        const bool sent = v.pageLoadsDue > 0 && IsPage(v.page, view, rest, request.url());
        if (sent)
            --v.pageLoadsDue;
        if (!permitted && !sent) {
            Respond(request, socket, Status::NoContent);
            return true;
        }
    }
    std::optional<fs::path> file;
    if (rest[0] == QLatin1String("file") && rest.size() > 1) {
        fs::path full("/");
        for (std::size_t i = 1; i < rest.size(); ++i) {
            if (rest[i] == QLatin1String("..") || rest[i] == QLatin1String(".") || rest[i].isEmpty() ||
                rest[i].contains(QChar(0)))
                full.clear();
            if (full.empty())
                break;
            full /= rest[i].toStdString();
        }
        if (!full.empty())
            file = files_.ResolveFile(full);
    } else {
        file = files_.ResolvePage(rest);
    }
    std::optional<BridgeFiles::Content> content = file ? files_.Load(*file) : std::nullopt;
    if (!content) {
        Respond(request, socket, Status::NotFound);
        return true;
    }
    if (content->html)
        content->body = withScript(content->body, BaseUrl() + view + QLatin1Char('/'));
    Respond(request, socket, Status::Ok, content->type, content->body);
    return true;
}

// Nothing is left unhandled, but answer anyway.
void BridgeServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    Respond(request, socket, Status::NotFound);
}

// A WebSocket must come from one of our pages: our Host, our Origin, our token and a known view.
void BridgeServer::AcceptSockets()
{
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> owned = nextPendingWebSocketConnection();
        if (!owned)
            continue;
        QWebSocket* socket = owned.release();
        socket->setParent(this);
        QString view;
        std::vector<QString> rest;
        bool ours = IsOwnHost(socket->request().rawHeader("Host")) &&
                    IsOwnOrigin(socket->origin().toLatin1()) &&
                    SplitPath(socket->requestUrl().path(QUrl::FullyEncoded).toLatin1(), view, rest) &&
                    rest.size() == 1 && rest[0] == kSocketName && views_.count(view);
        if (!ours) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            socket->deleteLater();
            continue;
        }
        socket->setMaxAllowedIncomingFrameSize(BridgeMessage::kMaxFrame);
        socket->setMaxAllowedIncomingMessageSize(BridgeMessage::kMaxFrame);
        View& v = views_[view];
        if (v.socket)
            DropSocket(view, v.socket);
        v.socket = socket;
        v.queue.clear();
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, view, socket](const QString& text) { OnFrame(view, socket, text.toUtf8()); });
        connect(socket, &QWebSocket::disconnected, this, [this, view, socket] {
            DropSocket(view, socket);
            socket->deleteLater();
        });
        // The page the program last sent on the old page's socket, when this page shows another: the
        // old page had gone before the message came.
        const QString shown =
            QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("page"), QUrl::FullyDecoded);
        bool lost = false;
        if (!v.sentOnSocket.isEmpty() && !shown.isEmpty()) {
            lost = !v.resent && !IsSamePage(view, v.sentOnSocket, shown);
            if (lost) {
                socket->sendTextMessage(QString::fromUtf8(BridgeMessage::Navigate(v.sentOnSocket)));
                v.resent = true;
            } else {
                v.sentOnSocket.clear();
            }
        }
        if (!lost && v.hooks.connected) {
            QPointer<QWebSocket> page(socket);
            QMetaObject::invokeMethod(
                this,
                [this, view, page] {
                    auto it = views_.find(view);
                    if (page && it != views_.end() && it->second.socket == page && it->second.hooks.connected)
                        it->second.hooks.connected();
                },
                Qt::QueuedConnection);
        }
    }
}

// Page calls queue, answers end a wait, links and sizes go to the view.
void BridgeServer::OnFrame(const QString& view, QWebSocket* socket, const QByteArray& frame)
{
    auto it = views_.find(view);
    if (it == views_.end() || it->second.socket != socket)
        return;
    BridgeMessage m = BridgeMessage::Read(frame);
    View& v = it->second;
    switch (m.kind) {
    case BridgeMessage::Kind::Call:
        // Run from the event loop, not inside the socket's read signal: a call may wait for the
        // page's answer to a script call, and the socket reports no new data while its signal runs.
        v.queue.push_back(std::move(m));
        QMetaObject::invokeMethod(
            this, [this, view] { RunCalls(view); }, Qt::QueuedConnection);
        break;
    case BridgeMessage::Kind::Reply: {
        auto p = v.pending.find(m.id);
        if (p != v.pending.end() && !p->second->answered) {
            p->second->answered = true;
            p->second->reply = std::move(m);
            p->second->loop->quit();
        }
        break;
    }
    case BridgeMessage::Kind::AppCmd:
        // Run from the event loop too: a link may wait in a loop of its own (a dialog), in which the
        // page may go and its socket with it.
        if (v.hooks.appCommand)
            QMetaObject::invokeMethod(
                this,
                [this, view, command = m.method] {
                    auto it = views_.find(view);
                    if (it != views_.end() && it->second.hooks.appCommand)
                        it->second.hooks.appCommand(command);
                },
                Qt::QueuedConnection);
        break;
    case BridgeMessage::Kind::Size:
        v.width = m.width;
        v.height = m.height;
        break;
    case BridgeMessage::Kind::Invalid:
        break;
    }
}

// One call of a view at a time: a call that arrives while another runs waits its turn.
void BridgeServer::RunCalls(const QString& view)
{
    auto it = views_.find(view);
    if (it == views_.end() || it->second.busy)
        return;
    it->second.busy = true;
    while (true) {
        it = views_.find(view);
        if (it == views_.end() || it->second.queue.empty())
            break;
        BridgeMessage m = std::move(it->second.queue.front());
        it->second.queue.pop_front();
        IDispatch* dispatch = it->second.hooks.dispatch;
        QPointer<QWebSocket> socket = it->second.socket;
        HRESULT hr = DISP_E_MEMBERNOTFOUND;
        VARIANT result;
        if (dispatch != nullptr) {
            std::wstring name = m.method.toStdWString();
            const wchar_t* names[] = {name.c_str()};
            DISPID id = DISPID_UNKNOWN;
            hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
            if (hr == S_OK) {
                // Automation passes the arguments last first.
                std::vector<VARIANT> args(std::make_move_iterator(m.args.rbegin()),
                                          std::make_move_iterator(m.args.rend()));
                DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
                EXCEPINFO exception;
                UINT argError = 0;
                hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result,
                                      &exception, &argError);
            }
        }
        if (socket) {
            socket->sendTextMessage(QString::fromUtf8(
                BridgeMessage::CallResult(m.id, hr, result.vt == VT_BSTR ? result.bstrVal.str() : L"")));
            // The answer leaves now, not at the next turn of the event loop.
            socket->flush();
        }
    }
    it = views_.find(view);
    if (it != views_.end())
        it->second.busy = false;
}

// The page is gone: its waits end unanswered and its queued calls are dropped.
void BridgeServer::DropSocket(const QString& view, QWebSocket* socket)
{
    auto it = views_.find(view);
    if (it == views_.end() || it->second.socket != socket)
        return;
    for (auto& [id, pending] : it->second.pending)
        pending->loop->quit();
    it->second.queue.clear();
    it->second.socket = nullptr;
    // A socket the page closed has nothing to send a close frame on.
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->close();
}

// Whether the request is for the page, query included; the fragment does not count.
bool BridgeServer::IsPage(const QString& page, const QString& view, const std::vector<QString>& rest,
                          const QUrl& url) const
{
    if (page.isEmpty())
        return false;
    const QUrl address(page);
    QString pageView;
    std::vector<QString> pageRest;
    return SplitPath(address.path(QUrl::FullyEncoded).toLatin1(), pageView, pageRest) && pageView == view &&
           pageRest == rest && address.query(QUrl::FullyDecoded) == url.query(QUrl::FullyDecoded);
}

// Both pages of the view, the same one.
bool BridgeServer::IsSamePage(const QString& view, const QString& a, const QString& b) const
{
    const QUrl second(b);
    QString secondView;
    std::vector<QString> secondRest;
    return SplitPath(second.path(QUrl::FullyEncoded).toLatin1(), secondView, secondRest) &&
           secondView == view && IsPage(a, view, secondRest, second);
}

// "/<token>/<view>/..." with the token compared whole.
bool BridgeServer::SplitPath(const QByteArray& encodedPath, QString& view, std::vector<QString>& rest) const
{
    QList<QByteArray> parts = encodedPath.split('/');
    if (parts.size() < 3 || !parts[0].isEmpty() || !sameToken(parts[1], token_.toLatin1()))
        return false;
    view = QUrl::fromPercentEncoding(parts[2]);
    if (!isViewName(view))
        return false;
    rest.clear();
    for (qsizetype i = 3; i < parts.size(); ++i)
        rest.push_back(QUrl::fromPercentEncoding(parts[i]));
    return true;
}

// Only "127.0.0.1:<port>".
bool BridgeServer::IsOwnHost(const QByteArray& host) const
{
    return host == "127.0.0.1:" + QByteArray::number(port_);
}

// Only "http://127.0.0.1:<port>".
bool BridgeServer::IsOwnOrigin(const QByteArray& origin) const
{
    return origin == "http://127.0.0.1:" + QByteArray::number(port_);
}

// {"base": ..., "views": {name: page}, "pid": the program's} in a file only the user can read.
void BridgeServer::WriteTestFile() const
{
    const char* name = std::getenv(kTestFileVariable);
    if (name == nullptr || *name == 0 || port_ == 0)
        return;
    QJsonObject pages;
    for (const auto& [view, v] : views_)
        pages.insert(view, v.page);
    QJsonObject o{{"base", BaseUrl()}, {"views", pages}, {"pid", QCoreApplication::applicationPid()}};
    plat::ReplacementFile file(fs::path(name), 0600);
    if (file.isOpen() && file.write(QJsonDocument(o).toJson().toStdString()))
        file.commit();
}
