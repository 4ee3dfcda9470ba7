// The dialogs' white: CPaintBkgnd fills a dialog with its colour behind the controls, CCtrlColor
// gives its labels that colour behind transparent text.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPalette>
#include <QWidget>

template <class T, QRgb Color> class CPaintBkgnd {
protected:
    // The dialog's whole area in the colour.
    void PaintBackground(QPainter& painter)
    {
        painter.fillRect(static_cast<T&>(*this).rect(), QColor(Color));
    }
};

template <class T, QRgb Color> class CCtrlColor {
protected:
    // The colour behind the dialog and its labels.
    void ApplyControlColors()
    {
        T& dialog = static_cast<T&>(*this);
        QPalette palette = dialog.palette();
        palette.setColor(QPalette::Window, QColor(Color));
        dialog.setPalette(palette);
    }
};
