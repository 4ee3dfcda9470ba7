#include "CBridgePopupDlg.h"

#include <QVBoxLayout>
#include <utility>

#include "CWebPane.h"
#include "UIManager.h"
#include "ViewHost.h"
#include "uimanager/Dispatch.h"

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

} // namespace

// A modal dialog with one pane on the popup's view.
CBridgePopupDlg::CBridgePopupDlg(UIManager& manager, const CQVRPopupArgs& args, QWidget* owner)
    : QDialog(owner), CQVRPopupDlg(manager, args),
      view_(QStringLiteral("popup:") + QString::fromStdWString(args.screenId))
{
    setObjectName(QStringLiteral("CQVRPopupDlg"));
    setModal(true);
    resize(kDefaultWidth, kDefaultHeight);
    if (!IsCreated())
        return;
    BridgeServer::ViewHooks hooks;
    hooks.dispatch = manager.GetDispatch();
    hooks.takeNavigation = [this] { return std::exchange(navigationAllowed_, false); };
    pane_ = new CWebPane(view_, hooks, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pane_);
}

// The pane leaves the bridge with the dialog.
CBridgePopupDlg::~CBridgePopupDlg() = default;

// Loads the logic class's page, then runs modally.
int CBridgePopupDlg::DoModal()
{
    Navigate(Page());
    return exec();
}

// A script call into the popup's page.
IHtmlView::ScriptCall CBridgePopupDlg::CallScript(const std::wstring& method, DISPPARAMS* params,
                                                  VARIANT* result)
{
    BridgeServer* server = ViewHost::Instance()->Server();
    return server != nullptr ? server->CallScript(view_, method, params, result) : ScriptCall::NoDocument;
}

// The program's navigation of the popup, allowed once.
void CBridgePopupDlg::Navigate(const std::wstring& url)
{
    BridgeServer* server = ViewHost::Instance()->Server();
    if (server == nullptr)
        return;
    navigationAllowed_ = true;
    server->Navigate(view_, url);
}

// The size the page reported.
void CBridgePopupDlg::GetClientSize(int& width, int& height)
{
    BridgeServer* server = ViewHost::Instance()->Server();
    if (server != nullptr)
        server->GetClientSize(view_, width, height);
    else
        width = height = 0;
}

// Repaints the dialog.
void CBridgePopupDlg::Repaint()
{
    update();
}

// Ends the modal run with the code.
void CBridgePopupDlg::EndDialog(int code)
{
    done(code);
}

// The popup's window takes no messages.
long CBridgePopupDlg::SendMessageToWindow(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    (void)msg;
    (void)wParam;
    (void)lParam;
    return 0;
}

// A close request ends the dialog only when closing was allowed.
void CBridgePopupDlg::reject()
{
    if (OnClose())
        QDialog::reject();
}
