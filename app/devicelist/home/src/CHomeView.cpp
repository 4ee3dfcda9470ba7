#include "home/CHomeView.h"

#include "common/FileUtil.h"
#include "home/CDeviceListHomeView.h"
#include "home/CFunctionPane.h"
#include "home/WexHomeCodeCntrl.h"
#include "uimanager/Dispatch.h"
#include "uimanager/IUIManagerServices.h"

namespace {

// The home page object (the UI manager in the home mode) and its one-shot navigation permit.
BridgeServer::ViewHooks homeHooks()
{
    IUIManagerServices* ui = IUIManagerServices::Instance();
    ui->EnterUIMode(2);
    BridgeServer::ViewHooks hooks;
    hooks.dispatch = ui->GetDispatch();
    hooks.takeNavigation = [] { return IUIManagerServices::Instance()->TakeNavigationPermission(); };
    return hooks;
}

} // namespace

// The "main" view with the home hooks; the initial update follows.
CHomeView::CHomeView(QWidget* parent)
    : CWebPane(QStringLiteral("main"), homeHooks(), parent),
      m_code(std::make_unique<QVR::UI::HOME::WexHomeCodeCntrl>())
{
    setObjectName(QStringLiteral("CHomeView"));
    OnInitialUpdate();
}

// The list's status pass ends before the view goes; the main logic goes without waiting on the
// device; the UI manager forgets the view.
CHomeView::~CHomeView()
{
    CDeviceListHomeView::Instance()->StopStatusPass();
    m_code->unInitLogicClass();
    QVR::UI::HOME::WexHomeCodeCntrl::Discard(std::move(m_code));
    CFunctionPane::Instance()->unInitLogicClass();
    CFunctionPane::DeleteInstance();
    if (View() != nullptr)
        IUIManagerServices::Instance()->ForgetHtmlView(View());
}

// wexhomeui.htm of the user's page folder.
std::wstring CHomeView::PagePath()
{
    return FileUtil::GetAllUsersFolder() + L"/UIScripts/WexHomeUI/wexhomeui.htm";
}

// The home mode and this view as the main view; a view another pane held reloads the home page.
void CHomeView::Register()
{
    IUIManagerServices* ui = IUIManagerServices::Instance();
    ui->EnterUIMode(2);
    Attach([] { IUIManagerServices::Instance()->AllowNavigation(1); });
    if (View() != nullptr)
        ui->RegisterHtmlView(View());
}

// The home mode, the logic classes of the page, then the page itself.
void CHomeView::OnInitialUpdate()
{
    IUIManagerServices* ui = IUIManagerServices::Instance();
    ui->EnterUIMode(2);
    if (View() != nullptr)
        ui->RegisterHtmlView(View());
    wchar_t none[1] = {0};
    CDeviceListHomeView* list = CDeviceListHomeView::Instance();
    list->initLogicClass(ui);
    list->initialize(CDeviceListHomeView::kScreenName, none);
    CFunctionPane* functions = CFunctionPane::Instance();
    functions->initLogicClass(ui);
    functions->initialize(CFunctionPane::kScreenName, none);
    ui->NaviageToUrl(PagePath().c_str());
    m_code->initLogicClass(ui);
    m_code->initialize(none, none);
}
