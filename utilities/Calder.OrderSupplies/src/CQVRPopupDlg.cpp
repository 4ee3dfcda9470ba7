#include "ordersupply/CQVRPopupDlg.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <utility>

#include "PopupPlacement.h"
#include "alertbase/Localize.h"
#include "alertbase/UIConfigMgr.h"
#include "controls/DialogSkin.h"
#include "ordersupply/OsCmdLine.h"
#include "ordersupply/TraceOrderSupply.h"
#include "ordersupply/UIManager.h"

namespace OrderSupply {

// The shared popup page, published on the window bus; the window in the UI manager's table.
CQVRPopupDlg::CQVRPopupDlg(std::wstring screenId, QWidget* parent)
    : PagePopup(std::move(screenId), *UIManager::Instance(), *UIManager::Instance(),
                UIManager::Instance()->GetDispatch(), parent),
      window_([this](UINT message, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT& result) {
          if (message != kEndDialog && message != kUpdateImage && message != kShow && message != kClose)
              return false;
          result = SendMessageToWindow(message, wParam, lParam);
          return true;
      })
{
    setWindowTitle(QStringLiteral("Dialog"));
    UIManager::Instance()->RegisterPopupDialog(ScreenId().c_str(), this);
}

// Off the bus and out of the UI manager's table before the pane goes.
CQVRPopupDlg::~CQVRPopupDlg()
{
    publication_.withdraw();
    window_.destroy();
    UIManager::Instance()->UnregisterPopupDialog(ScreenId().c_str(), this);
}

// Navigates to the page, then the skin, the corner and the reading direction.
bool CQVRPopupDlg::OnInitDialog()
{
    NavigateToPage();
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

// The shared size and title, then the window published and the device asked for selected.
void CQVRPopupDlg::OnDocumentComplete(const std::wstring& title, int width, int height)
{
    PagePopup::OnDocumentComplete(title, width, height);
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
        UIManager::Instance()->callJavaScript(L"selectDevice", &params, &ignored, ScreenId().c_str());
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

} // namespace OrderSupply
