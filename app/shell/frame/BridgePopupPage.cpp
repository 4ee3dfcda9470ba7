#include "BridgePopupPage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <utility>

#include "CWebPane.h"
#include "UIManager.h"
#include "ViewHost.h"
#include "uimanager/Dispatch.h"

// The pane on the popup's view, with the UI manager's page object.
BridgePopupPage::BridgePopupPage(const std::wstring& screenId)
    : view_(QStringLiteral("popup:") + QString::fromStdWString(screenId)),
      dispatch_(*UIManager::Instance(), [this] { navigationAllowed_ = true; })
{
    BridgeServer::ViewHooks hooks;
    hooks.dispatch = &dispatch_;
    hooks.takeNavigation = [this] { return std::exchange(navigationAllowed_, false); };
    hooks.connected = [this] { ReportLoad(); };
    pane_ = new CWebPane(view_, hooks);
}

// The pane goes with its window; a pane never shown is deleted here.
BridgePopupPage::~BridgePopupPage()
{
    if (pane_ != nullptr && pane_->parent() == nullptr)
        delete pane_;
}

// The pane, which the window takes.
QWidget* BridgePopupPage::Widget()
{
    return pane_;
}

// The program's navigation, allowed once.
void BridgePopupPage::Load(const std::wstring& page)
{
    BridgeServer* server = ViewHost::Instance()->Server();
    if (server == nullptr)
        return;
    navigationAllowed_ = true;
    server->Navigate(view_, page);
}

// A call into the popup's page.
IHtmlView::ScriptCall BridgePopupPage::CallScript(const std::wstring& method, DISPPARAMS* params,
                                                  VARIANT* result)
{
    BridgeServer* server = ViewHost::Instance()->Server();
    return server != nullptr ? server->CallScript(view_, method, params, result)
                             : IHtmlView::ScriptCall::NoDocument;
}

// The page's title and its body's inline size go to the window.
void BridgePopupPage::ReportLoad()
{
    VARIANT answer;
    DISPPARAMS none{};
    if (CallScript(L"qvrDocumentInfo", &none, &answer) != IHtmlView::ScriptCall::Done || answer.vt != VT_BSTR)
        return;
    QJsonObject info =
        QJsonDocument::fromJson(QString::fromStdWString(answer.bstrVal.str()).toUtf8()).object();
    if (loaded)
        loaded(info.value(QLatin1String("title")).toString().toStdWString(),
               info.value(QLatin1String("width")).toInt(), info.value(QLatin1String("height")).toInt());
}
