// The pass-code dialog of the fax settings: in the setting mode a new pass code and its
// confirmation, in the verifying mode ("Off") the device's current pass code once. Labels, limits
// and the allowed characters come from the device's pass-code description.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;

class Cconfirmation : public QDialog {
public:
    static constexpr int IDD = 483;
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdYes = 6;

    Cconfirmation(const std::wstring& first, const std::wstring& description, const std::wstring& mode,
                  QWidget* parent);

    // Runs the dialog (or its test hook): kIdOk (new pass code confirmed), kIdYes (current pass code
    // entered) or kIdCancel.
    int DoModal();
    // The accepted pass code after kIdOk or kIdYes; the device's current one before.
    std::wstring GetPassCode() const { return passCode_; }

    QLineEdit* PassCodeField() const { return passCodeEdit_; }
    QLineEdit* ConfirmField() const { return confirmEdit_; }
    QLabel* PassCodeLabel() const { return passCodeLabel_; }
    QLabel* ConfirmLabel() const { return confirmLabel_; }
    bool IsVerifying() const { return verifying_; }
    int MinimumLength() const { return minimum_; }

    // OK: checks the fields and ends the dialog, or warns and stays open.
    void OnOK();

private:
    // Reads the description into the labels, limits and allowed characters.
    void ReadDescription();
    // Whether a field holds allowed characters only and is long enough; warns when not.
    bool CheckField(const QString& text, const QLabel* label);

    std::wstring first_;
    std::wstring description_;
    std::wstring allowed_;
    std::wstring passCode_;
    bool verifying_ = false;
    int minimum_ = 0;
    QLabel* passCodeLabel_ = nullptr;   // 1103
    QLineEdit* passCodeEdit_ = nullptr; // 1061
    QLabel* confirmLabel_ = nullptr;    // 1114
    QLineEdit* confirmEdit_ = nullptr;  // 1063
};
