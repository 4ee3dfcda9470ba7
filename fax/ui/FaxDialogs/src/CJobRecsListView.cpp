// The journal's list.
#include "CJobRecsListView.h"

#include "JournalText.h"

#include <faxcommon/JobStatus.h>
#include <faxcommon/Localizer.h>
#include <faxcommon/WindowUtil.h>

#include <QHeaderView>
#include <QLocale>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QTimeZone>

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

// The date column's text: the locale's short date and its time without seconds.
QString DateText(const QLocale& locale, const QDateTime& local)
{
    return QStringLiteral("%1 %2").arg(locale.toString(local.date(), QLocale::ShortFormat),
                                       locale.toString(local.time(), QLocale::ShortFormat));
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
    // The row the view shows as current is the one the commands act on: with nothing selected, the
    // current row is selected with it.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (!updating_ && current && selectedItems().isEmpty())
            current->setSelected(true);
    });
}

void CJobRecsListView::focusInEvent(QFocusEvent* event)
{
    QTreeWidget::focusInEvent(event);
    if (QTreeWidgetItem* current = currentItem(); current && selectedItems().isEmpty())
        current->setSelected(true);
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
        // The date in this view's font is not cut: a wide one (two-digit day, month and hour) fits.
        if (i == 0) {
            const QString widest = DateText(QLocale::system(), QDateTime(QDate(2000, 12, 28), QTime(22, 58)));
            width = std::max(width,
                             fontMetrics().horizontalAdvance(widest) +
                                 4 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8);
        }
        setColumnWidth(i, width);
    }
}

bool CJobRecsListView::PassesFilter(std::uint32_t mask, std::uint32_t status)
{
    if (mask == kAll)
        return true;
    struct Bit {
        std::uint32_t bit;
        std::uint32_t codes[6];
    };
    // A fax held for its user (5) waits as one being sent does; a device that is blocked (35) or
    // refused the number (39) failed the fax.
    static constexpr Bit kBits[] = {
        {0x1, {23, 5}}, {0x2, {24}},  {0x4, {20}},  {0x8, {25, 32, 33, 34, 35, 39}},
        {0x10, {28}},   {0x20, {29}}, {0x40, {31}}, {0x80, {27}},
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
    if (faxutil::ClassifyJobStatus(status) != 1)
        text += L" *";
    return text;
}

std::uint32_t CJobRecsListView::ItemId(const QTreeWidgetItem* item)
{
    return item->data(0, kIdRole).toUInt();
}

void CJobRecsListView::SetEntryTexts(QTreeWidgetItem* item, const JournalEntry& entry) const
{
    if (ItemId(item) != entry.Id() || item->data(0, kIdRole).isNull())
        item->setData(0, kIdRole, entry.Id());
    const QDateTime utc = entry.TimeUtc();
    QString date;
    if (utc.isValid()) {
        date = DateText(texts_.locale, utc.toTimeZone(texts_.zone));
    }
    const std::wstring document = entry.Document();
    const std::uint32_t status = entry.State();
    auto statusText = texts_.status.find(status);
    if (statusText == texts_.status.end())
        statusText = texts_.status.emplace(status, Q(StatusText(status))).first;
    const QString columns[kColumns] = {
        date,
        Q(entry.Number()),
        Q(faxloc::FormatText(entry.Usb() ? texts_.usbFormat : texts_.plainFormat, entry.Device())),
        Q(entry.User()),
        Q(entry.Computer()),
        document == std::wstring(1, wchar_t(0xFFFE)) ? QString() : Q(document),
        QString::number(entry.Pages()),
        statusText->second};
    for (int c = 0; c < kColumns; ++c)
        if (item->text(c) != columns[c])
            item->setText(c, columns[c]);
}

void CJobRecsListView::PrepareTexts() const
{
    texts_.locale = QLocale::system();
    texts_.zone = QTimeZone::systemTimeZone();
    texts_.usbFormat = JournalText(225);
    texts_.plainFormat = JournalText(226);
    texts_.status.clear();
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
    PrepareTexts();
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
    const QScopedValueRollback<bool> updating(updating_, true);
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
    // Sorting moves the items: their selection and the current one stay with them.
    const QScopedValueRollback<bool> updating(updating_, true);
    const QList<QTreeWidgetItem*> selected = selectedItems();
    QTreeWidgetItem* current = currentItem();
    // Each item's key once: a number for the date, pages and status, else the text folded.
    struct Keyed {
        long long number;
        QString text;
        QTreeWidgetItem* item;
        bool found;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<std::size_t>(topLevelItemCount()));
    const QList<QTreeWidgetItem*> taken = invisibleRootItem()->takeChildren();
    for (QTreeWidgetItem* item : taken) {
        const JournalEntry* e = Stored(ItemId(item));
        Keyed k{0, {}, item, e != nullptr};
        if (e) {
            switch (column) {
            case 0: {
                const QDateTime t = e->TimeUtc();
                k.number = t.isValid() ? t.toMSecsSinceEpoch() : 0;
                break;
            }
            case 1: k.text = Q(e->Number()).toCaseFolded(); break;
            case 2: k.text = Q(e->Device()).toCaseFolded(); break;
            case 3: k.text = Q(e->User()).toCaseFolded(); break;
            case 4: k.text = Q(e->Computer()).toCaseFolded(); break;
            case 5: k.text = Q(e->Document()).toCaseFolded(); break;
            case 6: k.number = e->Pages(); break;
            default: k.number = e->State(); break;
            }
        }
        keyed.push_back(std::move(k));
    }
    const bool byText = column >= 1 && column <= 5;
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (!a.found || !b.found)
            return false;
        const int c = byText ? a.text.compare(b.text) : (a.number < b.number ? -1 : (b.number < a.number ? 1 : 0));
        return descending ? c > 0 : c < 0;
    });
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(keyed.size()));
    for (const Keyed& k : keyed)
        items.push_back(k.item);
    addTopLevelItems(items);
    if (current)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
}
