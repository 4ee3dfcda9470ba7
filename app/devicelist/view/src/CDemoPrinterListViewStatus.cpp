// The pane's reload, its status pass over the inactive devices and the small reactions to the main
// window: device count, pane highlight, focus and the Add and Delete buttons.
#include "devicelist/CDemoPrinterListView.h"

#include "devicelist/DeviceList.h"
#include "devicelist/QVRNetDeviceInfo.h"
#include "devicelist/QVRUsbDeviceInfo.h"

#include "PaneGuards.h"

#include "controls/CQVRImageButton.h"
#include "plat/clock.h"
#include "plat/trace.h"

#include <QApplication>
#include <QFrame>
#include <QSignalBlocker>

#include <memory>

namespace {

// How long the pass waits for a busy selection: steps of 3000 ms, at most 20 of them.
constexpr std::uint64_t kBusyStepMs = 3000;
constexpr int kMaxBusySteps = 20;

} // namespace

// Fills both controls, selects the command line's, the saved or the first device, and starts the
// status pass.
std::intptr_t CDemoPrinterListView::OnReloadDeviceList()
{
    if (m_bLoaded || m_hAllPrinters == nullptr)
        return 0;
    setUpdatesEnabled(false);
    refreshCopies();
    fillBoth();
    m_treePrinterList->expandAll();
    m_printerListLv->update();
    if (!commandLineDevice().empty() && m_hPreselectedItem != nullptr) {
        QTreeWidgetItem* lv = m_hPreselectedItem->treeWidget() == m_printerListLv
                                  ? m_hPreselectedItem
                                  : GetLvViewItemHavingUniqueID(itemId(m_hPreselectedItem));
        m_printerListLv->setCurrentItem(lv);
    } else {
        PrinterInfo copy;
        int valid = 0;
        m_pDeviceList->GetSelectedPrinter(copy, valid);
        int id = 0;
        QTreeWidgetItem* lv = nullptr;
        if (!(copy.ipaddress.empty() && copy.portname.empty() && copy.hostname.empty()) &&
            m_pDeviceList->IsDeviceListed(copy, id, true) && id > 0)
            lv = GetLvViewItemHavingUniqueID(id);
        if (lv != nullptr) {
            // Its status is asked with the selection, off this thread, and its picture follows.
            m_printerListLv->setCurrentItem(lv);
        } else {
            SelectFirstDevice();
        }
    }
    setUpdatesEnabled(true);
    m_bLoaded = true;
    std::vector<PrinterInfo> inactive;
    m_pDeviceList->GetInactiveDeviceList(inactive);
    StopStatusPass();
    m_stopPass = false;
    m_pDeviceList->SetListViewRefreshFlag();
    m_statusPass = std::thread([this, inactive] { statusPass(inactive); });
    return 0;
}

// The worker: asks each inactive device of its copy for its status and hands every answer, and the
// end of the walk, to the GUI thread. It stops when Refresh clears the list's refresh flag or the
// view goes, and waits a bounded time while a selection keeps the list busy.
void CDemoPrinterListView::statusPass(std::vector<PrinterInfo> inactive)
{
    for (PrinterInfo& entry : inactive) {
        if (m_stopPass || !m_pDeviceList->GetListViewRefreshFlag())
            break;
        for (int step = 0; step < kMaxBusySteps && m_pDeviceList->GetBusyFlag() && !m_stopPass; ++step)
            plat::sleepMs(kBusyStepMs);
        if (m_pDeviceList->GetBusyFlag())
            plat::trace(
                "CDemoPrinterListView::StatusPassThread: the list stays busy; asking the device anyway");
        if (m_stopPass)
            break;
        // A USB device is asked once the list's own read of it is over; one another program or
        // user holds is left to that read, which tells when it is free.
        if (entry.isusb != 0 && (!m_pDeviceList->WaitForUsbInfoReads([this] { return m_stopPass.load(); }) ||
                                 m_pDeviceList->IsUsbInUse(entry.uniqueid)))
            continue;
        int status = 5;
        std::unique_ptr<IDeviceInfo> probe;
        if (entry.isusb != 0)
            probe = std::make_unique<QVRUsbDeviceInfo>(&entry);
        else
            probe = std::make_unique<QVRNetDeviceInfo>(&entry);
        probe->RefreshStatus(&status, false);
        entry.status = static_cast<std::uint32_t>(status);
        postToGui([this, entry] { takeStatusAnswer(entry); });
    }
    postToGui([this] { finishStatusPass(); });
}

// One answer of the pass, on the GUI thread: stored in the list and shown in both controls.
void CDemoPrinterListView::takeStatusAnswer(PrinterInfo entry)
{
    PrinterInfo current = m_pDeviceList->FindDeviceUsingID(entry.uniqueid);
    if (current.uniqueid == 0)
        return; // deleted meanwhile
    current.status = entry.status;
    m_pDeviceList->UpdateDevice(current);
    const int status = static_cast<int>(entry.status);
    ChangeItemImageTv(GetTvViewItemHavingUniqueID(entry.uniqueid), status);
    ChangeItemImageLv(GetLvViewItemHavingUniqueID(entry.uniqueid), status);
}

// The end of the pass, on the GUI thread: the tree regrouped and the Tree view switch enabled.
void CDemoPrinterListView::finishStatusPass()
{
    if (m_statusPass.joinable())
        m_statusPass.join();
    m_bStatusPassDone = true;
    RegroupTreeByStatus();
    m_btnTreeView->LoadBitmaps(QStringLiteral(":/BITMAP/420"), QStringLiteral(":/BITMAP/423"),
                               QStringLiteral(":/BITMAP/423"), QStringLiteral(":/BITMAP/423"));
    m_btnTreeView->setEnabled(m_treePrinterList->isHidden());
}

// Asks a running pass to stop at its next device and waits for it.
void CDemoPrinterListView::StopStatusPass()
{
    m_stopPass = true;
    if (m_statusPass.joinable())
        m_statusPass.join();
}

// The tree again from the list: answering devices under "Active Printers", the others under
// "Inactive Printers"; the icon view keeps its order.
void CDemoPrinterListView::RegroupTreeByStatus()
{
    refreshCopies();
    std::vector<PrinterInfo> joined = m_activeDevices;
    joined.insert(joined.end(), m_inactiveDevices.begin(), m_inactiveDevices.end());
    std::vector<PrinterInfo> active, inactive;
    for (const PrinterInfo& e : joined)
        (e.status == 5 ? inactive : active).push_back(e);
    WaitCursor wait;
    const int caretId = itemId(m_treePrinterList->currentItem());
    std::vector<int> marked = GetMultipleSelectionIdsFromTreeView();
    ClearAllItems(m_hActivePrinters);
    ClearAllItems(m_hInactivePrinters);
    {
        const QSignalBlocker t(m_treePrinterList);
        AddToDeviceList(active, true);
        AddToDeviceList(inactive, false);
        m_hActivePrinters->setExpanded(true);
        m_hInactivePrinters->setExpanded(true);
        if (QTreeWidgetItem* caret = GetTvViewItemHavingUniqueID(caretId))
            m_treePrinterList->setCurrentItem(caret);
        SetMultipleSelectionIdsInTreeView(marked);
    }
    for (QTreeWidgetItem* g : {m_hAllPrinters, m_hActivePrinters, m_hInactivePrinters})
        setPicture(g, 0);
    ValidateDeleteButton();
}

// The first device of the icon view, else no device with "All Printers" picked.
void CDemoPrinterListView::SelectFirstDevice()
{
    if (QTreeWidgetItem* first = m_printerListLv->topLevelItem(0)) {
        m_printerListLv->setCurrentItem(first);
        if (m_printerListLv->currentItem() == first && itemId(first) != 0) {
            if (QTreeWidgetItem* tv = GetTvViewItemHavingUniqueID(itemId(first)))
                m_treePrinterList->setCurrentItem(tv);
            selectById(itemId(first));
        }
        return;
    }
    m_treePrinterList->setCurrentItem(m_hAllPrinters);
    setSelectedEmpty();
    m_btnDelete->setEnabled(false);
}

// 0x409: Add only below the device limit.
std::intptr_t CDemoPrinterListView::OnDeviceCountChanged(std::uintptr_t count)
{
    m_btnAdd->setEnabled(count < static_cast<std::uintptr_t>(kMaxDeviceCount));
    return 0;
}

// 0x418: black frames while the pointer is over the pane, grey otherwise; only on a change.
std::intptr_t CDemoPrinterListView::OnSetPaneHighlight(std::uintptr_t on)
{
    if ((on != 0) == m_bPaneHighlight)
        return 0;
    m_bPaneHighlight = on != 0;
    setFrames(m_bPaneHighlight ? QColor(0, 0, 0) : QColor(120, 120, 120));
    QPalette hp = m_header->palette();
    hp.setBrush(QPalette::Window,
                QBrush(QPixmap(QStringLiteral(":/BITMAP/%1").arg(m_bPaneHighlight ? 450 : 357))));
    m_header->setPalette(hp);
    m_btnRefresh->setStyleSheet(m_btnRefresh->styleSheet());
    m_header->update();
    return 0;
}

// The pane highlight while the pointer is over the pane.
void CDemoPrinterListView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    OnSetPaneHighlight(1);
}

// The highlight off when the pointer leaves the pane.
void CDemoPrinterListView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    OnSetPaneHighlight(0);
}

// The keyboard focus to the shown control.
void CDemoPrinterListView::SetFocusToList()
{
    if (!m_printerListLv->isHidden())
        m_printerListLv->setFocus();
    else if (!m_treePrinterList->isHidden())
        m_treePrinterList->setFocus();
}

// Add and Delete by the OEM switches.
void CDemoPrinterListView::ShowAddDeleteButtons()
{
    m_btnAdd->setVisible(m_bAddButtonVisible);
    m_btnDelete->setVisible(m_bDeleteButtonVisible);
}

// Both controls filled from the copies: the active entries, then the inactive ones.
void CDemoPrinterListView::fillBoth()
{
    const QSignalBlocker t(m_treePrinterList);
    const QSignalBlocker l(m_printerListLv);
    AddToDeviceList(m_activeDevices, true);
    AddToDeviceListLv(m_activeDevices, true);
    AddToDeviceList(m_inactiveDevices, false);
    AddToDeviceListLv(m_inactiveDevices, false);
}
