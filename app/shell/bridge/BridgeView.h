// A page view as the UI manager sees it, whose page lives behind the bridge: script calls, navigation
// and size go over the view's WebSocket.
#pragma once

#include <QString>

#include "uimanager/HtmlView.h"

class BridgeServer;

class BridgeView : public IHtmlView {
public:
    BridgeView(BridgeServer& server, QString view);

    ScriptCall CallScript(const std::wstring& method, DISPPARAMS* params, VARIANT* result) override;
    void Navigate(const std::wstring& url) override;
    void GetClientSize(int& width, int& height) override;
    void Repaint() override;

    const QString& Name() const { return view_; }

private:
    BridgeServer& server_;
    QString view_;
};
