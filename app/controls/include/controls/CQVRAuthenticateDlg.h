// The authentication dialog: asks for the user id and password of an authentication type and
// hands them back as a tag text; with "Save Credentials" on it also passes that text to the
// logic class of its type.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

class CQVRAuthenticateDlg : public QDialog {
public:
    // Passes the tag text to the control id's logic class (the page event "set").
    using Store = std::function<void(const std::wstring& controlId, const std::wstring& text)>;

    CQVRAuthenticateDlg(const std::wstring& authType, QWidget* parent, Store store);
    ~CQVRAuthenticateDlg() override;

    // The control id that stores credentials of the type.
    static std::wstring ControlIdOf(const std::wstring& authType);

    // Runs the dialog (or its test hook): 1 on OK, 2 on Cancel.
    int DoModal();
    // The tag text with `userid` and `password` after OK; empty after Cancel.
    const std::wstring& GetResultText() const { return result_; }

    QLineEdit* UserField() const { return user_; }
    QLineEdit* PasswordField() const { return password_; }
    QCheckBox* SaveBox() const { return save_; }
    // Takes the fields as OK does: false, with the reason shown, when they are refused.
    bool TakeFields();

protected:
    // OK ends the dialog only with acceptable fields.
    void accept() override;

private:
    std::wstring authType_;
    Store store_;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* save_ = nullptr;
    QLabel* error_ = nullptr;
    std::wstring result_;
};
