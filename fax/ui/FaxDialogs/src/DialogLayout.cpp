// Dialog units and the resize map.
#include "DialogLayout.h"

#include <faxcommon/WindowUtil.h>

namespace faxdlg {

QRect DluRect(int x, int y, int width, int height)
{
    return {faxui::DpiScaleX(x * 6 / 4), faxui::DpiScaleY(y * 13 / 8), faxui::DpiScaleX(width * 6 / 4),
            faxui::DpiScaleY(height * 13 / 8)};
}

QSize DluSize(int width, int height)
{
    return DluRect(0, 0, width, height).size();
}

void CDialogResize::Add(QWidget* control, unsigned flags)
{
    items_.push_back({control, flags, control->geometry()});
}

void CDialogResize::Init(QSize client)
{
    start_ = client;
    for (Item& item : items_)
        item.start = item.control->geometry();
}

void CDialogResize::Apply(QSize client) const
{
    const int dx = client.width() - start_.width();
    const int dy = client.height() - start_.height();
    for (const Item& item : items_) {
        QRect r = item.start;
        if (item.flags & MoveX)
            r.translate(dx, 0);
        if (item.flags & MoveY)
            r.translate(0, dy);
        if (item.flags & SizeX)
            r.setWidth(r.width() + dx);
        if (item.flags & SizeY)
            r.setHeight(r.height() + dy);
        item.control->setGeometry(r);
    }
}

} // namespace faxdlg
