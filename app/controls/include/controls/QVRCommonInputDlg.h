// The one- or two-field input dialog, opened with its dialog data; its result text after OK is
// "<result><value1>..</value1>[<value2>..</value2>]</result>".
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

class QVRCommonInputDlg : public QDialog {
public:
    QVRCommonInputDlg(const std::wstring& dialogData, QWidget* parent);
    ~QVRCommonInputDlg() override;

    // Runs the dialog (or its test hook): 1 on OK, 2 on Cancel.
    int DoModal();
    // The result text; empty until OK.
    const std::wstring& GetResultText() const { return result_; }
    QLineEdit* Field1() const { return field1_; }
    // The second field; null in one-field mode.
    QLineEdit* Field2() const { return field2_; }
    // Takes the fields as OK does: false when the first field is empty.
    bool TakeFields();

protected:
    // OK ends the dialog only with a first field.
    void accept() override;

private:
    QLineEdit* field1_ = nullptr;
    QLineEdit* field2_ = nullptr;
    std::wstring result_;
};
