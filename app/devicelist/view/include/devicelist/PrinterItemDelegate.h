// Draws the device list pane's items itself: the picture of the item's state, its name and, for a
// device, its address on a second line, greyed for a device that does not answer.
#pragma once

#include <QStyledItemDelegate>

class CDemoPrinterListView;

class PrinterItemDelegate : public QStyledItemDelegate {
public:
    // A delegate for the tree (1014) or the icon view (1000) of the pane.
    PrinterItemDelegate(CDemoPrinterListView* view, bool tree);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CDemoPrinterListView* view_;
    bool tree_;
};
