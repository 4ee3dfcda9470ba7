// The caption that flies between the main dialog and the notification area as the dialog goes to the
// tray or comes back from it.
#pragma once

#include <QRect>

#include "statusmonui/TaskbarScreen.h"

class QVariantAnimation;
class QWidget;

// The notification area's rectangle: `notifyArea` when the tray knows it; else a 20 by 20 square in
// the taskbar's lower right corner; without a taskbar, 40 by 20 at the screen's lower right corner.
QRect GetTrayNotifyRect(const TaskbarScreen& screen, const QRect& notifyArea);
// The same on the current screen.
QRect GetTrayNotifyRect(const QRect& notifyArea = {});
// A caption from the window's rectangle to the notification area; the running animation (it and its
// caption go away when it ends).
QVariantAnimation* AnimateToTray(QWidget* window, const QRect& notifyArea = {});
// A caption from the notification area to the window's normal rectangle.
QVariantAnimation* AnimateFromTray(QWidget* window, const QRect& notifyArea = {});
