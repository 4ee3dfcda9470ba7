// The pane's selection: caret changes in either control, the marks kept in step in both, the picked
// device asked for its status and made the selected one, pictures by status and the direct functions.
#include "devicelist/CDemoPrinterListView.h"

#include "devicelist/DeviceList.h"
#include "devicelist/QVRNetDeviceInfo.h"
#include "devicelist/QVRUsbDeviceInfo.h"

#include "PaneGuards.h"

#include "controls/CQVRImageButton.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <QApplication>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace {

// The last item shown when every group is as expanded as it is.
QTreeWidgetItem* lastVisible(QTreeWidget* control)
{
    QTreeWidgetItem* last = nullptr;
    for (QTreeWidgetItem* i = control->topLevelItem(0); i != nullptr; i = control->itemBelow(i))
        last = i;
    return last;
}

} // namespace

// Marks every item of the collected tree and icon-view selection again.
static void remark(const std::vector<QTreeWidgetItem*>& items)
{
    for (QTreeWidgetItem* i : items)
        CDemoPrinterListView::SetMarked(i, true);
}

// The device probe of an entry: USB or network.
static std::unique_ptr<IDeviceInfo> probeFor(PrinterInfo& entry)
{
    if (entry.isusb != 0)
        return std::make_unique<QVRUsbDeviceInfo>(&entry);
    return std::make_unique<QVRNetDeviceInfo>(&entry);
}

// The quick status query, and the full one when the device's information is still missing.
void CDemoPrinterListView::queryStatus(PrinterInfo& entry, bool fullAllowed)
{
    std::unique_ptr<IDeviceInfo> probe = probeFor(entry);
    int s = 13;
    probe->GetDeviceStatus(&s, false);
    if (fullAllowed && entry.isinfoavailable == 0 && s != 5) {
        int full = 13;
        probe->GetDeviceStatus(&full, true);
        if (entry.isusb != 0 && full != 13)
            s = full;
        probe->GetPrinterInfo(&entry);
    }
    entry.status = static_cast<std::uint32_t>(s);
}

// Marks the icon-view twin of a tree item.
void CDemoPrinterListView::MirrorSelectionToLv(QTreeWidgetItem* treeItem)
{
    if (treeItem != nullptr)
        SetMarked(GetLvViewItemHavingUniqueID(itemId(treeItem)), true);
}

// Marks the tree twin of an icon-view item.
void CDemoPrinterListView::MirrorSelectionToTree(QTreeWidgetItem* lvItem)
{
    if (lvItem != nullptr)
        SetMarked(GetTvViewItemHavingUniqueID(itemId(lvItem)), true);
}

// Unmarks every item of both controls and forgets the collected selection.
void CDemoPrinterListView::unmarkAll()
{
    bool off = false;
    ScanTreeItems(SelectItems, nullptr, nullptr, &off);
    ScanLvItems(SelectItems, nullptr, nullptr, &off);
    clearCollected();
}

// Forgets the collected selection.
void CDemoPrinterListView::clearCollected()
{
    m_selectedTreeItems.clear();
    m_selectedLvItems.clear();
    m_selectedIds.clear();
}

// The tree's caret moved: arrow skips over groups, the marks of Ctrl, Shift and plain selections,
// and the picked device loaded.
void CDemoPrinterListView::OnTvnSelchangedTreePrinterlist(QTreeWidgetItem* newItem, QTreeWidgetItem* oldItem,
                                                          int action, Qt::KeyboardModifiers modifiers)
{
    refreshCopies();
    if (m_treePrinterList->isHidden() && !m_bFirstSelection)
        return;
    m_bFirstSelection = false;
    QTreeWidgetItem* caret = m_treePrinterList->currentItem();
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (caret != nullptr) {
        if (isGroupId(itemId(caret)) && oldItem != nullptr && isGroupId(itemId(oldItem))) {
            remark(m_selectedTreeItems);
            return;
        }
        if (newItem != nullptr && isGroupId(itemId(newItem)) &&
            (!m_activeDevices.empty() || !m_inactiveDevices.empty())) {
            QTreeWidgetItem* found = nullptr;
            if (m_bUpArrowPressed || m_bDownArrowPressed) {
                const int start = itemId(newItem);
                QTreeWidgetItem* at = newItem;
                for (int steps = 0; steps < 1000; ++steps) {
                    QTreeWidgetItem* next = m_bDownArrowPressed ? m_treePrinterList->itemBelow(at)
                                                                : m_treePrinterList->itemAbove(at);
                    if (next == nullptr)
                        next = m_bDownArrowPressed ? m_treePrinterList->topLevelItem(0)
                                                   : lastVisible(m_treePrinterList);
                    if (next == nullptr || itemId(next) == start)
                        break;
                    if (!isGroupId(itemId(next))) {
                        found = next;
                        break;
                    }
                    at = next;
                }
            }
            m_bUpArrowPressed = m_bDownArrowPressed = false;
            if (found == nullptr) {
                PrinterInfo selected;
                int valid = 0;
                m_pDeviceList->GetSelectedPrinter(selected, valid);
                if (valid != 0)
                    SetMarked(GetTvViewItemHavingUniqueID(selected.uniqueid), true);
                if (m_selectedTreeItems.size() > 1)
                    remark(m_selectedTreeItems);
                return;
            }
            caret = newItem = found;
        } else {
            m_bUpArrowPressed = m_bDownArrowPressed = false;
        }
        bool on = true;
        if (action == kByMouse && ctrl) {
            if (oldItem != nullptr && m_bOldTreeItemSelected) {
                SetMarked(oldItem, true);
                remark(m_selectedTreeItems);
            }
            MirrorSelectionToLv(newItem);
        } else if (action == kByKeyboard && shift) {
            if (oldItem != nullptr && m_bOldTreeItemSelected) {
                SetMarked(oldItem, true);
                ScanTreeItems(SelectItems, oldItem, newItem, &on);
                MirrorSelectionToLv(newItem);
            }
            remark(m_selectedTreeItems);
        } else if (action == kByMouse && shift && !isGroupId(itemId(caret)) &&
                   !(oldItem != nullptr && isGroupId(itemId(oldItem)))) {
            remark(m_selectedTreeItems);
            if (oldItem != nullptr)
                ScanTreeItems(SelectItems, oldItem, newItem, &on);
            MirrorSelectionToLv(newItem);
        }
        if (!ctrl && !shift && newItem != nullptr) {
            m_bPlainSelection = true;
            unmarkAll();
            m_treePrinterList->setCurrentItem(newItem);
            SetMarked(newItem, true);
            if (QTreeWidgetItem* twin = GetLvViewItemHavingUniqueID(itemId(newItem))) {
                m_printerListLv->setCurrentItem(twin);
                SetMarked(twin, true);
            } else {
                m_printerListLv->setCurrentItem(nullptr);
            }
        }
        if (action == kByProgram && m_bOldTreeItemSelected && oldItem != nullptr) {
            SetMarked(oldItem, true);
            MirrorSelectionToLv(oldItem);
        }
        m_hAllPrinters = m_treePrinterList->topLevelItem(0);
        SetMarked(m_hActivePrinters, false);
        SetMarked(m_hInactivePrinters, false);
        LoadItemFromTree(caret, ctrl, shift);
    }
    update();
    ValidateDeleteButton();
}

// The icon view's caret moved: the marks of Ctrl, Shift and plain selections and the picked device
// loaded, with the device list busy meanwhile.
void CDemoPrinterListView::OnTvnSelchangedPrinterlistLv(QTreeWidgetItem* newItem, QTreeWidgetItem* oldItem,
                                                        int action, Qt::KeyboardModifiers modifiers)
{
    m_pDeviceList->SetBusyFlag();
    if (m_printerListLv->isHidden() && !m_bFirstSelection) {
        m_pDeviceList->ClearBusyFlag();
        return;
    }
    m_bFirstSelection = false;
    QTreeWidgetItem* caret = m_printerListLv->currentItem();
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (caret != nullptr) {
        bool on = true;
        if (action == kByMouse && ctrl) {
            if (oldItem != nullptr && m_bOldLvItemSelected) {
                SetMarked(oldItem, true);
                remark(m_selectedLvItems);
                MirrorSelectionToTree(newItem);
            }
        } else if (action == kByKeyboard && shift) {
            if (oldItem != nullptr && m_bOldLvItemSelected) {
                remark(m_selectedLvItems);
                ScanLvItems(SelectItems, oldItem, newItem, &on);
                MirrorSelectionToTree(newItem);
            }
        } else if (action == kByMouse && shift) {
            remark(m_selectedLvItems);
            if (oldItem != nullptr)
                ScanLvItems(SelectItems, oldItem, newItem, &on);
            MirrorSelectionToTree(newItem);
        }
        if (!ctrl && !shift && newItem != nullptr) {
            m_bPlainSelection = true;
            unmarkAll();
            SetMarked(newItem, true);
            if (QTreeWidgetItem* twin = GetTvViewItemHavingUniqueID(itemId(newItem))) {
                m_treePrinterList->setCurrentItem(twin);
                SetMarked(twin, true);
            }
        }
        if (action == kByProgram && m_bOldLvItemSelected && oldItem != nullptr) {
            SetMarked(oldItem, true);
            MirrorSelectionToTree(oldItem);
        }
        refreshCopies();
        LoadItemFromList(caret, ctrl, shift);
    }
    update();
    ValidateDeleteButton();
    m_pDeviceList->ClearBusyFlag();
}

// Loads the tree's picked device.
void CDemoPrinterListView::LoadItemFromTree(QTreeWidgetItem* item, bool ctrl, bool shift)
{
    loadItem(item, ctrl, shift, true);
}

// Loads the icon view's picked device.
void CDemoPrinterListView::LoadItemFromList(QTreeWidgetItem* item, bool ctrl, bool shift)
{
    loadItem(item, ctrl, shift, false);
}

// No device selected: the empty entry, and the direct functions off.
void CDemoPrinterListView::setSelectedEmpty()
{
    m_pDeviceList->SetSelectedItem(m_emptyPrinter, false);
    EnableDisableDirectFunctions(m_emptyPrinter);
}

// The screens follow the new selection.
void CDemoPrinterListView::selectionChanged()
{
    if (m_hooks.selectionChanged)
        m_hooks.selectionChanged();
}

// Asks the picked device for its status and makes it the selected device; several marked devices,
// a group or an id the list does not know select no device.
void CDemoPrinterListView::loadItem(QTreeWidgetItem* item, bool ctrl, bool shift, bool tree)
{
    if (m_bRefreshing)
        return;
    const int id = itemId(item);
    if (item == nullptr || id == 0 || (isGroupId(id) && !(tree && id == kAllPrintersId)) || ctrl || shift) {
        setSelectedEmpty();
        return;
    }
    WaitCursor wait;
    plat::trace("Unique ID of selected item " + std::to_string(id));
    if (id == kAllPrintersId) {
        if (m_printerListLv->topLevelItem(0) == nullptr) {
            setSelectedEmpty();
            selectionChanged();
            m_pDeviceList->SaveSelectedPrinter(m_emptyPrinter);
        }
        return;
    }
    PrinterInfo entry = m_pDeviceList->FindDeviceUsingID(id);
    if (entry.uniqueid == 0) {
        setSelectedEmpty();
        return;
    }
    const int previous = static_cast<int>(entry.status);
    queryStatus(entry, true);
    afterStatusChange(item, entry, previous);
    m_pDeviceList->SetSelectedItem(entry, false);
    m_pDeviceList->UpdateDevice(entry);
    EnableDisableDirectFunctions(entry);
    selectionChanged();
}

// After a query: pictures of the item and its twin when the status changed, the capabilities of an
// answering device, and the item texts.
void CDemoPrinterListView::afterStatusChange(QTreeWidgetItem* item, PrinterInfo& e, int previous)
{
    const int status = static_cast<int>(e.status);
    const bool inTree = item->treeWidget() == m_treePrinterList;
    QTreeWidgetItem* twin =
        inTree ? GetLvViewItemHavingUniqueID(e.uniqueid) : GetTvViewItemHavingUniqueID(e.uniqueid);
    if (status != previous) {
        if (inTree) {
            ChangeItemImageTv(item, status);
            ChangeItemImageLv(twin, status);
        } else {
            ChangeItemImageLv(item, status);
            ChangeItemImageTv(twin, status);
        }
    }
    if (status != 5) {
        e.isqvrsupported = PrinterInfo::isQVRSupportedDev(e.extdevid) ? 1 : 0;
        m_pDeviceList->GetDeviceCapability(e);
    }
    if (QString::fromStdWString(e.fullmodelname).compare(m_defaultPrinterName, Qt::CaseInsensitive) != 0) {
        const QString text = BuildItemText(e);
        item->setText(0, text);
        if (twin != nullptr)
            twin->setText(0, text);
    }
}

// The tree picture of a status from the item's model set; statuses other than 2 to 5 change nothing.
void CDemoPrinterListView::ChangeItemImageTv(QTreeWidgetItem* item, int status)
{
    if (item == nullptr || status < 2 || status > 5)
        return;
    const PrinterInfo entry = m_pDeviceList->FindDeviceUsingID(itemId(item));
    setPicture(item, pictureFor(entry.modelname, status, true, status != 5));
}

// The icon-view picture of a status from the item's model set.
void CDemoPrinterListView::ChangeItemImageLv(QTreeWidgetItem* item, int status)
{
    if (item == nullptr || status < 2 || status > 5)
        return;
    const PrinterInfo entry = m_pDeviceList->FindDeviceUsingID(itemId(item));
    setPicture(item, pictureFor(entry.modelname, status, false, status != 5));
}

// Every device's pictures by its status again.
void CDemoPrinterListView::RefreshAllItemImages()
{
    refreshCopies();
    for (const std::vector<PrinterInfo>* list : {&m_activeDevices, &m_inactiveDevices})
        for (const PrinterInfo& e : *list) {
            ChangeItemImageTv(GetTvViewItemHavingUniqueID(e.uniqueid), static_cast<int>(e.status));
            ChangeItemImageLv(GetLvViewItemHavingUniqueID(e.uniqueid), static_cast<int>(e.status));
        }
}

// Scan, fax, colour manager and web service by the entry's status and capabilities.
void CDemoPrinterListView::EnableDisableDirectFunctions(const PrinterInfo& entry)
{
    const bool active = entry.status != 5;
    m_btnFax->setEnabled(active && entry.caps.bisrador != 0);
    m_btnScan->setEnabled(active && entry.caps.bisscanner != 0);
    m_btnHuel->setVisible(m_bHuelEnabled);
    m_btnHuel->setEnabled(m_bHuelEnabled && active && entry.caps.bishuel != 0);
    m_btnPylo->setVisible(m_bPyloEnabled);
    m_btnPylo->setEnabled(m_bPyloEnabled && active && entry.caps.bispylo != 0);
    if (active)
        update();
}

// 0x405: "ALL" makes "All Printers" the tree's caret, a port or address that device's item.
std::intptr_t CDemoPrinterListView::OnSelectDevice(const std::wstring& text)
{
    if (plat::toUpper(text) == L"ALL") {
        m_treePrinterList->setCurrentItem(m_hAllPrinters);
        return 0;
    }
    const int id = m_pDeviceList->GetDeviceUniqueId(text);
    if (id > 0)
        if (QTreeWidgetItem* item = GetTvViewItemHavingUniqueID(id))
            m_treePrinterList->setCurrentItem(item);
    return 0;
}

// 0x404: the shown control's picked device asked again; the first one after a plain selection only
// ends that selection.
std::intptr_t CDemoPrinterListView::UpdateSelectedDeviceStatus(bool flag)
{
    QTreeWidgetItem* item = nullptr;
    if (!m_treePrinterList->isHidden())
        item = m_treePrinterList->currentItem();
    else if (!m_printerListLv->isHidden())
        item = m_printerListLv->currentItem();
    if (item == nullptr || itemId(item) < 1)
        return 0;
    PrinterInfo entry = m_pDeviceList->FindDeviceUsingID(itemId(item));
    if (m_bPlainSelection) {
        m_bPlainSelection = false;
        return 0;
    }
    if (entry.uniqueid == 0)
        return 0;
    const int previous = static_cast<int>(entry.status);
    queryStatus(entry, true);
    {
        WaitCursor wait;
        afterStatusChange(item, entry, previous);
    }
    m_pDeviceList->SetSelectedItem(entry, flag);
    m_pDeviceList->UpdateDevice(entry);
    EnableDisableDirectFunctions(entry);
    return 0;
}

// 0x40C: the selected device (asked again) in both views; the first device when it has gone.
std::intptr_t CDemoPrinterListView::OnSelectDeviceById()
{
    PrinterInfo sel;
    const int valid = selectedWithCurrentHost(sel);
    {
        int s = 13;
        probeFor(sel)->GetDeviceStatus(&s, false);
        sel.status = static_cast<std::uint32_t>(s);
    }
    if (valid == 0) {
        RefreshAllItemImages();
        m_pDeviceList->AssignSelectedPrinter(sel);
        return 0;
    }
    const int id = m_pDeviceList->GetDeviceUniqueId(sel.isusb != 0 ? sel.portname : sel.ipaddress);
    if (id == -1) {
        SetMarked(m_hAllPrinters, false);
        selectFirstInIconView(sel);
    } else {
        SetMarked(m_hAllPrinters, false);
        sel.uniqueid = id;
        if (QTreeWidgetItem* lv = GetLvViewItemHavingUniqueID(id)) {
            ChangeItemImageLv(lv, static_cast<int>(sel.status));
            m_printerListLv->setCurrentItem(lv);
        }
    }
    if (QTreeWidgetItem* tv = GetTvViewItemHavingUniqueID(sel.uniqueid)) {
        ChangeItemImageTv(tv, static_cast<int>(sel.status));
        m_treePrinterList->setCurrentItem(tv);
    }
    if (sel.status != 5)
        m_pDeviceList->SetSelectedItem(sel, false);
    EnableDisableDirectFunctions(sel);
    if (m_hooks.selectCurrentTab)
        m_hooks.selectCurrentTab();
    RefreshAllItemImages();
    return 1;
}

// A double click on a group switches its picture between the two group pictures.
void CDemoPrinterListView::OnNMDblclkTreePrinterlist(QTreeWidgetItem* item)
{
    if (item == m_hAllPrinters || item == m_hActivePrinters || item == m_hInactivePrinters)
        setPicture(item, ItemImage(item) != 0 ? 0 : 1);
}

// The icon view's first device as the caret and the selected device, copied into `copy`.
void CDemoPrinterListView::selectFirstInIconView(PrinterInfo& copy)
{
    QTreeWidgetItem* first = m_printerListLv->topLevelItem(0);
    if (first == nullptr)
        return;
    m_printerListLv->setCurrentItem(first);
    if (m_printerListLv->currentItem() != first)
        return;
    int status = 0;
    bool changed = false;
    m_pDeviceList->SelectDeviceById(itemId(first), status, changed);
    int ok = 0;
    m_pDeviceList->GetSelectedPrinter(copy, ok);
}

// A copy of the selected device with the host name of its current entry; its validity flag.
int CDemoPrinterListView::selectedWithCurrentHost(PrinterInfo& copy)
{
    int valid = 0;
    m_pDeviceList->GetSelectedPrinter(copy, valid);
    const PrinterInfo current = m_pDeviceList->FindDeviceUsingID(copy.uniqueid);
    if (current.uniqueid != 0) {
        copy.displayhostname = current.displayhostname;
        copy.hostname = current.hostname;
    }
    return valid;
}
