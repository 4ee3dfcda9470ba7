// Item look-ups by unique id, the marked selection and the range walk of both controls.
#include "devicelist/CDemoPrinterListView.h"

#include "devicelist/DeviceList.h"

#include <QTreeWidgetItemIterator>

namespace {

// True when a comes before b in the control's display order (as if all groups were expanded).
bool isAbove(QTreeWidget* control, QTreeWidgetItem* a, QTreeWidgetItem* b)
{
    for (QTreeWidgetItemIterator it(control); *it != nullptr; ++it) {
        if (*it == a)
            return true;
        if (*it == b)
            return false;
    }
    return false;
}

// The item after this one among its siblings; null at the end.
QTreeWidgetItem* nextSibling(QTreeWidgetItem* item)
{
    QTreeWidgetItem* parent = item->parent();
    QTreeWidget* control = item->treeWidget();
    const int at = parent != nullptr ? parent->indexOfChild(item) : control->indexOfTopLevelItem(item);
    const int count = parent != nullptr ? parent->childCount() : control->topLevelItemCount();
    if (at + 1 >= count)
        return nullptr;
    return parent != nullptr ? parent->child(at + 1) : control->topLevelItem(at + 1);
}

} // namespace

// The children of "Active Printers", then of "Inactive Printers".
QTreeWidgetItem* CDemoPrinterListView::GetTvViewItemHavingUniqueID(int id) const
{
    for (QTreeWidgetItem* group : {m_hActivePrinters, m_hInactivePrinters}) {
        if (group == nullptr)
            continue;
        for (int i = 0; i < group->childCount(); ++i)
            if (itemId(group->child(i)) == id)
                return group->child(i);
    }
    return nullptr;
}

// The root-level items of the icon view.
QTreeWidgetItem* CDemoPrinterListView::GetLvViewItemHavingUniqueID(int id) const
{
    for (int i = 0; i < m_printerListLv->topLevelItemCount(); ++i)
        if (itemId(m_printerListLv->topLevelItem(i)) == id)
            return m_printerListLv->topLevelItem(i);
    return nullptr;
}

// Marks an item.
void CDemoPrinterListView::SetMarked(QTreeWidgetItem* item, bool marked)
{
    if (item != nullptr && IsMarked(item) != marked)
        item->setData(0, kMarkedRole, marked);
}

// True when the item is marked.
bool CDemoPrinterListView::IsMarked(const QTreeWidgetItem* item)
{
    return item != nullptr && item->data(0, kMarkedRole).toBool();
}

// The item's picture index; -1 when it has none.
int CDemoPrinterListView::ItemImage(const QTreeWidgetItem* item)
{
    const QVariant v = item == nullptr ? QVariant() : item->data(0, kImageRole);
    return v.isValid() ? v.toInt() : -1;
}

// The range walk's callback: the flag marks or unmarks.
void CDemoPrinterListView::SelectItems(const ScanRecord& record)
{
    SetMarked(record.item, *record.range);
}

// The tree's walk; without a first item from its root.
void CDemoPrinterListView::ScanTreeItems(const ScanCallback& callback, QTreeWidgetItem* first,
                                         QTreeWidgetItem* last, bool* range)
{
    ScanItems(callback, first != nullptr ? first : m_treePrinterList->topLevelItem(0), last, range);
}

// The icon view's walk; without a first item from its first item.
void CDemoPrinterListView::ScanLvItems(const ScanCallback& callback, QTreeWidgetItem* first,
                                       QTreeWidgetItem* last, bool* range)
{
    ScanItemsLv(callback, first != nullptr ? first : m_printerListLv->topLevelItem(0), last, range);
}

// The first marked leaf in visible order; items under a collapsed group are not visited.
QTreeWidgetItem* CDemoPrinterListView::GetFirstSelectedItem() const
{
    for (QTreeWidgetItem* item = m_treePrinterList->topLevelItem(0); item != nullptr;
         item = m_treePrinterList->itemBelow(item))
        if (IsMarked(item) && item->childCount() == 0)
            return item;
    return nullptr;
}

// The next marked item in visible order.
QTreeWidgetItem* CDemoPrinterListView::GetNextSelectedItem(QTreeWidgetItem* item) const
{
    if (item == nullptr)
        return nullptr;
    for (item = m_treePrinterList->itemBelow(item); item != nullptr;
         item = m_treePrinterList->itemBelow(item))
        if (IsMarked(item))
            return item;
    return nullptr;
}

// The first marked item of the icon view.
QTreeWidgetItem* CDemoPrinterListView::GetFirstSelectedItemLv() const
{
    QTreeWidgetItem* first = m_printerListLv->topLevelItem(0);
    return first != nullptr && IsMarked(first) ? first : GetNextSelectedItemLv(first);
}

// The next marked item of the icon view.
QTreeWidgetItem* CDemoPrinterListView::GetNextSelectedItemLv(QTreeWidgetItem* item) const
{
    if (item == nullptr)
        return nullptr;
    for (item = m_printerListLv->itemBelow(item); item != nullptr; item = m_printerListLv->itemBelow(item))
        if (IsMarked(item))
            return item;
    return nullptr;
}

// The tree's marked devices, with their icon-view items (null when missing) and ids.
void CDemoPrinterListView::CollectSelectedItems()
{
    m_selectedTreeItems.clear();
    m_selectedLvItems.clear();
    m_selectedIds.clear();
    for (QTreeWidgetItem* item = GetFirstSelectedItem(); item != nullptr; item = GetNextSelectedItem(item)) {
        const int id = itemId(item);
        if (id == kAllPrintersId || id == kActivePrintersId || id == kInactivePrintersId)
            continue;
        m_selectedTreeItems.push_back(item);
        m_selectedIds.push_back(id);
        m_selectedLvItems.push_back(GetLvViewItemHavingUniqueID(id));
    }
}

// The icon view's marked devices, with their tree items and ids.
void CDemoPrinterListView::CollectSelectedItemsLv()
{
    m_selectedTreeItems.clear();
    m_selectedLvItems.clear();
    m_selectedIds.clear();
    for (QTreeWidgetItem* item = GetFirstSelectedItemLv(); item != nullptr;
         item = GetNextSelectedItemLv(item)) {
        const int id = itemId(item);
        if (id == 0 || id == -1)
            continue;
        m_selectedLvItems.push_back(item);
        m_selectedIds.push_back(id);
        m_selectedTreeItems.push_back(GetTvViewItemHavingUniqueID(id));
    }
}

// Validates from whichever control is shown.
void CDemoPrinterListView::ValidateDeleteButton()
{
    validateFrom(!m_treePrinterList->isHidden());
}

// Delete is enabled by at least one marked device that is not from the spooler (a USB entry may go).
void CDemoPrinterListView::validateFrom(bool tree)
{
    if (tree)
        CollectSelectedItems();
    else
        CollectSelectedItemsLv();
    int count = 0;
    for (int id : m_selectedIds) {
        PrinterInfo entry = m_pDeviceList->FindDeviceUsingID(id);
        if (entry.uniqueid != 0 && entry.bisfromspooler == 0)
            ++count;
    }
    m_btnDelete->setEnabled(count >= 1);
}

// The tree's walk: the first item's run down to the last, and the last one's group up to it.
void CDemoPrinterListView::ScanItems(const ScanCallback& callback, QTreeWidgetItem* first,
                                     QTreeWidgetItem* last, bool* range)
{
    if (first == nullptr)
        return;
    if (*range && last != nullptr && isAbove(m_treePrinterList, last, first))
        std::swap(first, last);
    const bool sameParent = last != nullptr && first->parent() == last->parent();
    if (scanSiblings(callback, first, last, range, sameParent))
        return;
    if (!sameParent && *range && last != nullptr)
        scanBackFrom(callback, last, range);
}

// Calls the callback for the item, its following siblings and their children; true when the walk
// reached the last item and ends.
bool CDemoPrinterListView::scanSiblings(const ScanCallback& callback, QTreeWidgetItem* item,
                                        QTreeWidgetItem* last, bool* range, bool sameParent)
{
    for (; item != nullptr; item = nextSibling(item)) {
        callback({item->treeWidget(), item, parentWidget(), range});
        if (item == last) {
            if (sameParent)
                return true;
            if (*range)
                scanBackFrom(callback, last, range);
        }
        if (item->childCount() > 0 && scanSiblings(callback, item->child(0), last, range, sameParent))
            return true;
    }
    return false;
}

// The last item and its previous siblings up to the first child of its group.
void CDemoPrinterListView::scanBackFrom(const ScanCallback& callback, QTreeWidgetItem* last, bool* range)
{
    QTreeWidgetItem* parent = last->parent();
    QTreeWidget* control = last->treeWidget();
    for (int i = parent != nullptr ? parent->indexOfChild(last) : control->indexOfTopLevelItem(last); i >= 0;
         --i)
        callback({control, parent != nullptr ? parent->child(i) : control->topLevelItem(i), parentWidget(),
                  range});
}

// The icon view's walk: from the first item along its siblings to the last.
void CDemoPrinterListView::ScanItemsLv(const ScanCallback& callback, QTreeWidgetItem* first,
                                       QTreeWidgetItem* last, bool* range)
{
    if (first == nullptr)
        return;
    if (*range && last != nullptr && isAbove(m_printerListLv, last, first))
        std::swap(first, last);
    for (QTreeWidgetItem* item = first; item != nullptr; item = nextSibling(item)) {
        callback({m_printerListLv, item, parentWidget(), range});
        if (item == last)
            return;
    }
}
