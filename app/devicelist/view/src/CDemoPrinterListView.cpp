#include "devicelist/CDemoPrinterListView.h"

#include "devicelist/DeviceList.h"

#include "UIManager.h"

#include <QFont>
#include <QTreeWidgetItemIterator>

namespace {

// Dialog units of the pane's layout in pixels (8-point dialog font).
QRect du(int x, int y, int w, int h)
{
    return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8);
}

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

QString fromWide(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

// An OEM property's value; empty when it is not set.
std::wstring oemProperty(const wchar_t* key)
{
    std::wstring value;
    UIManager::Instance()->GetOemProperty(key, value);
    return value;
}

} // namespace

// The pane's controls, named by their control ids; the tree view is hidden at start.
CDemoPrinterListView::CDemoPrinterListView(QWidget* parent)
    : QWidget(parent), m_pDeviceList(DeviceList::CreateInstance())
{
    setObjectName(QStringLiteral("CDemoPrinterListView"));
    m_bHuelEnabled = oemProperty(L"oem.properties.huel_enable").find(L"Enable") != std::wstring::npos;
    m_bPyloEnabled = oemProperty(L"oem.properties.pylo_enable").find(L"Enable") != std::wstring::npos;
    m_bAddButtonVisible = oemProperty(L"oem.properties.network_add_button_visisble") != L"No";
    m_bDeleteButtonVisible = oemProperty(L"oem.properties.network_delete_button_visisble") != L"No";
    m_defaultPrinterName = fromWide(oemProperty(L"oem.properties.name")) + QStringLiteral(" Printer");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(245, 245, 245));
    setPalette(p);
    m_header = new QLabel(QStringLiteral("   Printer List"), this);
    m_header->setObjectName(QStringLiteral("1013"));
    m_header->setGeometry(du(0, 0, 180, 22));
    QFont bold = m_header->font();
    bold.setBold(true);
    bold.setPointSize(11);
    m_header->setFont(bold);
    m_header->setStyleSheet(QStringLiteral("color: white; background: rgb(88, 98, 130);"));
    m_btnAdd = button(1017, QStringLiteral("Add"), du(12, 26, 31, 14));
    m_btnDelete = button(1016, QStringLiteral("Delete"), du(53, 26, 30, 14));
    m_btnAdd->setVisible(m_bAddButtonVisible);
    m_btnDelete->setVisible(m_bDeleteButtonVisible);
    m_btnRefresh = button(1015, QString(), du(155, 3, 20, 16));
    m_btnRefresh->setFlat(true);
    m_btnTreeView = button(1072, QString(), du(152, 23, 9, 14));
    m_btnTreeView->setEnabled(false);
    m_btnIconView = button(1073, QString(), du(167, 23, 10, 14));
    m_treePrinterList = new QTreeWidget(this);
    m_treePrinterList->setObjectName(QStringLiteral("1014"));
    m_treePrinterList->setGeometry(du(2, 43, 173, 93));
    m_treePrinterList->setHeaderHidden(true);
    m_treePrinterList->setIconSize(QSize(24, 24));
    m_treePrinterList->hide();
    m_printerListLv = new QTreeWidget(this);
    m_printerListLv->setObjectName(QStringLiteral("1000"));
    m_printerListLv->setGeometry(du(2, 43, 175, 93));
    m_printerListLv->setHeaderHidden(true);
    m_printerListLv->setRootIsDecorated(false);
    m_printerListLv->setIconSize(QSize(60, 54));
    m_quickLinks = new QLabel(QStringLiteral("Quick links"), this);
    m_quickLinks->setObjectName(QStringLiteral("1018"));
    m_quickLinks->setAlignment(Qt::AlignCenter);
    m_quickLinks->setGeometry(du(2, 137, 172, 15));
    m_quickLinks->setFont(bold);
    m_quickLinks->setStyleSheet(QStringLiteral("color: rgb(57, 57, 57); background: rgb(217, 217, 243);"));
    button(1022, QStringLiteral("Scan"), du(11, 151, 35, 24));
    button(1023, QStringLiteral("Fax"), du(55, 151, 35, 24));
    button(1124, QString(), du(99, 150, 35, 24))->hide();
    button(1025, QString(), du(139, 151, 35, 24))->hide();
    resize(du(0, 0, 190, 185).size());
}

// A push button with its control id as object name.
QPushButton* CDemoPrinterListView::button(int id, const QString& text, QRect place)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::number(id));
    b->setGeometry(place);
    return b;
}

// Add keeps its corner at 63 x 21; Delete follows 20 pixels after Add's former right edge.
void CDemoPrinterListView::AdjustLayout()
{
    const int addRight = m_btnAdd->geometry().right() + 1;
    m_btnAdd->resize(63, 21);
    m_btnDelete->setGeometry(addRight + 20, m_btnDelete->y(), 63, 21);
}

// The three group items, expanded and empty, and the buttons' layout.
void CDemoPrinterListView::OnInitialUpdate()
{
    if (m_hAllPrinters == nullptr)
        AdjustLayout();
    m_treePrinterList->clear();
    m_printerListLv->clear();
    m_hAllPrinters = new QTreeWidgetItem(m_treePrinterList, {QStringLiteral("All Printers")});
    m_hAllPrinters->setData(0, kIdRole, kAllPrintersId);
    m_hActivePrinters = new QTreeWidgetItem(m_hAllPrinters, {QStringLiteral("Active Printers")});
    m_hActivePrinters->setData(0, kIdRole, kActivePrintersId);
    m_hInactivePrinters = new QTreeWidgetItem(m_hAllPrinters, {QStringLiteral("Inactive Printers")});
    m_hInactivePrinters->setData(0, kIdRole, kInactivePrintersId);
    m_treePrinterList->expandAll();
}

// Both controls again from fresh copies of the device list.
void CDemoPrinterListView::Reload()
{
    if (m_hAllPrinters == nullptr)
        OnInitialUpdate();
    qDeleteAll(m_hActivePrinters->takeChildren());
    qDeleteAll(m_hInactivePrinters->takeChildren());
    m_printerListLv->clear();
    m_activeDevices.clear();
    m_inactiveDevices.clear();
    m_pDeviceList->GetActiveDeviceList(m_activeDevices);
    m_pDeviceList->GetInactiveDeviceList(m_inactiveDevices);
    AddToDeviceList(m_activeDevices, true);
    AddToDeviceList(m_inactiveDevices, false);
    AddToDeviceListLv(m_activeDevices);
    AddToDeviceListLv(m_inactiveDevices);
    m_treePrinterList->expandAll();
}

// One item per entry under the active or inactive group.
void CDemoPrinterListView::AddToDeviceList(const std::vector<PrinterInfo>& list, bool active)
{
    QTreeWidgetItem* group = active ? m_hActivePrinters : m_hInactivePrinters;
    for (const PrinterInfo& entry : list) {
        auto* item = new QTreeWidgetItem(group, {BuildItemText(entry)});
        item->setData(0, kIdRole, entry.uniqueid);
    }
}

// One root-level item per entry.
void CDemoPrinterListView::AddToDeviceListLv(const std::vector<PrinterInfo>& list)
{
    for (const PrinterInfo& entry : list) {
        auto* item = new QTreeWidgetItem(m_printerListLv, {BuildItemText(entry)});
        item->setData(0, kIdRole, entry.uniqueid);
    }
}

// The full model name (else the default name), then the port, host name or address.
QString CDemoPrinterListView::BuildItemText(const PrinterInfo& entry) const
{
    QString name =
        entry.fullmodelname.empty() ? m_defaultPrinterName.trimmed() : fromWide(entry.fullmodelname);
    QString second;
    if (entry.isusb != 0)
        second = m_portLabel + fromWide(entry.portname);
    else if (entry.displayhostname != 0)
        second = entry.hostname.empty() ? QString() : m_hostNameLabel + fromWide(entry.hostname);
    else
        second = QStringLiteral("IP:") + fromWide(entry.ipaddress);
    return name + QLatin1Char('\n') + second;
}

// The id an item carries; 0 for none.
int CDemoPrinterListView::itemId(const QTreeWidgetItem* item)
{
    return item == nullptr ? 0 : item->data(0, kIdRole).toInt();
}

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
    item->setData(0, kMarkedRole, marked);
    item->setBackground(0, marked ? QBrush(QColor(175, 238, 238)) : QBrush());
}

// True when the item is marked.
bool CDemoPrinterListView::IsMarked(const QTreeWidgetItem* item)
{
    return item->data(0, kMarkedRole).toBool();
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

// Delete is enabled by at least one marked device that is neither from the spooler nor USB.
void CDemoPrinterListView::validateFrom(bool tree)
{
    if (tree)
        CollectSelectedItems();
    else
        CollectSelectedItemsLv();
    int count = 0;
    for (int id : m_selectedIds) {
        PrinterInfo entry = m_pDeviceList->FindDeviceUsingID(id);
        if (entry.uniqueid != 0 && entry.bisfromspooler == 0 && entry.isusb == 0)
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
