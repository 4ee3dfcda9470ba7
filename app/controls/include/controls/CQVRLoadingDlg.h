// The modal loading dialog: registers with the UI manager while it opens and ends when the UI
// manager's close request (its close event) arrives.
#pragma once

#include <QDialog>
#include <QEvent>

#include <functional>
#include <string>

class CQVRLoadingDlg : public QDialog {
public:
    static constexpr int IDD = 1109;
    // The close request the UI manager posts (the window message WM_USER+6).
    static constexpr QEvent::Type kCloseEvent = static_cast<QEvent::Type>(QEvent::User + 6);

    // How the dialog registers with the UI manager and leaves it again.
    struct Registry {
        std::function<int(const std::wstring& screenId, void* window)> registerDialog;
        std::function<int(const std::wstring& screenId)> unregisterDialog;
    };

    CQVRLoadingDlg(const std::wstring& screenId, QWidget* parent, Registry registry);
    ~CQVRLoadingDlg() override;

    // Registers, then runs until the close request (or the test hook's answer).
    int DoModal();
    const std::wstring& ScreenId() const { return screenId_; }

protected:
    // Ends the dialog on the close request.
    bool event(QEvent* e) override;
    // Escape does not end a loading dialog.
    void reject() override {}

private:
    std::wstring screenId_;
    Registry registry_;
};
