#include "CHeaderView.h"

#include "MasterTabManager.h"
#include "TabDispatch.h"

namespace {

// The hooks of the header view: the tab bar's page object and its own one-shot permission.
BridgeServer::ViewHooks headerHooks()
{
    BridgeServer::ViewHooks hooks;
    MasterTabManager* tabs = MasterTabManager::Instance();
    hooks.dispatch = tabs->GetTabDispatch();
    hooks.takeNavigation = [] { return MasterTabManager::Instance()->TakeNavigationPermission(); };
    return hooks;
}

} // namespace

// The "header" view, given to the tab manager.
CHeaderView::CHeaderView(QWidget* parent) : CWebPane(QStringLiteral("header"), headerHooks(), parent)
{
    setObjectName(QStringLiteral("CHeaderView"));
    if (View() != nullptr)
        MasterTabManager::Instance()->SetHeaderView(View());
}

// The tab manager forgets the view.
CHeaderView::~CHeaderView()
{
    if (View() != nullptr)
        MasterTabManager::Instance()->SetHeaderView(nullptr);
}
