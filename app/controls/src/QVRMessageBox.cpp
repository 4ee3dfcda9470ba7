#include "controls/QVRMessageBox.h"

#include "controls/DialogHook.h"
#include "plat/trace.h"

#include <QAbstractButton>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QShowEvent>

#include <utility>
#include <vector>

namespace {

constexpr int kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6, kIdNo = 7;

// The buttons of each button group of the style word (its low four bits), in order.
std::vector<std::pair<QMessageBox::StandardButton, int>> buttonsOf(unsigned group)
{
    switch (group) {
    case 1:
        return {{QMessageBox::Ok, kIdOk}, {QMessageBox::Cancel, kIdCancel}};
    case 2:
        return {
            {QMessageBox::Abort, kIdAbort}, {QMessageBox::Retry, kIdRetry}, {QMessageBox::Ignore, kIdIgnore}};
    case 3:
        return {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}, {QMessageBox::Cancel, kIdCancel}};
    case 4:
        return {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}};
    case 5:
        return {{QMessageBox::Retry, kIdRetry}, {QMessageBox::Cancel, kIdCancel}};
    default:
        return {{QMessageBox::Ok, kIdOk}};
    }
}

// The icon of the style word's icon bits.
QMessageBox::Icon iconOf(unsigned type)
{
    switch (type & 0xF0) {
    case 0x10:
        return QMessageBox::Critical;
    case 0x20:
        return QMessageBox::Question;
    case 0x30:
        return QMessageBox::Warning;
    case 0x40:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

QVRMessageBox::QVRMessageBox(QWidget* owner, const std::wstring& caption, const std::wstring& text,
                             unsigned type, const std::wstring& styleSheetFile)
    : QMessageBox(owner), m_foreground((type & kSetForeground) != 0)
{
    // No system menu and no close button: the box ends by its buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString::fromStdWString(caption));
    // Texts carry what devices and files name: shown as they stand, never read as markup.
    setTextFormat(Qt::PlainText);
    setText(QString::fromStdWString(text));
    setIcon(iconOf(type));
    setLayoutDirection((type & kRtlReading) != 0 ? Qt::RightToLeft : Qt::LeftToRight);
    addButtons(type);
    QFile sheet(QString::fromStdWString(styleSheetFile));
    if (!styleSheetFile.empty() && sheet.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

// Adds the buttons; the default button is the first, second or third by bits 8 and 9.
void QVRMessageBox::addButtons(unsigned type)
{
    auto buttons = buttonsOf(type & 0x0F);
    for (const auto& [standard, answer] : buttons)
        addButton(standard)->setProperty("answer", answer);
    std::size_t pick = (type >> 8) & 0x3;
    if (pick < buttons.size())
        setDefaultButton(buttons[pick].first);
    // Escape presses Cancel, or the only button of a one-button box.
    if (QAbstractButton* cancel = ButtonFor(kIdCancel))
        setEscapeButton(cancel);
    else if (buttons.size() == 1)
        setEscapeButton(button(buttons.front().first));
}

// The answer stored on the button.
int QVRMessageBox::AnswerOf(QAbstractButton* pressed) const
{
    return pressed != nullptr ? pressed->property("answer").toInt() : 0;
}

// The button that gives the answer.
QAbstractButton* QVRMessageBox::ButtonFor(int answer) const
{
    for (QAbstractButton* b : buttons())
        if (AnswerOf(b) == answer)
            return b;
    return nullptr;
}

// Runs the box; the hook answers with a button number instead of the user.
int QVRMessageBox::DoModal()
{
    if (auto hook = DialogHook<QVRMessageBox>::Get())
        return hook(*this);
    exec();
    return AnswerOf(clickedButton());
}

// The box, or its text in the trace where no display could show it and no hook answers it.
int QVRMessageBox::DoModalOrTrace(const std::wstring& tag)
{
    const QString platform = QGuiApplication::platformName();
    if (!DialogHook<QVRMessageBox>::Get() &&
        (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))) {
        plat::trace(tag + L" no display for the box: " + text().toStdWString());
        return 0;
    }
    return DoModal();
}

// Grows the box by the extra height, keeping its width; the base lays the box out anew at each show.
void QVRMessageBox::showEvent(QShowEvent* event)
{
    QMessageBox::showEvent(event);
    setFixedSize(width(), height() + kExtraHeight);
    if (m_foreground) {
        raise();
        activateWindow();
    }
}
