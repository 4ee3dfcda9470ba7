#include "alertcore/CQVRPopupDlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <utility>

#include "CWebPane.h"
#include "PopupPlacement.h"
#include "ViewHost.h"
#include "alertbase/FunctionTrace.h"
#include "alertbase/Localize.h"
#include "alertcore/UIManager.h"

namespace Alert {

namespace {

// The key of a title "^[key]^": from two characters after the first "^" or "[", its length less 4.
std::wstring oemKeyOf(const std::wstring& title)
{
    std::size_t first = title.find_first_of(L"^[");
    if (first == std::wstring::npos || title.size() < 4)
        return {};
    return title.substr(first + 2, title.size() - 4);
}

} // namespace

// The page from the screen's logic class; the pane on the popup's view.
CQVRPopupDlg::CQVRPopupDlg(std::wstring screenId, QWidget* parent)
    : QWidget(parent, Qt::Window), screenId_(std::move(screenId)),
      view_(QStringLiteral("popup:") + QString::fromStdWString(screenId_))
{
    UIManager* manager = UIManager::Instance();
    wchar_t page[260] = {};
    manager->initializeScreen(screenId_.c_str(), page);
    page_ = page;
    setObjectName(view_);
    resize(kDefaultWidth, kDefaultHeight);
    if (manager->GetLocalizeManager()->IsRightToLeft())
        setLayoutDirection(Qt::RightToLeft);
    BridgeServer::ViewHooks hooks;
    hooks.dispatch = manager->GetDispatch();
    hooks.takeNavigation = [this] { return std::exchange(navigationAllowed_, false); };
    hooks.connected = [this] { ReportLoad(); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pane_ = new CWebPane(view_, hooks, this);
    layout->addWidget(pane_);
    manager->RegisterPopupDialog(screenId_.c_str(), this);
}

// Leaves the UI manager before the pane goes.
CQVRPopupDlg::~CQVRPopupDlg()
{
    UIManager::Instance()->UnregisterPopupDialog(screenId_.c_str(), this);
}

// Placed and shown; the page loads on the first call.
void CQVRPopupDlg::Open()
{
    ended_ = false;
    show();
    if (!loaded_) {
        loaded_ = true;
        // Placed once shown, when the window has its frame.
        Place();
        if (BridgeServer* server = ViewHost::Instance()->Server(); server != nullptr && !page_.empty()) {
            navigationAllowed_ = true;
            server->Navigate(view_, page_);
        }
    }
}

// The window keeps its size; its right and bottom edges go inside the screen's.
void CQVRPopupDlg::Place()
{
    PlaceAtScreenCorner(this, kRightGap, kBottomGap);
}

// Size from the page keeping the bottom-right corner, then the title.
void CQVRPopupDlg::OnDocumentComplete(const std::wstring& title, int width, int height)
{
    const bool sized = width > 0 && height > 0;
    const int w = sized ? width : kDefaultWidth;
    const int h = sized ? height : kDefaultHeight;
    const QRect now = geometry();
    setGeometry(now.right() + 1 - w, now.bottom() + 1 - h, w, h);
    std::wstring caption = title.substr(0, 259);
    if (caption.find(L"^[oem") != std::wstring::npos) {
        std::wstring value;
        UIManager::Instance()->GetOemProperty(oemKeyOf(caption), value);
        caption = value;
    }
    std::wstring translated;
    if (!UIManager::Instance()->GetLocalizeManager()->GetLocalizedString(caption, translated))
        translated = caption;
    setWindowTitle(QString::fromStdWString(translated));
}

// The page's title and body size from the bridge's document information.
void CQVRPopupDlg::ReportLoad()
{
    std::wstring title;
    int width = 0;
    int height = 0;
    ReadDocumentInfo(view_, title, width, height);
    OnDocumentComplete(title, width, height);
}

// A call into the page over the bridge.
IHtmlView::ScriptCall CQVRPopupDlg::CallScript(const std::wstring& method, DISPPARAMS* params,
                                               VARIANT* result)
{
    BridgeServer* server = ViewHost::Instance()->Server();
    return server != nullptr ? server->CallScript(view_, method, params, result)
                             : IHtmlView::ScriptCall::NoDocument;
}

// 1025 appends and cancels, 1034 brings the window up, 1035 cancels.
long CQVRPopupDlg::SendMessageToWindow(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    (void)wParam;
    switch (message) {
    case kAppendAndCancel:
        if (lParam != 0)
            returnText_ += reinterpret_cast<const wchar_t*>(lParam);
        OnCancel();
        break;
    case kBringToFront:
        // A popup made hidden loads its page the first time it comes up.
        Open();
        raise();
        activateWindow();
        break;
    case kCancel:
        OnCancel();
        break;
    default:
        break;
    }
    return 0;
}

// The handler ends the alert list; without one the window is hidden.
void CQVRPopupDlg::OnCancel()
{
    FunctionTrace trace(L"CQVRPopupDlg::OnCancel");
    if (cancel_) {
        cancel_();
        return;
    }
    ended_ = true;
    hide();
}

// The close box cancels; the window stays for its owner to destroy.
void CQVRPopupDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    OnCancel();
}

// Esc cancels.
void CQVRPopupDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        OnCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace Alert
