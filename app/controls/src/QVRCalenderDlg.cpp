#include "controls/QVRCalenderDlg.h"

#include "controls/DialogHook.h"

#include <QCalendarWidget>
#include <QDate>
#include <QDialogButtonBox>
#include <QVBoxLayout>

QVRCalenderDlg::QVRCalenderDlg(QWidget* parent) : QDialog(parent)
{
    calendar_ = new QCalendarWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(calendar_);
    AddOkCancel(*this, layout);
}

// Sets the format of the date texts.
void QVRCalenderDlg::SetFormat(const std::wstring& format)
{
    format_ = QString::fromStdWString(format);
}

// Keeps the initial text and shows its date when it reads.
void QVRCalenderDlg::SetDate(const std::wstring& date)
{
    date_ = date;
    QDate d = QDate::fromString(QString::fromStdWString(date), format_);
    if (d.isValid())
        calendar_->setSelectedDate(d);
}

// Runs the dialog; OK takes the picked date in the format.
int QVRCalenderDlg::DoModal()
{
    int result = DialogHook<QVRCalenderDlg>::Run(*this);
    if (result == 1)
        date_ = calendar_->selectedDate().toString(format_).toStdWString();
    return result;
}
