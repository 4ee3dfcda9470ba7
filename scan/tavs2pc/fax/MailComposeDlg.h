// The compose dialog of the fax-to-PC mail: recipients, subject and text over the attached files.
// Tests answer it through its DialogHook.
#pragma once

#include "controls/DialogHook.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace s2pcfax {

class MailComposeDlg : public QDialog {
public:
    // The dialog with the first recipient (may be empty) and the names of the attached files.
    MailComposeDlg(const std::wstring& to, const std::vector<std::wstring>& attachments, QWidget* parent = nullptr);

    // Shows the dialog: 1 when the user sent, 2 when cancelled.
    int Run();

    // The recipients as typed, split at commas and semicolons, blanks trimmed, empty ones dropped.
    std::vector<std::string> Recipients() const;
    std::string Subject() const;
    std::string Text() const;

    QLineEdit* ToEdit() const { return to_; }
    QLineEdit* SubjectEdit() const { return subject_; }
    QPlainTextEdit* TextEdit() const { return text_; }
    QPushButton* SendButton() const { return send_; }
    QLabel* AttachmentsLabel() const { return attachments_; }

private:
    QLineEdit* to_;
    QLineEdit* subject_;
    QPlainTextEdit* text_;
    QLabel* attachments_;
    QPushButton* send_;
};

} // namespace s2pcfax
