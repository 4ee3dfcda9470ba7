// The device list.
#include "CDevicesListView.h"

#include "AddressText.h"
#include "DevFinderText.h"

#include <faxcommon/Localizer.h>
#include <faxcommon/WindowUtil.h>

#include <plat/text.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListWidget>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int kPositionRole = Qt::UserRole;
constexpr int kModelRole = Qt::UserRole + 1;
constexpr int kLocationRole = Qt::UserRole + 2;
constexpr int kTextLines = 3;

} // namespace

// An entry ordered by the view's sort state, or by its text while unsorted.
class CDevicesListView::Item : public QListWidgetItem {
public:
    Item(const CDevicesListView& view, const QString& text) : QListWidgetItem(text), view_(view) {}
    bool operator<(const QListWidgetItem& other) const override
    {
        const int state = view_.SortState();
        if (state == 0)
            return QString::compare(text(), other.text(), Qt::CaseInsensitive) < 0;
        const int column = state > 0 ? state - 1 : ~state;
        return view_.CompareEntries(data(kPositionRole).toInt(), other.data(kPositionRole).toInt(), column) < 0;
    }

private:
    const CDevicesListView& view_;
};

// A tile: the icon at the left, the address, then the model name and the location beside it.
class CDevicesListView::TileDelegate : public QStyledItemDelegate {
public:
    TileDelegate(int width, int iconSize, QObject* parent)
        : QStyledItemDelegate(parent), width_(width), iconSize_(iconSize)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const int lines = option.fontMetrics.lineSpacing() * kTextLines;
        return {width_ + 12, std::max(iconSize_, lines) + 8};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        o.text.clear();
        o.icon = QIcon();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        const QRect r = option.rect.adjusted(4, 4, -4, -4);
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        if (!icon.isNull())
            icon.paint(painter, QRect(r.topLeft(), QSize(iconSize_, iconSize_)));
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        const int line = option.fontMetrics.lineSpacing();
        QRect text(r.left() + iconSize_ + 6, r.top(), r.width() - iconSize_ - 6, line);
        painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
        painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
        for (int role : {kModelRole, kLocationRole}) {
            text.translate(0, line);
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                              option.fontMetrics.elidedText(index.data(role).toString(), Qt::ElideRight,
                                                            text.width()));
        }
    }

private:
    int width_;
    int iconSize_;
};

CDevicesListView::CDevicesListView(const std::vector<DeviceEntry>& store, QWidget* parent)
    : QWidget(parent), store_(store), header_(new QHeaderView(Qt::Horizontal, this)),
      columns_(new QStandardItemModel(0, 3, this)), list_(new QListWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(list_);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setObjectName(QStringLiteral("1003.list"));
    header_->setObjectName(QStringLiteral("1003.header"));
}

void CDevicesListView::Setup()
{
    // The headers in the user's language.
    static const int ids[3] = {kIdsIPAddress, kIdsLocation, kIdsDescription};
    for (int c = 0; c < 3; ++c) {
        faxloc::CLocalizedString text;
        text.Load(ids[c]);
        columns_->setHorizontalHeaderItem(c, new QStandardItem(QString::fromStdWString(text.Text())));
    }
    header_->setModel(columns_);
    header_->setSectionsClickable(true);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->resizeSection(0, 200);
    header_->resizeSection(1, 100);
    header_->setStretchLastSection(true);
    header_->setFixedHeight(header_->fontMetrics().height() + faxui::DpiScaleY(10));
    connect(header_, &QHeaderView::sectionClicked, this, [this](int column) { OnColumnClick(column); });

    const int iconSize = faxui::DpiScaleX(48);
    faxIcon_ = devfinder::DeviceListIcon();
    if (faxIcon_.isNull())
        faxIcon_ = style()->standardIcon(QStyle::SP_DriveNetIcon);
    const QFontMetrics metrics(QApplication::font());
    tileWidth_ = metrics.horizontalAdvance(QStringLiteral("FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF%99")) + iconSize;
    list_->setViewMode(QListView::ListMode);
    list_->setFlow(QListView::LeftToRight);
    list_->setWrapping(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setUniformItemSizes(true);
    list_->setIconSize(QSize(iconSize, iconSize));
    list_->setItemDelegate(new TileDelegate(tileWidth_, iconSize, list_));
}

int CDevicesListView::AddDevice(const DeviceEntry& record, int position)
{
    QListWidgetItem* item = nullptr;
    for (int i = 0; i < list_->count() && !item; ++i)
        if (list_->item(i)->data(kPositionRole).toInt() == position)
            item = list_->item(i);
    if (!item) {
        item = new Item(*this, QString::fromStdWString(record.address));
        item->setData(kPositionRole, position);
        if (!faxIcon_.isNull())
            item->setIcon(faxIcon_);
        list_->addItem(item);
    }
    item->setText(QString::fromStdWString(record.address));
    item->setData(kModelRole, QString::fromStdWString(plat::fromCodePage(record.model)).left(259));
    item->setData(kLocationRole, QString::fromStdWString(record.location));
    list_->sortItems(Qt::AscendingOrder);
    if (QListWidgetItem* selected = list_->currentItem(); selected && selected->isSelected())
        list_->scrollToItem(selected);
    return list_->row(item);
}

void CDevicesListView::Clear()
{
    list_->clear();
}

int CDevicesListView::SelectedPosition() const
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : selected.front()->data(kPositionRole).toInt();
}

void CDevicesListView::Select(int index)
{
    list_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

int CDevicesListView::Count() const
{
    return list_->count();
}

int CDevicesListView::PositionAt(int index) const
{
    return list_->item(index)->data(kPositionRole).toInt();
}

QStringList CDevicesListView::TextsAt(int index) const
{
    const QListWidgetItem* item = list_->item(index);
    return {item->text(), item->data(kModelRole).toString(), item->data(kLocationRole).toString()};
}

void CDevicesListView::SetSortColumn(int column, bool ascending)
{
    sort_ = ascending ? column + 1 : ~column;
    header_->setSortIndicatorShown(true);
    header_->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CDevicesListView::SortItems()
{
    if (sort_ != 0)
        list_->sortItems(Qt::AscendingOrder);
}

void CDevicesListView::OnColumnClick(int column)
{
    SetSortColumn(column, sort_ != column + 1);
    SortItems();
}

int CDevicesListView::CompareEntries(int first, int second, int column) const
{
    const auto valid = [this](int p) { return p >= 0 && static_cast<std::size_t>(p) < store_.size(); };
    if (!valid(first) || !valid(second))
        return 0;
    const DeviceEntry& a = store_[first];
    const DeviceEntry& b = store_[second];
    const int d = sort_ < 0 ? -1 : 1;
    int r = 0;
    switch (column) {
    case 2:
        r = QString::compare(QString::fromStdWString(plat::fromCodePage(a.model)),
                             QString::fromStdWString(plat::fromCodePage(b.model)), Qt::CaseInsensitive);
        break;
    case 1:
        r = QString::compare(QString::fromStdWString(a.location), QString::fromStdWString(b.location),
                             Qt::CaseInsensitive);
        break;
    case 0:
        r = CompareAddresses(a.address, b.address);
        break;
    default:
        break;
    }
    return r * d;
}
