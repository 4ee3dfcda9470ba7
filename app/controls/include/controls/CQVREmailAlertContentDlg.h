// The alert e-mail content dialog: subject, introduction and closing message, and which sender
// details go into the mail; its result text after OK is the content text, and Preview shows it
// through the alert settings' preview screen.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CQVREmailAlertContentDlg : public QDialog {
public:
    static constexpr int IDD = 482;
    static constexpr int kTitleLimit = 200;
    static constexpr int kMessageLimit = 2000;

    CQVREmailAlertContentDlg(const std::wstring& contentXml, QWidget* parent);

    // Runs the dialog (or its test hook): 1 on OK, 2 on Cancel.
    int DoModal();
    // The content text after OK; empty until then.
    const std::wstring& GetResultText() const { return result_; }
    // The content text of the fields: title, introduction, hostname, ipaddr, username, conclusion,
    // line breaks as CR LF, values escaped.
    std::wstring ContentText() const;
    // Hands the content to the alert settings and shows their preview.
    void Preview();

    QLineEdit* TitleField() const { return title_; }
    QPlainTextEdit* IntroductionField() const { return introduction_; }
    QPlainTextEdit* ConclusionField() const { return conclusion_; }
    QCheckBox* HostNameBox() const { return hostName_; }
    QCheckBox* IpAddressBox() const { return ipAddress_; }
    QCheckBox* UserNameBox() const { return userName_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* PreviewButton() const { return preview_; }

private:
    // Keeps typing within the limit; a longer text given by the caller stays as it is.
    void Limit(QPlainTextEdit* edit, QString& before);

    QLineEdit* title_ = nullptr;             // 1137
    QPlainTextEdit* introduction_ = nullptr; // 1040
    QPlainTextEdit* conclusion_ = nullptr;   // 1138
    QCheckBox* hostName_ = nullptr;          // 1035
    QCheckBox* ipAddress_ = nullptr;         // 1130
    QCheckBox* userName_ = nullptr;          // 1131
    QPushButton* ok_ = nullptr;
    QPushButton* preview_ = nullptr; // 1072
    QString title0_, introduction0_, conclusion0_;
    std::wstring result_;
};
