// The authentication dialog: asks for the ID and password (or a four-character PIN) of one
// credential kind and hands them back as a tag text; when "Save Credentials" is ticked, or always
// for the PIN kinds, it also passes that text to the logic class of the kind (the event "set").
#pragma once

#include "controls/CQVREdit.h"

#include <QDialog>

#include <functional>
#include <map>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

class CQVRAuthenticateDlg : public QDialog {
public:
    static constexpr int IDD = 356;
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 272;
    static constexpr int kFieldChars = 29;
    static constexpr int kPinChars = 4;

    // Passes the tag text to the control id's logic class; without one the page event "set" goes
    // through the dialog host.
    using Store = std::function<void(const std::wstring& controlId, const std::wstring& text)>;

    explicit CQVRAuthenticateDlg(const std::wstring& authType, QWidget* parent = nullptr, Store store = {});
    ~CQVRAuthenticateDlg() override;

    // What a kind asks and where its credential goes.
    struct Kind {
        std::wstring caption;
        bool saveOffered = false;
        bool alwaysSave = false;
        bool pinRules = false;
        std::wstring controlId; // empty: never handed on
    };
    // The kind of an authtype, compared without regard to case.
    static Kind KindOf(const std::wstring& authType);
    // The control id that a credential of the type is stored under ("set" only when KindOf hands it on).
    static std::wstring ControlIdOf(const std::wstring& authType);

    // Runs the dialog (or its test hook): 1 on OK, 2 on Cancel.
    int DoModal();
    // The tag text with `userid` and `password` after OK; empty after Cancel.
    const std::wstring& GetResultText() const { return result_; }

    // The controls, by their ids 1039, 1040, 1035 and the buttons 1 and 2.
    CQVREdit* UserField() const { return user_; }
    CQVREdit* PasswordField() const { return password_; }
    QCheckBox* SaveBox() const { return save_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    // The rectangle of each control id in client pixels.
    static const std::map<int, QRect>& Layout();

    // Takes the fields as OK does: false, with the reason shown, when they are refused.
    bool TakeFields();

protected:
    // OK ends the dialog only with acceptable fields.
    void accept() override;

private:
    // Skin, texts, fixed layout and fonts.
    void InitDialog();

    Kind kind_;
    Store store_;
    CQVREdit* user_ = nullptr;
    CQVREdit* password_ = nullptr;
    QCheckBox* save_ = nullptr;
    QLabel* userLabel_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::wstring result_;
};
