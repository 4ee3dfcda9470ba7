#include "statusmonui/TrayAnimation.h"

#include <QPropertyAnimation>
#include <QWidget>

namespace {

// How long the caption flies.
constexpr int kFlightMs = 250;

// A bar of its own, never focused nor clicked, flying from `from` to `to`; it goes with the window
// at the latest.
QVariantAnimation* flyCaption(QWidget* window, const QRect& from, const QRect& to)
{
    auto* caption = new QWidget(window, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    caption->setObjectName(QStringLiteral("trayCaption"));
    caption->setAttribute(Qt::WA_ShowWithoutActivating);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    caption->setAttribute(Qt::WA_DeleteOnClose);
    caption->setBackgroundRole(QPalette::Highlight);
    caption->setAutoFillBackground(true);
    caption->setGeometry(from);
    auto* flight = new QPropertyAnimation(caption, "geometry", caption);
    flight->setDuration(kFlightMs);
    flight->setStartValue(from);
    flight->setEndValue(to);
    QObject::connect(flight, &QAbstractAnimation::finished, caption, &QWidget::close);
    caption->show();
    flight->start();
    return flight;
}

// The window's normal rectangle, its frame when it has none yet.
QRect normalRect(const QWidget* window)
{
    const QRect normal = window->normalGeometry();
    return normal.isEmpty() ? window->frameGeometry() : normal;
}

} // namespace

// The tray's own rectangle, else the corner of the taskbar or of the screen.
QRect GetTrayNotifyRect(const TaskbarScreen& screen, const QRect& notifyArea)
{
    if (!notifyArea.isEmpty())
        return notifyArea;
    const QRect taskbar = screen.Taskbar();
    if (!taskbar.isEmpty())
        return QRect(taskbar.right() - 19, taskbar.bottom() - 19, 20, 20);
    return QRect(screen.geometry.right() - 39, screen.geometry.bottom() - 19, 40, 20);
}

// On the current screen.
QRect GetTrayNotifyRect(const QRect& notifyArea)
{
    return GetTrayNotifyRect(TaskbarScreen::Current(), notifyArea);
}

// From the window's current rectangle to the tray.
QVariantAnimation* AnimateToTray(QWidget* window, const QRect& notifyArea)
{
    return flyCaption(window, window->frameGeometry(), GetTrayNotifyRect(notifyArea));
}

// From the tray to the window's normal rectangle.
QVariantAnimation* AnimateFromTray(QWidget* window, const QRect& notifyArea)
{
    return flyCaption(window, GetTrayNotifyRect(notifyArea), normalRect(window));
}
