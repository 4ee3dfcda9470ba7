// The pane's selection: caret changes in either control, the marks kept in step in both, the picked
// device asked for its status and made the selected one, pictures by status and the direct functions.
#include "devicelist/CDemoPrinterListView.h"

#include "devicelist/DeviceList.h"
#include "devicelist/QVRNetDeviceInfo.h"
#include "devicelist/QVRUsbDeviceInfo.h"

#include "PaneGuards.h"

#include "DeviceIO/DeviceFetch.h"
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
    // A read still out is for a pick that is no longer the selection.
    m_selectionTaken = ++m_selectionSerial;
    m_selectionStop = true;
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
    SelectionJob job;
    job.entry = entry;
    startSelectionRead(std::move(job));
    EnableDisableDirectFunctions(entry);
}

// The entry is the selected one at once; its device is asked on the selection worker, started
// with the first pick. A read in flight for an older pick stops.
void CDemoPrinterListView::startSelectionRead(SelectionJob job)
{
    job.serial = ++m_selectionSerial;
    job.previous = static_cast<int>(job.entry.status);
    if (job.assign)
        m_pDeviceList->AssignSelectedPrinter(job.entry);
    job.read = m_pDeviceList->BeginSelection(job.entry, job.read.initial);
    {
        std::lock_guard<std::mutex> l(m_selectionLock);
        if (m_selectionQuit)
            return;
        m_selectionJob = std::move(job);
        m_selectionStop = true;
        if (!m_selectionThread.joinable())
            m_selectionThread = std::thread([this] { selectionWorker(); });
    }
    m_selectionWake.notify_one();
}

// The worker: the latest pick's device read, its answer handed to the GUI thread; an answer a
// newer pick or the end overtook is dropped. Its device exchanges end when the stop flag is set.
void CDemoPrinterListView::selectionWorker()
{
    const QVR::DeviceIO::FetchStop stop(m_selectionStop);
    for (;;) {
        SelectionJob job;
        {
            std::unique_lock<std::mutex> l(m_selectionLock);
            m_selectionWake.wait(l, [this] { return m_selectionQuit || m_selectionJob.has_value(); });
            if (m_selectionQuit)
                return;
            job = std::move(*m_selectionJob);
            m_selectionJob.reset();
            m_selectionStop = false;
        }
        readSelection(job);
        if (m_selectionStop)
            continue;
        postToGui([this, job = std::move(job)] { takeSelection(job); });
    }
}

// On the worker: the status, the capabilities and what selecting reads from the device.
void CDemoPrinterListView::readSelection(SelectionJob& job)
{
    PrinterInfo& e = job.entry;
    if (e.isusb != 0 && !m_pDeviceList->WaitForUsbInfoReads([this] { return m_selectionStop.load(); }))
        return;
    if (job.refreshStatus)
        m_pDeviceList->RefreshDeviceStatus(e);
    else if (job.queryStatus)
        queryStatus(e, true);
    if (job.viewCaps && e.status != 5) {
        e.isqvrsupported = PrinterInfo::isQVRSupportedDev(e.extdevid) ? 1 : 0;
        m_pDeviceList->GetDeviceCaps(e);
    }
    job.read.record = e;
    if (!(job.onlyIfAnswered && e.status == 5))
        m_pDeviceList->ReadSelection(job.read);
}

// On the GUI thread: the answer for the latest pick shown and stored; an older pick's, or one for a
// device deleted meanwhile, is dropped.
void CDemoPrinterListView::takeSelection(SelectionJob job)
{
    if (job.serial != m_selectionSerial)
        return;
    m_selectionTaken = job.serial;
    PrinterInfo entry = job.entry;
    if (m_pDeviceList->FindDeviceUsingID(entry.uniqueid).uniqueid == 0)
        return;
    showStatus(entry, job.previous);
    if (job.viewCaps && entry.status != 5)
        m_pDeviceList->UpdateDeviceInDeviceList(entry);
    if (!(job.onlyIfAnswered && entry.status == 5)) {
        m_pDeviceList->FinishSelection(job.read, entry);
        if (job.updateEntry)
            m_pDeviceList->UpdateDevice(entry);
        if (job.assign)
            m_pDeviceList->AssignSelectedPrinter(entry);
    }
    EnableDisableDirectFunctions(entry);
    if (job.screens)
        selectionChanged();
    if (job.tab) {
        if (m_hooks.selectCurrentTab)
            m_hooks.selectCurrentTab();
        RefreshAllItemImages();
    }
}

// Asks the selection worker to end and joins it; the read in flight stops within about a second.
void CDemoPrinterListView::StopSelectionReads()
{
    {
        std::lock_guard<std::mutex> l(m_selectionLock);
        m_selectionQuit = true;
        m_selectionStop = true;
    }
    m_selectionWake.notify_one();
    if (m_selectionThread.joinable())
        m_selectionThread.join();
}

// After a read: the pictures of the entry's items when its status changed, and their texts.
void CDemoPrinterListView::showStatus(const PrinterInfo& e, int previous)
{
    const int status = static_cast<int>(e.status);
    QTreeWidgetItem* tv = GetTvViewItemHavingUniqueID(e.uniqueid);
    QTreeWidgetItem* lv = GetLvViewItemHavingUniqueID(e.uniqueid);
    if (status != previous) {
        ChangeItemImageTv(tv, status);
        ChangeItemImageLv(lv, status);
    }
    if (QString::fromStdWString(e.fullmodelname).compare(m_defaultPrinterName, Qt::CaseInsensitive) != 0) {
        const QString text = BuildItemText(e);
        for (QTreeWidgetItem* i : {tv, lv})
            if (i != nullptr)
                i->setText(0, text);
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
    SelectionJob job;
    job.entry = entry;
    job.read.initial = flag;
    job.screens = false;
    startSelectionRead(std::move(job));
    return 0;
}

// 0x40C: the selected device (asked again) in both views; the first device when it has gone.
std::intptr_t CDemoPrinterListView::OnSelectDeviceById()
{
    PrinterInfo sel;
    const int valid = selectedWithCurrentHost(sel);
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
    // The device's status is asked on the worker; one that answers becomes the selected one there.
    SelectionJob job;
    job.entry = sel;
    job.viewCaps = false;
    job.onlyIfAnswered = true;
    job.updateEntry = false;
    job.screens = false;
    job.tab = true;
    startSelectionRead(std::move(job));
    EnableDisableDirectFunctions(sel);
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
    selectById(itemId(first));
    int ok = 0;
    m_pDeviceList->GetSelectedPrinter(copy, ok);
}

// The entry with the id made the selected one, its status refreshed and the device asked on the
// selection worker, as the list's selection by id does.
void CDemoPrinterListView::selectById(int id)
{
    const PrinterInfo entry = m_pDeviceList->FindDeviceUsingID(id);
    if (id <= 0 || entry.uniqueid == 0)
        return;
    SelectionJob job;
    job.entry = entry;
    job.queryStatus = false;
    job.refreshStatus = true;
    job.viewCaps = false;
    job.updateEntry = false;
    job.assign = true;
    job.screens = false;
    startSelectionRead(std::move(job));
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
