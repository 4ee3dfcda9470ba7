#include "appbox/AppBoxResources.h"

#include <QString>

// Registers the compiled pictures once; a function outside any namespace, as the resource macro needs.
static void initAppBoxBitmaps()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(appbox_bitmaps);
        return true;
    }();
    (void)done;
}

// Loads the picture by its number.
QPixmap AppBoxBitmap(int id)
{
    initAppBoxBitmaps();
    return QPixmap(QStringLiteral(":/BITMAP/%1").arg(id));
}
