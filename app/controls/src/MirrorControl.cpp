#include "controls/MirrorControl.h"

#include <QWidget>

// New left = dialog left + (dialog right - control right), right edges exclusive.
QRect MirrorControl(const QRect& dialogWindow, const QRect& control)
{
    const int dialogRight = dialogWindow.x() + dialogWindow.width();
    const int controlRight = control.x() + control.width();
    return QRect(dialogWindow.x() + (dialogRight - controlRight), control.y(), control.width(),
                 control.height());
}

// Mirrors in screen coordinates, then moves the control in its parent's coordinates.
void MirrorControl(QWidget* dialog, QWidget* control)
{
    if (dialog == nullptr || control == nullptr || control->parentWidget() == nullptr)
        return;
    const QRect window = dialog->frameGeometry();
    const QPoint origin = dialog->isWindow() ? window.topLeft() : dialog->mapToGlobal(QPoint(0, 0));
    const QRect dialogScreen(origin, window.size());
    const QRect controlScreen(control->mapToGlobal(QPoint(0, 0)), control->size());
    const QRect mirrored = MirrorControl(dialogScreen, controlScreen);
    control->move(control->parentWidget()->mapFromGlobal(mirrored.topLeft()));
    control->update();
}
