#include "controls/QVRCalenderDlg.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCursor>
#include <QDateTime>
#include <QPushButton>

#include <cwchar>
#include <vector>

namespace {

constexpr wchar_t kDayFormat[] = L"YYYY-MM-DD";

// The leading decimal number of a text as the platform's _wtoi reads it (0 when none).
long LeadingNumber(const std::wstring& text)
{
    return std::wcstol(text.c_str(), nullptr, 10);
}

} // namespace

// A tool window without caption text: the calendar (548) and the Select button (1072).
QVRCalenderDlg::QVRCalenderDlg(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setWindowTitle(QString());
    calendar_ = new QCalendarWidget(this);
    calendar_->setObjectName(QStringLiteral("548"));
    select_ = new QPushButton(QStringLiteral("OK"), this);
    select_->setObjectName(QStringLiteral("1072"));
    select_->setDefault(true);
    connect(select_, &QPushButton::clicked, this, [this] { select(); });
}

// Sets the format of the result.
void QVRCalenderDlg::SetFormat(const std::wstring& format)
{
    format_ = format;
}

// Keeps the initial date text.
void QVRCalenderDlg::SetDate(const std::wstring& date)
{
    date_ = date;
}

// Installs the calendar's test hook.
void QVRCalenderDlg::SetTestHook(TestHook hook)
{
    DialogHook<QVRCalenderDlg>::Set(std::move(hook));
}

// Three parts split at "-", each a number of at least 1, naming a real day; else today in UTC.
QDate QVRCalenderDlg::InitialDate(const std::wstring& date)
{
    const QDate today = QDateTime::currentDateTimeUtc().date();
    std::vector<long> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t dash = date.find(L'-', start);
        parts.push_back(LeadingNumber(date.substr(start, dash - start)));
        if (dash == std::wstring::npos)
            break;
        start = dash + 1;
    }
    if (parts.size() != 3 || parts[0] < 1 || parts[1] < 1 || parts[2] < 1 || parts[0] > 9999 ||
        parts[1] > 12 || parts[2] > 31)
        return today;
    QDate d(static_cast<int>(parts[0]), static_cast<int>(parts[1]), static_cast<int>(parts[2]));
    return d.isValid() ? d : today; // a day that does not exist (2012-13-40, 2013-02-30) keeps today
}

// Places the window at the pointer: its right edge there, or its left edge in right-to-left.
void QVRCalenderDlg::initialise()
{
    const bool rtl = QApplication::isRightToLeft();
    setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    const QSize min = calendar_->minimumSizeHint();
    const int w = min.width();
    const int h = min.height() + 60;
    calendar_->setGeometry(0, 0, w, min.height());
    const QSize button = select_->sizeHint();
    select_->setGeometry((w - button.width()) / 2, h - 50, button.width(), button.height());
    setFixedSize(w, h);
    const QPoint pointer = QCursor::pos();
    move(rtl ? pointer.x() : pointer.x() - w, pointer.y());

    if (format_ == kDayFormat)
        calendar_->setSelectedDate(InitialDate(date_));
    calendar_->setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
}

// The selection as "YYYY-MM-DD" when that is the format, then the dialog ends accepted.
void QVRCalenderDlg::select()
{
    if (format_ == kDayFormat)
        result_ = calendar_->selectedDate().toString(QStringLiteral("yyyy-MM-dd")).toStdWString();
    accept();
}

// Prepares the dialog and runs it; the hook may press Select itself.
int QVRCalenderDlg::DoModal()
{
    result_.clear();
    initialise();
    return DialogHook<QVRCalenderDlg>::Run(*this);
}
