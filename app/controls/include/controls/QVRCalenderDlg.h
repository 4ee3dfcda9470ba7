// The calendar dialog: the caller sets a date format and an initial date text, runs it and reads
// the date text back.
#pragma once

#include <QDialog>

#include <string>

class QCalendarWidget;

class QVRCalenderDlg : public QDialog {
public:
    explicit QVRCalenderDlg(QWidget* parent = nullptr);

    // The format of the date text (Qt date format, "MM/dd/yyyy" by default).
    void SetFormat(const std::wstring& format);
    // The initial date text, read in the format; an unreadable text keeps today.
    void SetDate(const std::wstring& date);
    // The date text: the initial one, or the date picked on OK.
    const std::wstring& GetDate() const { return date_; }
    QCalendarWidget* Calendar() const { return calendar_; }

    // Runs the dialog (or its test hook): 1 on OK, 2 on Cancel.
    int DoModal();

private:
    QCalendarWidget* calendar_ = nullptr;
    QString format_ = QStringLiteral("MM/dd/yyyy");
    std::wstring date_;
};
