#include "BridgeWebPage.h"

#include "ViewHost.h"

// A page bound to one view.
BridgeWebPage::BridgeWebPage(ViewHost& host, QString view, QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent), host_(host), view_(std::move(view))
{
}

// Only the view's own addresses; "app:" links never leave the page script.
bool BridgeWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    (void)type;
    (void)isMainFrame;
    return host_.IsViewUrl(view_, url);
}

// No new windows.
QWebEnginePage* BridgeWebPage::createWindow(WebWindowType type)
{
    (void)type;
    return nullptr;
}
