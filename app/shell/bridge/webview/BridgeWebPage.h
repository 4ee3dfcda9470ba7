// The page of a program web view: it goes only to its own view's bridge addresses; the bridge
// decides whether a top-level navigation is allowed (its one-shot permission).
#pragma once

#include <QWebEnginePage>

class QWebEngineProfile;
class ViewHost;

class BridgeWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    BridgeWebPage(ViewHost& host, QString view, QWebEngineProfile* profile, QObject* parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // A page window ("_blank") goes to the host's new-window handler as its address, when it has
    // one; none is opened otherwise.
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    ViewHost& host_;
    QString view_;
};
