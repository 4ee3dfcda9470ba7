// The page of a popup window in the program: a pane on the bridge view "popup:<screen id>" that
// reports the page's title and body size once the page has connected.
#pragma once

#include <QString>

#include "uimanager/CQVRPopupWindow.h"
#include "uimanager/Dispatch.h"

class CWebPane;

class BridgePopupPage : public PopupPage {
public:
    explicit BridgePopupPage(const std::wstring& screenId);
    ~BridgePopupPage() override;

    QWidget* Widget() override;
    // Navigates the view to the page, allowing that one navigation.
    void Load(const std::wstring& page) override;
    IHtmlView::ScriptCall CallScript(const std::wstring& method, DISPPARAMS* params,
                                     VARIANT* result) override;

    const QString& ViewName() const { return view_; }

private:
    // Asks the connected page for its title and size and reports them.
    void ReportLoad();

    QString view_;
    // The page's script object: its allownavigation grants this view's navigation.
    Dispatch dispatch_;
    CWebPane* pane_ = nullptr;
    bool navigationAllowed_ = false;
};
