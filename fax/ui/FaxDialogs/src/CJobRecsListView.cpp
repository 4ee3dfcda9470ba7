// The journal's list.
#include "CJobRecsListView.h"

#include "JournalText.h"

#include <faxcommon/Localizer.h>
#include <faxcommon/WindowUtil.h>

#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>

#include <algorithm>
#include <unordered_set>

namespace {

constexpr int kIdRole = Qt::UserRole;

struct ColumnSpec {
    unsigned title;
    int width;
};
constexpr ColumnSpec kColumnSpecs[CJobRecsListView::kColumns] = {{552, 100}, {554, 100}, {559, 80}, {555, 100},
                                                                 {556, 80},  {560, 100}, {557, 60}, {558, 100}};

QString Q(const std::wstring& s)
{
    return QString::fromStdWString(s);
}

// Case-insensitive order of two texts.
int CompareText(const std::wstring& a, const std::wstring& b)
{
    return QString::compare(Q(a), Q(b), Qt::CaseInsensitive);
}

template <class T> int Compare(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

CJobRecsListView::CJobRecsListView(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("1042"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { OnColumnClick(column); });
}

void CJobRecsListView::InitColumns()
{
    setColumnCount(kColumns);
    QStringList titles;
    for (const ColumnSpec& c : kColumnSpecs)
        titles << Q(JournalText(c.title));
    setHeaderLabels(titles);
    for (int i = 0; i < kColumns; ++i) {
        int width = kColumnSpecs[i].width;
        faxui::DpiScaleInPlace(width);
        setColumnWidth(i, width);
    }
}

bool CJobRecsListView::PassesFilter(std::uint32_t mask, std::uint32_t status)
{
    if (mask == kAll)
        return true;
    struct Bit {
        std::uint32_t bit;
        std::uint32_t codes[4];
    };
    static constexpr Bit kBits[] = {{0x1, {23}},  {0x2, {24}},  {0x4, {20}},  {0x8, {25, 32, 33, 34}},
                                    {0x10, {28}}, {0x20, {29}}, {0x40, {31}}, {0x80, {27}},
                                    {0x100, {30}}};
    for (const Bit& b : kBits)
        if (mask & b.bit)
            for (std::uint32_t code : b.codes)
                if (code != 0 && status == code)
                    return true;
    return false;
}

std::wstring CJobRecsListView::StatusText(std::uint32_t status)
{
    const std::uint32_t code = status & 0xFF;
    std::wstring text = JournalText(500 + code);
    // Not yet finished: still sending, or marked and not stopped.
    if (code == 23 || ((status & 0x100) && code != 27))
        text += L" *";
    return text;
}

std::uint32_t CJobRecsListView::ItemId(const QTreeWidgetItem* item)
{
    return item->data(0, kIdRole).toUInt();
}

void CJobRecsListView::SetEntryTexts(QTreeWidgetItem* item, const JournalEntry& entry) const
{
    item->setData(0, kIdRole, entry.Id());
    const QDateTime utc = entry.TimeUtc();
    QString date;
    if (utc.isValid()) {
        const QDateTime local = utc.toLocalTime();
        const QLocale locale = QLocale::system();
        date = QStringLiteral("%1 %2").arg(locale.toString(local.date(), QLocale::ShortFormat),
                                           local.time().toString(QStringLiteral("HH:mm")));
    }
    item->setText(0, date);
    item->setText(1, Q(entry.Number()));
    item->setText(2, Q(faxloc::FormatText(JournalText(entry.Usb() ? 225 : 226), entry.Device())));
    item->setText(3, Q(entry.User()));
    item->setText(4, Q(entry.Computer()));
    const std::wstring document = entry.Document();
    item->setText(5, document == std::wstring(1, wchar_t(0xFFFE)) ? QString() : Q(document));
    item->setText(6, QString::number(entry.Pages()));
    item->setText(7, Q(StatusText(entry.State())));
}

const JournalEntry* CJobRecsListView::Stored(std::uint32_t id) const
{
    const auto it = index_.find(id);
    return it == index_.end() ? nullptr : &stored_[it->second];
}

bool CJobRecsListView::FindEntry(std::uint32_t id, JournalEntry& out) const
{
    const JournalEntry* e = Stored(id);
    if (!e)
        return false;
    out = *e;
    return true;
}

void CJobRecsListView::MergeJournalEntries(const std::vector<JournalEntry>& entries)
{
    std::unordered_set<std::uint32_t> fresh;
    for (const JournalEntry& e : entries) {
        fresh.insert(e.Id());
        const auto it = index_.find(e.Id());
        if (it != index_.end()) {
            stored_[it->second] = e;
        } else {
            index_[e.Id()] = stored_.size();
            stored_.push_back(e);
        }
    }
    std::erase_if(stored_, [&](const JournalEntry& e) { return !fresh.count(e.Id()); });
    index_.clear();
    for (std::size_t i = 0; i < stored_.size(); ++i)
        index_[stored_[i].Id()] = i;
}

void CJobRecsListView::UpdateItems()
{
    std::unordered_set<std::uint32_t> refreshed;
    std::vector<QTreeWidgetItem*> gone;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        const JournalEntry* e = Stored(ItemId(item));
        if (e && PassesFilter(filter_, e->State())) {
            SetEntryTexts(item, *e);
            refreshed.insert(e->Id());
        } else {
            gone.push_back(item);
        }
    }
    for (QTreeWidgetItem* item : gone)
        delete item;
    QList<QTreeWidgetItem*> added;
    for (const JournalEntry& e : stored_)
        if (!refreshed.count(e.Id()) && PassesFilter(filter_, e.State())) {
            auto* item = new QTreeWidgetItem;
            SetEntryTexts(item, e);
            added.push_back(item);
        }
    addTopLevelItems(added);
}

void CJobRecsListView::Update(const std::vector<JournalEntry>& entries)
{
    const int h = horizontalScrollBar()->value();
    const int v = verticalScrollBar()->value();
    std::unordered_set<std::uint32_t> selected;
    for (QTreeWidgetItem* item : selectedItems())
        selected.insert(ItemId(item));
    QTreeWidgetItem* current = currentItem();
    const bool hadFocus = current != nullptr;
    const std::uint32_t focused = hadFocus ? ItemId(current) : 0;

    if (&entries != &stored_) {
        MergeJournalEntries(entries);
    } else {
        const std::vector<JournalEntry> same = stored_;
        MergeJournalEntries(same);
    }
    UpdateItems();
    SortItems();

    clearSelection();
    QItemSelectionModel* model = selectionModel();
    QItemSelection selection;
    QModelIndex focus;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        const std::uint32_t id = ItemId(item);
        const QModelIndex index = indexFromItem(item);
        if (selected.count(id))
            selection.select(index, indexFromItem(item, kColumns - 1));
        if (hadFocus && id == focused)
            focus = index;
    }
    model->select(selection, QItemSelectionModel::Select);
    if (focus.isValid())
        model->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
    else
        model->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    verticalScrollBar()->setValue(v);
    horizontalScrollBar()->setValue(h);
}

void CJobRecsListView::SetFilter(std::uint32_t mask)
{
    filter_ = mask;
    Update(stored_);
}

void CJobRecsListView::SetSortColumn(int column, bool ascending)
{
    sort_ = ascending ? column + 1 : -(column + 1);
    // The header always draws the arrow.
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    SortItems();
}

void CJobRecsListView::OnColumnClick(int column)
{
    SetSortColumn(column, sort_ != column + 1);
}

void CJobRecsListView::SortItems()
{
    if (sort_ == 0)
        return;
    const int column = (sort_ > 0 ? sort_ : -sort_) - 1;
    const bool descending = sort_ < 0;
    auto compare = [&](const JournalEntry& a, const JournalEntry& b) {
        switch (column) {
        case 0: {
            const QDateTime ta = a.TimeUtc(), tb = b.TimeUtc();
            return Compare(ta.isValid() ? ta.toMSecsSinceEpoch() : 0, tb.isValid() ? tb.toMSecsSinceEpoch() : 0);
        }
        case 1:
            return CompareText(a.Number(), b.Number());
        case 2:
            return CompareText(a.Device(), b.Device());
        case 3:
            return CompareText(a.User(), b.User());
        case 4:
            return CompareText(a.Computer(), b.Computer());
        case 5:
            return CompareText(a.Document(), b.Document());
        case 6:
            return Compare(a.Pages(), b.Pages());
        default:
            return Compare(a.State(), b.State());
        }
    };
    QList<QTreeWidgetItem*> items;
    while (topLevelItemCount() > 0)
        items.push_back(takeTopLevelItem(topLevelItemCount() - 1));
    std::reverse(items.begin(), items.end());
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* x, QTreeWidgetItem* y) {
        const JournalEntry* a = Stored(ItemId(x));
        const JournalEntry* b = Stored(ItemId(y));
        if (!a || !b)
            return false;
        const int c = compare(*a, *b);
        return descending ? c > 0 : c < 0;
    });
    addTopLevelItems(items);
}
