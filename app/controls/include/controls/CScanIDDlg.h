// The scan ID and PIN dialog: the name (and, when offered, the numeric PIN) under which a device's
// scan-to-PC function knows this computer's user, kept through the PC-scan settings plug-in as the
// scan-to-PC account (credential kind 1). The scan ID is limited by the plug-in's byte budget in
// UTF-8, must not start with a digit and takes non-ASCII text only in an accepted input language.
#pragma once

#include "controls/UserHook.h"
#include "credentials/CredentialRecord.h"

#include <QDialog>

#include <string>

class CNoPasteEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CScanIDDlg : public QDialog {
public:
    static constexpr int IDD = 473;
    static constexpr std::size_t kRememberedChars = 31;

    // Asks the plug-in for the allowed lengths; the device name keys every store call.
    CScanIDDlg(const std::wstring& deviceName, bool pinOffered, QWidget* parent = nullptr);
    ~CScanIDDlg() override;

    // Initialises and runs the dialog (or its test hook): 1 after OK, 2 after Cancel.
    int DoModal();

    // After OK: the scan ID and PIN taken, and whether the plug-in stored them.
    const std::wstring& ScanId() const { return scanId_; }
    const std::wstring& Pin() const { return pin_; }
    bool Saved() const { return saved_; }

    // The plug-in's byte budget and PIN length, and the character limit last derived while typing.
    int ByteBudget() const { return budget_; }
    int PinLength() const { return pinLength_; }
    int CharacterLimit() const { return limit_; }

    // The controls, by their ids 1062, 1035, 1061, 1063 and the buttons 1 and 2.
    CNoPasteEdit* ScanIdField() const { return scanIdField_; }
    QCheckBox* PinBox() const { return pinBox_; }
    QLineEdit* PinField() const { return pinField_; }
    QLineEdit* ConfirmField() const { return confirmField_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    // The last scan-ID text kept within the budget in a dialog for the device; empty when none.
    static std::wstring RememberedText(const std::wstring& deviceName);

    // The test hook acting as the user; an empty function removes it.
    using TestHook = UserHook<CScanIDDlg>::Hook;
    static void SetTestHook(TestHook hook) { UserHook<CScanIDDlg>::Set(std::move(hook)); }

protected:
    // OK: validates and stores; a refused value leaves the dialog open.
    void accept() override;
    // The edits' typing limits (text already there is kept) and the PIN fields' digits.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What OnInitDialog does: texts, skin, PIN controls, layout, stored values.
    void InitDialog();
    // A change of the scan-ID text: input language, character limit, budget, remembered text.
    void OnScanIdChanged();
    // Typing beyond the scan-ID field's limit.
    void OnMaxText();
    // Shows or hides the PIN fields with the box.
    void ShowPinFields(bool shown);
    // Shows the members in the fields.
    void ShowFields();
    // Sets an edit's typing limit; 0 means the edit's default.
    void SetLimit(QLineEdit* edit, int limit);
    // The over-length warning with the character limit.
    void WarnTooLong();

    CredentialRecord record_;
    std::wstring budgetText_;
    std::wstring pinLengthText_;
    int budget_ = 0;
    int pinLength_ = 0;
    int limit_ = 0;
    bool languageAccepted_ = true;
    std::wstring deviceName_;
    std::wstring scanId_, pin_, confirm_;
    bool pinOffered_ = false;
    bool saved_ = false;
    bool initialised_ = false;
    CNoPasteEdit* scanIdField_ = nullptr;
    QCheckBox* pinBox_ = nullptr;
    QLineEdit* pinField_ = nullptr;
    QLineEdit* confirmField_ = nullptr;
    QLabel* pinLabel_ = nullptr;     // 1113
    QLabel* confirmLabel_ = nullptr; // 1114
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
