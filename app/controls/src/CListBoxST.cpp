#include "controls/CListBoxST.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

// No pictures until the caller gives them.
CListBoxST::CListBoxST(QObject* parent) : QAbstractItemDelegate(parent) {}

// The image list is not touched.
CListBoxST::~CListBoxST() = default;

// The style's large icon side.
int CListBoxST::IconSize()
{
    return QApplication::style()->pixelMetric(QStyle::PM_LargeIconSize);
}

// Every cell has the same size.
QSize CListBoxST::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {IconSize() + 12, IconSize() + 4};
}

// Draws the view's item by its row.
void CListBoxST::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    DrawItem(painter, option.rect, index.isValid() ? index.row() : -1,
             (option.state & QStyle::State_Selected) != 0, option.palette);
}

// Fills the cell, centres picture `row` in it and frames a selected cell.
void CListBoxST::DrawItem(QPainter* painter, const QRect& rect, int row, bool selected,
                          const QPalette& palette) const
{
    painter->fillRect(rect, selected ? kSelectedBackground : palette.color(QPalette::Base));
    const int side = IconSize();
    if (row >= 0 && m_imageList != nullptr && row < static_cast<int>(m_imageList->size())) {
        const QRect place((rect.left() + rect.right() + 1 - side) / 2,
                          (rect.top() + rect.bottom() + 1 - side) / 2, side, side);
        (*m_imageList)[static_cast<std::size_t>(row)].paint(painter, place, Qt::AlignCenter, QIcon::Normal);
    }
    if (selected) {
        // A dotted frame just inside the cell.
        painter->save();
        painter->setPen(QPen(palette.color(QPalette::Text), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
}
