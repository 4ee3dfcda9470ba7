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

namespace {

// The page a new window would have shown: it takes the window's first address to the handler and
// goes, loading nothing.
class NewWindowCatcher : public QWebEnginePage {
public:
    NewWindowCatcher(ViewHost::NewWindowHandler handler, QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent), handler_(std::move(handler))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        (void)type;
        if (isMainFrame && handler_) {
            ViewHost::NewWindowHandler handler = std::move(handler_);
            handler_ = nullptr;
            handler(url);
            deleteLater();
        }
        return false;
    }

private:
    ViewHost::NewWindowHandler handler_;
};

} // namespace

// The host's handler gets the address; without one no window.
QWebEnginePage* BridgeWebPage::createWindow(WebWindowType type)
{
    (void)type;
    if (!host_.NewWindow())
        return nullptr;
    return new NewWindowCatcher(host_.NewWindow(), profile(), this);
}
