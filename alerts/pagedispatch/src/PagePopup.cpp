#include "alertpage/PagePopup.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <utility>

#include "CWebPane.h"
#include "PopupPlacement.h"
#include "ViewHost.h"
#include "alertbase/IUIManager.h"
#include "alertbase/Localize.h"
#include "alertbase/OemQueries.h"

namespace Alert {

// The page from the screen's logic class; the pane on the popup's view.
PagePopup::PagePopup(std::wstring screenId, IUIManager& manager, OemQueries& oem, PageObject* dispatch,
                     QWidget* parent)
    : QWidget(parent, Qt::Window), manager_(manager), oem_(oem), screenId_(std::move(screenId)),
      view_(QStringLiteral("popup:") + QString::fromStdWString(screenId_))
{
    wchar_t page[260] = {};
    manager_.initializeScreen(screenId_.c_str(), page);
    page_ = page;
    setObjectName(view_);
    resize(kDefaultWidth, kDefaultHeight);
    BridgeServer::ViewHooks hooks;
    hooks.dispatch = dispatch;
    hooks.takeNavigation = [this] { return std::exchange(navigationAllowed_, false); };
    hooks.connected = [this] { ReportLoad(); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pane_ = new CWebPane(view_, hooks, this);
    layout->addWidget(pane_);
}

// The one navigation the pane lets through.
void PagePopup::NavigateToPage()
{
    if (BridgeServer* server = ViewHost::Instance()->Server(); server != nullptr && !page_.empty()) {
        navigationAllowed_ = true;
        server->Navigate(view_, page_);
    }
}

// From "^[" to the "]^" after it.
std::wstring PagePopup::WithOemProperty(const std::wstring& title,
                                        const std::function<std::wstring(const std::wstring&)>& property)
{
    const std::size_t at = title.find(L"^[oem");
    if (at == std::wstring::npos)
        return title;
    const std::size_t close = title.find(L"]^", at + 2);
    if (close == std::wstring::npos)
        return title;
    std::wstring out = title;
    out.replace(at, close + 2 - at, property(title.substr(at + 2, close - at - 2)));
    return out;
}

// Size from the page keeping the bottom-right corner, then the title.
void PagePopup::OnDocumentComplete(const std::wstring& title, int width, int height)
{
    const int w = width > 0 ? width : kDefaultWidth;
    const int h = height > 0 ? height : kDefaultHeight;
    const QRect now = geometry();
    setGeometry(now.right() + 1 - w, now.bottom() + 1 - h, w, h);
    update();
    const std::wstring caption = WithOemProperty(title.substr(0, 259), [this](const std::wstring& key) {
        std::wstring value;
        oem_.GetOemProperty(key, value);
        return value;
    });
    std::wstring translated;
    if (!manager_.GetLocalizeManager()->GetLocalizedString(caption, translated))
        translated = caption;
    setWindowTitle(QString::fromStdWString(translated));
}

// The page's title and body size from the bridge's document information.
void PagePopup::ReportLoad()
{
    std::wstring title;
    int width = 0;
    int height = 0;
    ReadDocumentInfo(view_, title, width, height);
    OnDocumentComplete(title, width, height);
}

// A call into the page over the bridge.
IHtmlView::ScriptCall PagePopup::CallScript(const std::wstring& method, DISPPARAMS* params, VARIANT* result)
{
    BridgeServer* server = ViewHost::Instance()->Server();
    return server != nullptr ? server->CallScript(view_, method, params, result)
                             : IHtmlView::ScriptCall::NoDocument;
}

// The close box cancels; the window stays for its owner to destroy.
void PagePopup::closeEvent(QCloseEvent* event)
{
    event->ignore();
    Cancelled();
}

// Esc cancels.
void PagePopup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Cancelled();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace Alert
