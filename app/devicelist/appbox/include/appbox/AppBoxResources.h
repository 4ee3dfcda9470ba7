// The application box's numbered bitmaps compiled into its library (":/BITMAP/<id>").
#pragma once

#include <QPixmap>

class QPushButton;

// The bitmap of the resource id; a null picture for an id that is not there.
QPixmap AppBoxBitmap(int id);
// Makes the button a flat picture button of three bitmaps (normal, pressed or hot, disabled),
// sized to its picture.
void SetButtonBitmaps(QPushButton* button, int normal, int active, int disabled);
