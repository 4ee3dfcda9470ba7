// The program's screens behind the bridge: starts the bridge on the user's page folder and makes the
// panes that show a view, web views of the program or, under the browser-test setting, placeholders
// whose pages the browser opens. One process-wide instance, on the UI thread.
#pragma once

#include <QString>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "bridge/BridgeServer.h"

class QWidget;

class ViewHost {
public:
    // A pane showing a view: its widget and how it loads a page.
    struct Pane {
        QWidget* widget = nullptr;
        std::function<void(const QUrl&)> load;
    };
    // Makes the web view of a view (the program's QWebEngineView).
    using WebViewFactory = std::function<Pane(ViewHost& host, const QString& view, QWidget* parent)>;

    // The process-wide host, created on first call.
    static ViewHost* Instance();
    // Deletes the host and its bridge; a second call does nothing.
    static void DestroyInstance();

    // Starts the bridge on the page folder, serving files of the other roots too; false when it cannot.
    bool Start(const std::filesystem::path& pages, const std::vector<std::filesystem::path>& roots);
    // The bridge once started, else null.
    BridgeServer* Server() const { return server_.get(); }
    // Whether the browser-test setting leaves the views to a browser.
    static bool BrowserMode();

    void SetWebViewFactory(WebViewFactory factory) { factory_ = std::move(factory); }
    // A pane for the view: a web view, or a placeholder under the browser-test setting or without a
    // factory. The view's hooks are registered by Attach.
    Pane MakePane(const QString& view, QWidget* parent);
    // Gives the view to a pane's hooks (the last pane attached owns it); `owner` identifies the pane.
    // A view taken from another pane closes that pane's page first; true then.
    bool Attach(const QString& view, const void* owner, BridgeServer::ViewHooks hooks);
    // Takes the view from the bridge when `owner` still owns it.
    void Detach(const QString& view, const void* owner);

    // Whether a bridge address belongs to the view (its token and view prefix).
    bool IsViewUrl(const QString& view, const QUrl& url) const;

    // What a page's link to a new window ("_blank") is handed to; none opens nothing.
    using NewWindowHandler = std::function<void(const QUrl&)>;
    void SetNewWindowHandler(NewWindowHandler handler) { newWindow_ = std::move(handler); }
    const NewWindowHandler& NewWindow() const { return newWindow_; }

private:
    std::unique_ptr<BridgeServer> server_;
    WebViewFactory factory_;
    NewWindowHandler newWindow_;
    std::map<QString, const void*> owners_;
};
