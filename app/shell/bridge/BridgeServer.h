// The screens' bridge: a loopback HTTP and WebSocket server that serves the pages of each view
// ("main", "header", "popup:<id>") under a per-run token, hands page script calls to the view's page
// object and carries the program's script calls and navigations to the page. UI thread only.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerResponder>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "bridge/BridgeFiles.h"
#include "bridge/BridgeMessage.h"
#include "uimanager/HtmlView.h"

class QEventLoop;
class QWebSocket;

class BridgeServer : public QAbstractHttpServer {

public:
    // What the owner of a view gives: its page object, its navigation permission, its "app:"
    // links, for a web view of the program how to load a page when none is connected, and what
    // to do once a page has connected (run from the event loop).
    struct ViewHooks {
        IDispatch* dispatch = nullptr;
        std::function<bool()> takeNavigation;
        std::function<void(const QString&)> appCommand;
        std::function<void(const QUrl&)> load;
        std::function<void()> connected;
    };

    // `pages` is the page folder; `fileRoots` the further folders served by full path.
    BridgeServer(std::filesystem::path pages, std::vector<std::filesystem::path> fileRoots,
                 QObject* parent = nullptr);
    ~BridgeServer() override;

    // Listens on 127.0.0.1 at a port the system picks; false when it cannot.
    bool Start();
    quint16 Port() const { return port_; }
    // "http://127.0.0.1:<port>/<token>/".
    QString BaseUrl() const;
    // Adds a view (a name "main", "header" or "popup:<id>"); false for another name.
    bool RegisterView(const QString& view, ViewHooks hooks);
    void UnregisterView(const QString& view);
    // The bridge address of a page: a page path under the page folder, a full file path (or file:
    // URL), or one of our own addresses; other addresses are kept as they are.
    QString UrlFor(const QString& view, const std::wstring& target) const;
    // Navigates the view's page, or loads it when no page is connected; each such navigation serves
    // one load of that page without the view's permission.
    void Navigate(const QString& view, const std::wstring& target);
    // Calls a function of the view's page and waits for its answer, serving the other views.
    IHtmlView::ScriptCall CallScript(const QString& view, const std::wstring& method, DISPPARAMS* params,
                                     VARIANT* result);
    // The view's size as its page last reported it.
    void GetClientSize(const QString& view, int& width, int& height) const;
    void SetScriptTimeout(int ms) { scriptTimeoutMs_ = ms; }

    static constexpr int kDefaultScriptTimeoutMs = 5000;
    // The test setting: a file that gets the base address and each view's page.
    static constexpr const char* kTestFileVariable = "QVR_BRIDGE_TEST_FILE";

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct PendingScript {
        QEventLoop* loop = nullptr;
        bool answered = false;
        BridgeMessage reply;
    };
    struct View {
        ViewHooks hooks;
        QPointer<QWebSocket> socket;
        bool busy = false;
        std::deque<BridgeMessage> queue;
        std::map<qint64, PendingScript*> pending;
        QString page;
        // The navigations to `page` the program sent in a row whose loads have not come yet.
        int pageLoadsDue = 0;
        // The page last sent on a page's socket, until a page connects: one showing another page was
        // committed before the message reached the old page, which lost it; it is sent again once.
        QString sentOnSocket;
        bool resent = false;
        int width = 0;
        int height = 0;
    };

    // Accepts the WebSockets whose address, Host and Origin are ours.
    void AcceptSockets();
    // One frame of a view's page.
    void OnFrame(const QString& view, QWebSocket* socket, const QByteArray& frame);
    // Runs the view's queued page calls one at a time.
    void RunCalls(const QString& view);
    // Ends the waits on a page that went away.
    void DropSocket(const QString& view, QWebSocket* socket);
    // Whether the request (view and rest split, with the URL's query) is for `page`, an address of ours.
    bool IsPage(const QString& page, const QString& view, const std::vector<QString>& rest,
                const QUrl& url) const;
    // Whether two of our addresses name the same page of the view, query included.
    bool IsSamePage(const QString& view, const QString& a, const QString& b) const;
    // Splits "/<token>/<view>/<rest...>" when the token is ours; the rest is decoded segments.
    bool SplitPath(const QByteArray& encodedPath, QString& view, std::vector<QString>& rest) const;
    // Writes a whole answer with the headers every answer carries.
    static void Respond(const QHttpServerRequest& request, QTcpSocket* socket,
                        QHttpServerResponder::StatusCode status, const QByteArray& type = {},
                        const QByteArray& body = {});
    // Whether the Host header names us.
    bool IsOwnHost(const QByteArray& host) const;
    // Whether the Origin header names us.
    bool IsOwnOrigin(const QByteArray& origin) const;
    // Writes the test file when the test setting asks for it.
    void WriteTestFile() const;

    BridgeFiles files_;
    QString token_;
    quint16 port_ = 0;
    int scriptTimeoutMs_ = kDefaultScriptTimeoutMs;
    qint64 nextScriptId_ = 1;
    std::map<QString, View> views_;
};
