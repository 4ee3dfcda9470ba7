// The calendar dialog: a month calendar opened at the pointer that answers the chosen day as
// "YYYY-MM-DD". The caller may set the format and the initial date before DoModal and reads the
// result afterwards.
#pragma once

#include "controls/DialogHook.h"

#include <QDate>
#include <QDialog>

#include <string>

class QCalendarWidget;
class QPushButton;

class QVRCalenderDlg : public QDialog {
public:
    using TestHook = DialogHook<QVRCalenderDlg>::Hook;

    explicit QVRCalenderDlg(QWidget* parent = nullptr);

    // The format of the result; "YYYY-MM-DD", the only one served, by default.
    void SetFormat(const std::wstring& format);
    // The initial date, "year-month-day" in decimal; anything else keeps today (UTC).
    void SetDate(const std::wstring& date);
    // The chosen day, empty until Select is pressed (and always with another format).
    const std::wstring& GetDate() const { return result_; }
    QCalendarWidget* Calendar() const { return calendar_; }
    QPushButton* SelectButton() const { return select_; }

    // Places the dialog at the pointer, selects the initial date and runs the dialog (or its test
    // hook): 1 on Select, 2 when closed otherwise.
    int DoModal();
    // Installs the hook that answers in place of the user; an empty function removes it.
    static void SetTestHook(TestHook hook);

    // The day an initial date text names, or today (UTC) when it names none.
    static QDate InitialDate(const std::wstring& date);

private:
    // Sizes and places the window and its button, selects the initial date and sets the range.
    void initialise();
    // Takes the selection as the result and ends the dialog.
    void select();

    std::wstring format_ = L"YYYY-MM-DD";
    std::wstring date_;
    std::wstring result_;
    QCalendarWidget* calendar_ = nullptr;
    QPushButton* select_ = nullptr;
};
