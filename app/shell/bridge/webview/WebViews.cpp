#include "WebViews.h"

#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "BridgeWebPage.h"
#include "ViewHost.h"

namespace {

// One private, memory-only profile for every view: no disk cache, no cookies kept.
QWebEngineProfile* profile()
{
    static QWebEngineProfile* p = [] {
        auto* made = new QWebEngineProfile();
        made->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        made->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        return made;
    }();
    return p;
}

} // namespace

// Each pane a web view without a context menu, loading what the bridge gives it.
void InstallWebViews(ViewHost& host)
{
    host.SetWebViewFactory([](ViewHost& h, const QString& view, QWidget* parent) {
        auto* web = new QWebEngineView(parent);
        web->setObjectName(QStringLiteral("web:") + view);
        web->setContextMenuPolicy(Qt::NoContextMenu);
        auto* page = new BridgeWebPage(h, view, profile(), web);
        page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        web->setPage(page);
        QPointer<QWebEngineView> guard(web);
        return ViewHost::Pane{web, [guard](const QUrl& url) {
                                  if (guard)
                                      guard->load(url);
                              }};
    });
}
