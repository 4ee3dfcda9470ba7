#include "appbox/FixedLayout.h"

#include <QWidget>

// Mirrors the left edge within the dialog's width for right-to-left layouts.
void PlaceControl(QWidget& dialog, QWidget* control, const ControlPlace& place)
{
    if (control == nullptr)
        return;
    const int left =
        dialog.layoutDirection() == Qt::RightToLeft ? dialog.width() - place.left - place.width : place.left;
    control->setGeometry(left, place.top, place.width, place.height);
}

// The size first, so mirrored places use it.
void ApplyFixedLayout(QWidget& dialog, QSize size, const std::map<std::string, ControlPlace>& layout)
{
    dialog.setFixedSize(size);
    for (const auto& [name, place] : layout)
        PlaceControl(dialog,
                     dialog.findChild<QWidget*>(QString::fromStdString(name), Qt::FindDirectChildrenOnly),
                     place);
}
