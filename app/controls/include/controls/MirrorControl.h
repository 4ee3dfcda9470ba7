// Right-to-left layouts: a control moved horizontally to its mirrored place in its dialog.
#pragma once

#include <QRect>

class QWidget;

// The control's rectangle mirrored within the dialog's window rectangle (both in screen
// coordinates): its distance from the right edge becomes its distance from the left edge; width,
// height and vertical position are kept.
QRect MirrorControl(const QRect& dialogWindow, const QRect& control);
// Moves the dialog's control to its mirrored place; a missing control is left alone.
void MirrorControl(QWidget* dialog, QWidget* control);
