#include "ordersupply/CQVRPopupDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMetaObject>
#include <QVBoxLayout>
#include <utility>

#include "CWebPane.h"
#include "PopupPlacement.h"
#include "ViewHost.h"
#include "alertbase/Localize.h"
#include "alertbase/UIConfigMgr.h"
#include "controls/DialogSkin.h"
#include "ordersupply/OsCmdLine.h"
#include "ordersupply/TraceOrderSupply.h"
#include "ordersupply/UIManager.h"

namespace OrderSupply {

namespace {

// The OEM key of a title that names one, "^[" key "]^", as the title says it; empty without one.
bool oemKeyOf(const std::wstring& title, std::size_t& at, std::size_t& length, std::wstring& key)
{
    at = title.find(L"^[oem");
    if (at == std::wstring::npos)
        return false;
    const std::size_t close = title.find(L"]^", at + 2);
    if (close == std::wstring::npos)
        return false;
    key = title.substr(at + 2, close - at - 2);
    length = close + 2 - at;
    return true;
}

} // namespace

// The page from the screen's logic class; the pane on the popup's view; the window in the UI
// manager's table.
CQVRPopupDlg::CQVRPopupDlg(std::wstring screenId, QWidget* parent)
    : QWidget(parent, Qt::Window), screenId_(std::move(screenId)),
      view_(QStringLiteral("popup:") + QString::fromStdWString(screenId_)),
      window_([this](UINT message, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT& result) {
          if (message != kEndDialog && message != kUpdateImage && message != kShow && message != kClose)
              return false;
          result = SendMessageToWindow(message, wParam, lParam);
          return true;
      })
{
    UIManager* manager = UIManager::Instance();
    wchar_t page[260] = {};
    manager->initializeScreen(screenId_.c_str(), page);
    page_ = page;
    setObjectName(view_);
    setWindowTitle(QStringLiteral("Dialog"));
    resize(kDefaultWidth, kDefaultHeight);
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

// Off the bus and out of the UI manager's table before the pane goes.
CQVRPopupDlg::~CQVRPopupDlg()
{
    publication_.withdraw();
    window_.destroy();
    UIManager::Instance()->UnregisterPopupDialog(screenId_.c_str(), this);
}

// Navigates to the page, then the skin, the corner and the reading direction.
bool CQVRPopupDlg::OnInitDialog()
{
    if (BridgeServer* server = ViewHost::Instance()->Server(); server != nullptr && !page_.empty()) {
        navigationAllowed_ = true;
        server->Navigate(view_, page_);
    }
    SkinDialog(*this, Alert::UIConfigMgr::Instance()->GetSkinPath());
    PlaceAtScreenCorner(this, kRightGap, kBottomGap);
    if (UIManager::Instance()->GetLocalizeManager()->IsRightToLeft())
        setLayoutDirection(Qt::RightToLeft);
    window_.create();
    return true;
}

// Shown and run until EndWindow.
void CQVRPopupDlg::RunModal()
{
    ended_ = false;
    OnInitDialog();
    setWindowModality(Qt::ApplicationModal);
    show();
    // Placed again once shown, when the window has its frame.
    PlaceAtScreenCorner(this, kRightGap, kBottomGap);
    QEventLoop loop;
    loop_ = &loop;
    if (!ended_)
        loop.exec();
    loop_ = nullptr;
    hide();
}

// Ends the modal run.
void CQVRPopupDlg::EndWindow()
{
    ended_ = true;
    if (loop_ != nullptr)
        loop_->quit();
}

// Size from the page keeping the bottom-right corner, the title, then the device asked for.
void CQVRPopupDlg::OnDocumentComplete(const std::wstring& title, int width, int height)
{
    const int w = width > 0 ? width : kDefaultWidth;
    const int h = height > 0 ? height : kDefaultHeight;
    const QRect now = geometry();
    setGeometry(now.right() + 1 - w, now.bottom() + 1 - h, w, h);
    update();
    std::wstring caption = title.substr(0, 259);
    std::size_t at = 0;
    std::size_t length = 0;
    std::wstring key;
    if (oemKeyOf(caption, at, length, key)) {
        std::wstring value;
        UIManager::Instance()->GetOemProperty(key, value);
        caption.replace(at, length, value);
    }
    std::wstring translated;
    if (!UIManager::Instance()->GetLocalizeManager()->GetLocalizedString(caption, translated))
        translated = caption;
    setWindowTitle(QString::fromStdWString(translated));
    Publish();
    const RequestedDevice& asked = OsCmdLine::Requested();
    if (asked.mode == L"Special") {
        VARIANT args[2];
        args[0] = VARIANT(asked.port);
        args[1] = VARIANT(asked.model);
        DISPPARAMS params{};
        params.rgvarg = args;
        params.cArgs = 2;
        VARIANT ignored;
        UIManager::Instance()->callJavaScript(L"selectDevice", &params, &ignored, screenId_.c_str());
    }
}

// Published once, under the caption the page gave.
void CQVRPopupDlg::Publish()
{
    if (publication_.published() || window_.handle() == 0)
        return;
    plat::bus::WindowOptions options;
    options.x11Id = static_cast<std::uint64_t>(winId());
    options.comeForward = [this] {
        show();
        raise();
        activateWindow();
    };
    if (!publication_.publish(window_.handle(), kWindowClass, windowTitle().toStdWString(), options))
        TraceOrderSupply(L"CQVRPopupDlg: the window is not on the window bus");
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

// 1025 appends and closes, 1026 hands the page the picture, 1034 shows, 1035 closes.
long CQVRPopupDlg::SendMessageToWindow(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message) {
    case kEndDialog:
        if (lParam != 0)
            returnText_ += reinterpret_cast<const wchar_t*>(lParam);
        EndWindow();
        break;
    case kUpdateImage:
        if (wParam != 0) {
            VARIANT arg(std::wstring(reinterpret_cast<const wchar_t*>(wParam)));
            DISPPARAMS params{};
            params.rgvarg = &arg;
            params.cArgs = 1;
            VARIANT ignored;
            UIManager::Instance()->callJavaScript(L"UpdateImage", &params, &ignored, L"OrderSupplies");
        }
        break;
    case kShow:
        show();
        break;
    case kClose:
        EndWindow();
        break;
    default:
        break;
    }
    return 0;
}

// A copy of the path crosses to the GUI thread in a queued call; the window is looked up there.
void CQVRPopupDlg::PostPicture(std::wstring path)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    QMetaObject::invokeMethod(
        app,
        [path = std::move(path)] {
            UIManager::Instance()->SendMessageToScreen(L"OrderSupplies", kUpdateImage,
                                                       reinterpret_cast<std::uintptr_t>(path.c_str()), 0);
        },
        Qt::QueuedConnection);
}

// The close box ends the run; the window stays for its owner to destroy.
void CQVRPopupDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    EndWindow();
}

// Esc ends the run.
void CQVRPopupDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        EndWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace OrderSupply
