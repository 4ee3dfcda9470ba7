#include "devicelist/PrinterItemDelegate.h"

#include "devicelist/CDemoPrinterListView.h"
#include "devicelist/DeviceList.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>

namespace {

const QColor kSelection(175, 238, 238);
const QColor kText(54, 54, 54);
const QColor kSecondLine(126, 126, 126);
const QColor kInactive(195, 195, 195);

// The items' font: Tahoma at 11 pixels, normal weight.
QFont itemFont()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    f.setWeight(QFont::Normal);
    return f;
}

} // namespace

// Keeps the pane, whose image lists and texts it draws.
PrinterItemDelegate::PrinterItemDelegate(CDemoPrinterListView* view, bool tree)
    : QStyledItemDelegate(view), view_(view), tree_(tree)
{
}

// Background, picture and the one or two text lines of an item.
void PrinterItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    const int id = index.data(CDemoPrinterListView::kIdRole).toInt();
    const bool device = id >= 1;
    const auto* control = qobject_cast<const QAbstractItemView*>(option.widget);
    const bool chosen = index.data(CDemoPrinterListView::kMarkedRole).toBool() ||
                        (control != nullptr && control->currentIndex() == index);
    PrinterInfo entry;
    if (device)
        entry = DeviceList::CreateInstance()->FindDeviceUsingID(id);
    const bool known = device && entry.uniqueid != 0;
    const bool inactive = known && entry.status == 5;

    painter->save();
    painter->setFont(itemFont());
    const QRect r = option.rect;
    const QColor back = device && chosen ? kSelection : QColor(Qt::white);
    painter->fillRect(r, Qt::white);
    painter->fillRect(device && chosen && tree_ ? r.adjusted(0, 2, 0, 0) : r, back);

    const int picture = index.data(CDemoPrinterListView::kImageRole).isValid()
                            ? index.data(CDemoPrinterListView::kImageRole).toInt()
                            : -1;
    const std::vector<QPixmap>& images = tree_ ? view_->TreeImages() : view_->LvImages();
    const QSize size = tree_ ? QSize(24, 24) : QSize(60, 54);
    const QPoint at =
        tree_ ? QPoint(r.left() + 2, r.top() + (device ? 8 : (r.height() - 24) / 2)) : r.topLeft();
    if (picture >= 0 && picture < static_cast<int>(images.size()))
        painter->drawPixmap(QRect(at, size), images[static_cast<std::size_t>(picture)]);

    const QFontMetrics fm(painter->font());
    const int h = fm.height();
    const int left = at.x() + size.width() + 6;
    const QString first = index.data(Qt::DisplayRole).toString();
    if (!device) {
        painter->setPen(kText);
        painter->drawText(QRect(left, r.top(), r.right() - left, r.height()), Qt::AlignVCenter, first);
    } else {
        const QString second = known ? view_->SecondLineText(entry) : QString();
        const int top = tree_ ? r.top() + h / 4 + 2 : r.top() + h / 2;
        painter->setPen(inactive ? kInactive : kText);
        painter->drawText(QPoint(left, top + fm.ascent()), first);
        painter->setPen(inactive ? kInactive : kSecondLine);
        painter->drawText(QPoint(left, top + h + fm.ascent()), second);
    }
    painter->restore();
}

// Two lines and the picture for a device; one line for a group.
QSize PrinterItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    (void)option;
    const QFontMetrics fm(itemFont());
    const int id = index.data(CDemoPrinterListView::kIdRole).toInt();
    const int width = fm.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + (tree_ ? 40 : 72);
    if (tree_)
        return {width, id >= 1 ? std::max(40, 2 * fm.height() + 8) : 24};
    return {width, std::max(58, 2 * fm.height() + 8)};
}
