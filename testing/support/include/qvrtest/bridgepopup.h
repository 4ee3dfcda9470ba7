// A popup of a browser test's program: shown as the bridge view "popup:<screen id>" until its page
// ends the dialog or the screen is sent WM_CLOSE.
#pragma once

#include <QEventLoop>
#include <utility>

#include "UIManager.h"
#include "bridge/BridgeServer.h"
#include "bridge/BridgeView.h"
#include "uimanager/CQVRPopupDlg.h"
#include "uimanager/Dispatch.h"

namespace qvrtest {

class BridgePopup : public CQVRPopupDlg {
public:
    BridgePopup(UIManager& ui, const CQVRPopupArgs& args, BridgeServer& server)
        : CQVRPopupDlg(ui, args), server_(server),
          view_(server, "popup:" + QString::fromStdWString(args.screenId)),
          dispatch_(ui, [this] { navigationAllowed_ = true; })
    {
    }
    // Serves the popup's page until the dialog ends.
    int DoModal() override
    {
        BridgeServer::ViewHooks hooks;
        // The popup's own object and permission, as the program's popup window has them.
        hooks.dispatch = &dispatch_;
        hooks.takeNavigation = [this] { return std::exchange(navigationAllowed_, false); };
        server_.RegisterView(view_.Name(), hooks);
        navigationAllowed_ = true; // the popup's first page
        view_.Navigate(Page());
        int code = loop_.exec();
        server_.UnregisterView(view_.Name());
        return code;
    }
    void EndDialog(int code) override { loop_.exit(code); }
    ScriptCall CallScript(const std::wstring& method, DISPPARAMS* params, VARIANT* result) override
    {
        return view_.CallScript(method, params, result);
    }
    void Navigate(const std::wstring& url) override { view_.Navigate(url); }
    void GetClientSize(int& width, int& height) override { view_.GetClientSize(width, height); }
    void Repaint() override {}
    // WM_CLOSE ends the dialog as its close box does.
    long SendMessageToWindow(unsigned msg, std::uintptr_t, std::intptr_t) override
    {
        if (msg == kWmClose)
            EndDialog(2);
        return 0;
    }

private:
    static constexpr unsigned kWmClose = 16;
    BridgeServer& server_;
    BridgeView view_;
    Dispatch dispatch_;
    bool navigationAllowed_ = false;
    QEventLoop loop_;
};

} // namespace qvrtest
