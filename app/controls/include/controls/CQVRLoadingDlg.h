// The modal loading dialog: the loading animation and the wait cursor while a worker runs. It
// registers with the UI manager as it opens and ends on the UI manager's close request, or on its
// Stop button where the screen can end its load; Enter, Escape, other clicks and the close box do
// nothing. A registration refused because another
// loading dialog is registered is asked for again until that one has gone.
#pragma once

#include <QDialog>
#include <QEvent>

#include <functional>
#include <string>

class CImageEx;
class QPushButton;
class QTimer;

class CQVRLoadingDlg : public QDialog {
public:
    static constexpr int IDD = 1109;
    // The close request the UI manager posts.
    static constexpr QEvent::Type kCloseEvent = static_cast<QEvent::Type>(QEvent::User + 6);
    // How often a refused registration is asked for again.
    static constexpr int kRetryMs = 100;

    // How the dialog registers with the UI manager and leaves it again; 1 when taken.
    struct Registry {
        std::function<int(const std::wstring& screenId, void* window)> registerDialog;
        std::function<int(const std::wstring& screenId)> unregisterDialog;
    };

    CQVRLoadingDlg(const std::wstring& screenId, QWidget* parent, Registry registry);
    ~CQVRLoadingDlg() override;

    // Registers, then runs until the close request (or the test hook's answer): 1.
    int DoModal();
    const std::wstring& ScreenId() const { return screenId_; }
    CImageEx* Picture() const { return picture_; }
    // Whether the UI manager took the registration.
    bool IsRegistered() const { return registered_; }
    // Adds the Stop button, which ends the dialog before the close request comes.
    void OfferStop();
    // The Stop button; null unless offered.
    QPushButton* StopButton() const { return stop_; }
    // Whether the user ended the dialog with Stop.
    bool StoppedByUser() const { return stopped_; }

    // Enter and Escape do not end a loading dialog.
    void accept() override {}
    void reject() override {}

protected:
    // Ends the dialog on the close request.
    bool event(QEvent* e) override;
    // The close box does nothing.
    void closeEvent(QCloseEvent* e) override;

private:
    // Asks the UI manager to take the registration.
    void Register();
    // Leaves the UI manager and ends the dialog.
    void Finish();

    std::wstring screenId_;
    Registry registry_;
    CImageEx* picture_ = nullptr; // 1110
    QTimer* retry_ = nullptr;
    QPushButton* stop_ = nullptr;
    bool registered_ = false;
    bool stopped_ = false;
};
