#include "bridge/BridgeView.h"

#include "bridge/BridgeServer.h"

// A view of the server under its name.
BridgeView::BridgeView(BridgeServer& server, QString view) : server_(server), view_(std::move(view)) {}

// The page's function, answered over the bridge.
IHtmlView::ScriptCall BridgeView::CallScript(const std::wstring& method, DISPPARAMS* params, VARIANT* result)
{
    return server_.CallScript(view_, method, params, result);
}

// The page goes to the address.
void BridgeView::Navigate(const std::wstring& url)
{
    server_.Navigate(view_, url);
}

// The size the page reported.
void BridgeView::GetClientSize(int& width, int& height)
{
    server_.GetClientSize(view_, width, height);
}

// The browser paints its pages itself.
void BridgeView::Repaint() {}
