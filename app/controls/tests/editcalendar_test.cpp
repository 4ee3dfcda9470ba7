// The no-paste edit, the coloured edit and the calendar dialog.
#include "TestApp.h"

#include "controls/CNoPasteEdit.h"
#include "controls/CQVREdit.h"
#include "controls/QVRCalenderDlg.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// The application object the widgets need, for one test.
class AppFixture : public ::testing::Test {
private:
    ScopedTestApp app_;
};

// Saves the widget's picture as `name`.png in the screenshot folder.
void Screenshot(QWidget& w, const char* name)
{
    EXPECT_TRUE(SaveScreenshot(w, name)) << name;
}

// Sends a key press with its modifiers.
void Press(QWidget& w, int key, Qt::KeyboardModifiers mods, const QString& text = {})
{
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(&w, &e);
}

// Sends a middle-button click at the widget's centre.
void MiddleClick(QWidget& w)
{
    QPointF at(w.width() / 2.0, w.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::MiddleButton, Qt::MiddleButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::MiddleButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QApplication::sendEvent(&w, &release);
}

// Whether any menu is showing.
bool MenuShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(w) != nullptr && w->isVisible())
            return true;
    return false;
}

// Runs the calendar with a hook that reads its selection and answers Select or closes it.
struct CalendarRun {
    int answer;
    QDate shown;
    QDate min, max;
    QRect frame;
    std::wstring result;
};
CalendarRun RunCalendar(const std::wstring& format, const std::wstring& date, bool pressSelect)
{
    QVRCalenderDlg dlg;
    if (!format.empty())
        dlg.SetFormat(format);
    dlg.SetDate(date);
    CalendarRun run{};
    QVRCalenderDlg::SetTestHook([&](QVRCalenderDlg& d) {
        run.shown = d.Calendar()->selectedDate();
        run.min = d.Calendar()->minimumDate();
        run.max = d.Calendar()->maximumDate();
        run.frame = QRect(d.pos(), d.size());
        if (!pressSelect)
            return 2;
        d.SelectButton()->click();
        return d.result() == QDialog::Accepted ? 1 : 2;
    });
    run.answer = dlg.DoModal();
    QVRCalenderDlg::SetTestHook({});
    run.result = dlg.GetDate();
    return run;
}

using NoPasteEditTest = AppFixture;
using ColouredEditTest = AppFixture;
using CalendarDlgTest = AppFixture;

} // namespace

TEST_F(NoPasteEditTest, DropsEveryPastePath)
{
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    if (QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(QStringLiteral("selected"), QClipboard::Selection);

    // A plain edit does paste: the events below are the real paths.
    QLineEdit plain;
    Press(plain, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(plain.text(), QStringLiteral("pasted"));

    CNoPasteEdit edit;
    edit.setText(QStringLiteral("ab"));
    edit.show();
    Press(edit, Qt::Key_V, Qt::ControlModifier);
    Press(edit, Qt::Key_Insert, Qt::ShiftModifier);
    MiddleClick(edit);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), edit.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&edit, &menu);
    QApplication::processEvents();
    EXPECT_FALSE(MenuShown());
    EXPECT_FALSE(edit.acceptDrops());
    EXPECT_EQ(edit.text(), QStringLiteral("ab"));

    // Typing and the other keys still work.
    Press(edit, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    Press(edit, Qt::Key_Backspace, Qt::NoModifier);
    Press(edit, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
    EXPECT_EQ(edit.text(), QStringLiteral("abd"));
    Screenshot(edit, "CNoPasteEdit");
}

TEST_F(ColouredEditTest, BackgroundColourFromTheFirstSetOn)
{
    CQVREdit edit;
    const QColor normal = edit.palette().color(QPalette::Base);
    EXPECT_FALSE(edit.BackgroundColor());
    const QColor text = edit.palette().color(QPalette::Text);

    edit.SetBackgroundColor(QColor(255, 255, 200));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 255, 200));
    edit.SetBackgroundColor(QColor(214, 227, 235));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(214, 227, 235));
    EXPECT_EQ(edit.BackgroundColor(), QColor(214, 227, 235));
    EXPECT_EQ(edit.palette().color(QPalette::Text), text);
    EXPECT_NE(normal, QColor(214, 227, 235));

    edit.setText(QStringLiteral("coloured"));
    edit.resize(160, 24);
    Screenshot(edit, "CQVREdit");
    QImage picture = edit.grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() - 6, picture.height() / 2), QColor(214, 227, 235));
}

TEST_F(CalendarDlgTest, InitialDatesAndTheResult)
{
    const QDate today = QDateTime::currentDateTimeUtc().date();
    struct Case {
        std::wstring date;
        QDate shown;
        std::wstring result;
    };
    const std::wstring todayText = today.toString(QStringLiteral("yyyy-MM-dd")).toStdWString();
    const Case cases[] = {
        {L"2012-3-7", QDate(2012, 3, 7), L"2012-03-07"},
        {L"2099-12-31", QDate(2099, 12, 31), L"2099-12-31"},
        {L"", today, todayText},
        {L"2012/03/07", today, todayText},
        {L"2012-03", today, todayText},
        {L"0-1-1", today, todayText},
        {L"2012-3-7-1", today, todayText},
        {L"2012-13-40", today, todayText},
        {L"2013-02-30", today, todayText},
        {L"1999-12-31", QDate(2000, 1, 1), L"2000-01-01"}, // held inside the calendar's range
    };
    for (const Case& c : cases) {
        CalendarRun run = RunCalendar(L"", c.date, true);
        EXPECT_EQ(run.answer, 1);
        EXPECT_EQ(run.shown, c.shown) << c.date.size();
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.min, QDate(2000, 1, 1));
        EXPECT_EQ(run.max, QDate(2099, 12, 31));
    }

    // Closed without Select: no result.
    CalendarRun closed = RunCalendar(L"", L"2012-3-7", false);
    EXPECT_EQ(closed.answer, 2);
    EXPECT_EQ(closed.result, L"");

    // Another format: no pre-selection read from the date, and an empty result.
    CalendarRun other = RunCalendar(L"DD-MM-YYYY", L"2012-3-7", true);
    EXPECT_NE(other.shown, QDate(2012, 3, 7));
    EXPECT_EQ(other.answer, 1);
    EXPECT_EQ(other.result, L"");
}

TEST_F(CalendarDlgTest, OpensAtThePointer)
{
    QCursor::setPos(700, 300);
    const QPoint pointer = QCursor::pos();
    CalendarRun ltr = RunCalendar(L"", L"2012-3-7", false);
    EXPECT_EQ(ltr.frame.right() + 1, pointer.x());
    EXPECT_EQ(ltr.frame.top(), pointer.y());

    QApplication::setLayoutDirection(Qt::RightToLeft);
    CalendarRun rtl = RunCalendar(L"", L"2012-3-7", false);
    QApplication::setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(rtl.frame.left(), pointer.x());
    EXPECT_EQ(rtl.frame.top(), pointer.y());
    EXPECT_EQ(rtl.frame.size(), ltr.frame.size());

    QVRCalenderDlg dlg;
    dlg.SetDate(L"2012-3-7");
    QVRCalenderDlg::SetTestHook([](QVRCalenderDlg& d) {
        const QRect button = d.SelectButton()->geometry();
        EXPECT_EQ(button.top(), d.height() - 50);
        EXPECT_EQ(button.left(), (d.width() - button.width()) / 2);
        EXPECT_EQ(d.Calendar()->objectName(), QStringLiteral("548"));
        EXPECT_EQ(d.SelectButton()->objectName(), QStringLiteral("1072"));
        Screenshot(d, "QVRCalenderDlg.select");
        return 2;
    });
    dlg.DoModal();
    QVRCalenderDlg::SetTestHook({});
}
