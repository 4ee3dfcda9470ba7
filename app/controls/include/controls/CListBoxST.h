// A list that shows one picture per item and no text: item i shows picture i of the caller's
// image list, centred in a cell of the large icon size plus 12 by 4 pixels; the selected item on
// a light blue-grey background with a focus frame.
#pragma once

#include <QAbstractItemDelegate>
#include <QColor>
#include <QIcon>

#include <vector>

class CListBoxST : public QAbstractItemDelegate {
public:
    static constexpr QColor kSelectedBackground{214, 227, 235};

    explicit CListBoxST(QObject* parent = nullptr);
    // The image list stays the caller's.
    ~CListBoxST() override;

    // The pictures to draw; a later call replaces them; null draws backgrounds only.
    void SetImageList(const std::vector<QIcon>* images) { m_imageList = images; }
    // The side of the pictures: the style's large icon size.
    static int IconSize();

    // One cell: the icon size plus 12 wide and plus 4 high.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Background, picture and, when selected, the focus frame; no text.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Draws the item of the row (-1 for none) in the rectangle.
    void DrawItem(QPainter* painter, const QRect& rect, int row, bool selected,
                  const QPalette& palette) const;

private:
    const std::vector<QIcon>* m_imageList = nullptr;
};
