// The HTML popup as a modal dialog whose page is the bridge view "popup:<screen id>": the page the
// screen's logic class gives, its script calls and its end.
#pragma once

#include <QDialog>

#include "uimanager/CQVRPopupDlg.h"

class CWebPane;

class CBridgePopupDlg : public QDialog, public CQVRPopupDlg {
    Q_OBJECT
public:
    CBridgePopupDlg(UIManager& manager, const CQVRPopupArgs& args, QWidget* owner);
    ~CBridgePopupDlg() override;

    // Opens the page and runs the dialog; its end code.
    int DoModal() override;

    // IHtmlView and IPopupView.
    ScriptCall CallScript(const std::wstring& method, DISPPARAMS* params, VARIANT* result) override;
    void Navigate(const std::wstring& url) override;
    void GetClientSize(int& width, int& height) override;
    void Repaint() override;
    void EndDialog(int code) override;
    long SendMessageToWindow(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) override;

    // The bridge view's name.
    const QString& ViewName() const { return view_; }

protected:
    // Closing by the window's button or Escape only when the popup allows it.
    void reject() override;

private:
    QString view_;
    CWebPane* pane_ = nullptr;
    bool navigationAllowed_ = false;
};
