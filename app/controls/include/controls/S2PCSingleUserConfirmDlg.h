// Asks whether this computer takes over a device's scan-to-PC registration from the user who holds
// it: "Use this device" answers 1, "No" and the close box 2.
#pragma once

#include "controls/UserHook.h"

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

class S2PCSingleUserConfirmDlg : public QDialog {
public:
    static constexpr int IDD = 481;

    S2PCSingleUserConfirmDlg(std::wstring userName, QWidget* parent = nullptr);

    // Initialises and runs the dialog (or its test hook): 1 for "Use this device", 2 otherwise.
    int DoModal();

    // The message 1129 and the buttons 1 and 2.
    QLabel* Message() const { return message_; }
    QPushButton* UseButton() const { return use_; }
    QPushButton* NoButton() const { return no_; }

    // The test hook acting as the user; an empty function removes it.
    using TestHook = UserHook<S2PCSingleUserConfirmDlg>::Hook;
    static void SetTestHook(TestHook hook) { UserHook<S2PCSingleUserConfirmDlg>::Set(std::move(hook)); }

private:
    // What OnInitDialog does: texts with the holder's name, skin, layout direction, background.
    void InitDialog();

    std::wstring userName_;
    QLabel* message_ = nullptr;
    QPushButton* use_ = nullptr;
    QPushButton* no_ = nullptr;
    bool initialised_ = false;
};
