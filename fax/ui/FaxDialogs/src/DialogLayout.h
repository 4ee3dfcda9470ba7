// Geometry of the fax dialogs laid out in dialog units: a rectangle of units in pixels, the resize
// map that moves and stretches controls with the dialog, and a modal run that hands back the code
// the dialog ended with (a test hook answers in place of the user).
#pragma once

#include "controls/DialogHook.h"

#include <QDialog>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

namespace faxdlg {

// A dialog-unit rectangle in pixels of the dialog font (8 points: 4 units are 6 pixels across,
// 8 units 13 pixels down), scaled to the screen's DPI.
QRect DluRect(int x, int y, int width, int height);
QSize DluSize(int width, int height);

// Controls that follow the dialog's size: each moves or grows by the change of the client size
// since Init.
class CDialogResize {
public:
    enum : unsigned { MoveX = 1, MoveY = 2, SizeX = 4, SizeY = 8 };

    void Add(QWidget* control, unsigned flags);
    // Takes the controls' places and the client size as the layout's start.
    void Init(QSize client);
    // Moves and sizes the controls for the client size.
    void Apply(QSize client) const;

private:
    struct Item {
        QWidget* control;
        unsigned flags;
        QRect start;
    };
    std::vector<Item> items_;
    QSize start_;
};

// Runs the dialog modally, or through its class's test hook: the code it ended with.
template <class Dialog> int RunModal(Dialog& dialog)
{
    auto hook = DialogHook<Dialog>::Get();
    if (hook)
        return hook(dialog);
    return dialog.exec();
}

} // namespace faxdlg
