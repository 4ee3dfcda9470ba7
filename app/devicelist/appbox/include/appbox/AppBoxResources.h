// The application box's numbered bitmaps compiled into its library (":/BITMAP/<id>").
#pragma once

#include <QPixmap>

// The bitmap of the resource id; a null picture for an id that is not there.
QPixmap AppBoxBitmap(int id);
