// The alert e-mail content dialog: title, introduction and closing texts and whether the host
// name, IP address and user name are included; its result text after OK is the content text.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

class CQVREmailAlertContentDlg : public QDialog {
public:
    CQVREmailAlertContentDlg(const std::wstring& contentXml, QWidget* parent);

    // Runs the dialog (or its test hook): 1 on OK, 2 on Cancel.
    int DoModal();
    // The content text: title, introduction, hostname, ipaddr, username, conclusion.
    const std::wstring& GetResultText() const { return result_; }
    // Builds the content text from the fields.
    std::wstring ContentText() const;

    QLineEdit* TitleField() const { return title_; }
    QPlainTextEdit* IntroductionField() const { return introduction_; }
    QPlainTextEdit* ConclusionField() const { return conclusion_; }
    QCheckBox* HostNameBox() const { return hostName_; }

private:
    QLineEdit* title_ = nullptr;
    QPlainTextEdit* introduction_ = nullptr;
    QPlainTextEdit* conclusion_ = nullptr;
    QCheckBox* hostName_ = nullptr;
    QCheckBox* ipAddress_ = nullptr;
    QCheckBox* userName_ = nullptr;
    std::wstring result_;
};
