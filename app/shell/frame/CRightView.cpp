#include "CRightView.h"

#include <QApplication>

#include "UIManager.h"
#include "controls/QVRMessageBox.h"
#include "uimanager/Dispatch.h"

namespace {

constexpr unsigned kIconQuestion = 0x20;

// The hooks of the main view: the UI manager's page object and one-shot permission.
BridgeServer::ViewHooks mainHooks(CRightView* view)
{
    BridgeServer::ViewHooks hooks;
    hooks.dispatch = UIManager::Instance()->GetDispatch();
    hooks.takeNavigation = [] { return UIManager::Instance()->TakeNavigationPermission(); };
    hooks.appCommand = [view](const QString& command) { view->OnAppCmd(command); };
    return hooks;
}

} // namespace

// The "main" view, registered with the UI manager; its pages take the pane's width (the 986 pixels
// the screens were once laid out for are wider than the pane of the frame's default size).
CRightView::CRightView(QWidget* parent) : CWebPane(QStringLiteral("main"), mainHooks(this), parent)
{
    setObjectName(QStringLiteral("CRightView"));
    Register();
}

// The UI manager forgets the view, in whichever mode it was kept.
CRightView::~CRightView()
{
    if (View() != nullptr)
        UIManager::Instance()->ForgetHtmlView(View());
}

// The UI manager's current page view becomes this pane's.
void CRightView::Register()
{
    Attach([] { UIManager::Instance()->AllowNavigation(1); });
    if (View() != nullptr)
        UIManager::Instance()->RegisterHtmlView(View());
}

// Runs an "app:" link.
void CRightView::OnAppCmd(const QString& command)
{
    if (command == QLatin1String("Minimise")) {
        if (QWidget* top = window())
            top->showMinimized();
    } else if (command == QLatin1String("Beep")) {
        QApplication::beep();
    } else {
        QVRMessageBox box(this, L"Unexpected Command", command.toStdWString(), kIconQuestion, L"");
        box.DoModal();
    }
}
