// The one- or two-field input dialog, opened with its dialog data. The first field holds at most
// a budget of UTF-8 bytes, as the device stores it, and is checked as the user types; after OK the
// result text is "<result><value1>..</value1>[<value2>..</value2>]</result>", values escaped.
#pragma once

#include <QDialog>

#include <string>

class CNoPasteEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class QVRCommonInputDlg : public QDialog {
public:
    static constexpr int IDD = 377;
    // The most characters read from a field.
    static constexpr int kReadChars = 98;
    // The most characters kept of an accepted text.
    static constexpr int kKeptChars = 30;

    QVRCommonInputDlg(const std::wstring& dialogData, QWidget* parent);
    ~QVRCommonInputDlg() override;

    // Runs the dialog (or its test hook): 1 on OK, 2 on Cancel.
    int DoModal();
    // The result text; empty until OK.
    const std::wstring& GetResultText() const { return result_; }
    QLineEdit* Field1() const;
    // The second field; hidden in one-field mode.
    QLineEdit* Field2() const { return field2_; }
    QPushButton* OkButton() const { return ok_; }
    QLabel* Label1() const { return label1_; }
    QLabel* Label2() const { return label2_; }
    // The character limit last derived from the byte budget; 0 before the first change.
    int CharacterLimit() const { return limit_; }
    int ByteBudget() const { return budget1_; }
    // OK: checks the first field and takes the fields; false, with the reason shown, when refused.
    bool TakeFields();

protected:
    // OK ends the dialog only with acceptable fields.
    void accept() override;
    // Key presses in the first field turn OK on (Backspace excepted) and tell when it is full.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The first field changed: language test, OK, character limit and byte budget.
    void OnChange(const QString& text);
    // The over-length warning with the character limit.
    void WarnTooLong();
    // Empties the first field after a refused name.
    void Refuse(const wchar_t* message);

    bool twoFields_ = false;
    bool profileName_ = false;
    std::wstring value1_;
    bool languageAccepted_ = true;
    int limit_ = 0;
    int budget1_ = 99;
    // The last text of the first field that kept within the budget (its first 30 characters).
    QString lastAccepted_;
    CNoPasteEdit* field1_ = nullptr; // 1061
    QLineEdit* field2_ = nullptr;    // 1040
    QLabel* label1_ = nullptr;       // 1062
    QLabel* label2_ = nullptr;       // 1063
    QPushButton* ok_ = nullptr;
    std::wstring result_;
};
