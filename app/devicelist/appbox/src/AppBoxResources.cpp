#include "appbox/AppBoxResources.h"

#include <QIcon>
#include <QPushButton>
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

// One icon of the three states; the button takes the picture's size.
void SetButtonBitmaps(QPushButton* button, int normal, int active, int disabled)
{
    QIcon icon;
    icon.addPixmap(AppBoxBitmap(normal), QIcon::Normal);
    icon.addPixmap(AppBoxBitmap(active), QIcon::Active);
    icon.addPixmap(AppBoxBitmap(disabled), QIcon::Disabled);
    button->setIcon(icon);
    const QSize side = AppBoxBitmap(normal).size();
    button->setIconSize(side);
    button->setFlat(true);
    button->resize(side);
}
