#include "alertcore/CQVRPopupDlg.h"

#include <utility>

#include "PopupPlacement.h"
#include "alertbase/FunctionTrace.h"
#include "alertbase/Localize.h"
#include "alertcore/UIManager.h"

namespace Alert {

// The shared popup page; its reading direction and its place in the UI manager.
CQVRPopupDlg::CQVRPopupDlg(std::wstring screenId, QWidget* parent)
    : PagePopup(std::move(screenId), *UIManager::Instance(), *UIManager::Instance(),
                UIManager::Instance()->GetDispatch(), parent)
{
    UIManager* manager = UIManager::Instance();
    if (manager->GetLocalizeManager()->IsRightToLeft())
        setLayoutDirection(Qt::RightToLeft);
    manager->RegisterPopupDialog(ScreenId().c_str(), this);
}

// Leaves the UI manager before the pane goes.
CQVRPopupDlg::~CQVRPopupDlg()
{
    UIManager::Instance()->UnregisterPopupDialog(ScreenId().c_str(), this);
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
        NavigateToPage();
    }
}

// The window keeps its size; its right and bottom edges go inside the screen's.
void CQVRPopupDlg::Place()
{
    PlaceAtScreenCorner(this, kRightGap, kBottomGap);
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

} // namespace Alert
