// The pane's commands: keys and clicks, Delete, Add, Refresh and the refresh request.
#include "devicelist/CDemoPrinterListView.h"

#include "devicelist/CDiscoverySearchResult.h"
#include "devicelist/DeviceList.h"

#include "PaneGuards.h"

#include "localization/Localize.h"
#include "plat/clock.h"
#include "plat/trace.h"
#include "uimanager/IUIManagerServices.h"

#include <QApplication>
#include <QSignalBlocker>

#include <map>

namespace {

constexpr unsigned kYesNo = 0x4;
constexpr unsigned kIconQuestion = 0x20;
constexpr unsigned kIconInformation = 0x40;
constexpr int kIdYes = 6;

// The translation when there is one shorter than 255 characters, else the text.
std::wstring translate(const std::wstring& text)
{
    std::wstring out;
    if (Localize::Instance()->GetLocalizedString(text, out) && !out.empty() && out.size() < 255)
        return out;
    return text;
}

} // namespace

// A message box of the text translated, or in English when nothing translates it.
int CDemoPrinterListView::showLocalizedBox(const std::wstring& text, unsigned type)
{
    return IUIManagerServices::Instance()->ShowMessageBox(translate(text), type, this);
}

// Tree keys: the arrow's direction for the group skip, and the tree's marks mirrored.
void CDemoPrinterListView::OnKeydown(int key)
{
    if (key == Qt::Key_Down) {
        m_bDownArrowPressed = true;
        m_bUpArrowPressed = false;
    } else if (key == Qt::Key_Up) {
        m_bUpArrowPressed = true;
        m_bDownArrowPressed = false;
    }
    CollectSelectedItems();
    for (int id : m_selectedIds)
        SetMarked(GetLvViewItemHavingUniqueID(id), true);
    update();
}

// Icon-view keys: its marks mirrored into the tree.
void CDemoPrinterListView::OnTvnKeydownPrinterlistLv()
{
    CollectSelectedItemsLv();
    for (int id : m_selectedIds)
        SetMarked(GetTvViewItemHavingUniqueID(id), true);
    update();
}

// A plain click on the tree's caret device: only it stays marked, and it is loaded again.
void CDemoPrinterListView::OnNMClickTreePrinterlist(QTreeWidgetItem* hit, Qt::KeyboardModifiers modifiers)
{
    if (hit == nullptr) {
        plat::trace("\nNot a valid item");
        return;
    }
    const int id = itemId(hit);
    if (modifiers.testFlag(Qt::ControlModifier) || hit != m_treePrinterList->currentItem() || id == 0 ||
        id == -1 || isGroupId(id))
        return;
    unmarkAll();
    SetMarked(hit, true);
    SetMarked(GetLvViewItemHavingUniqueID(id), true);
    m_treePrinterList->setCurrentItem(nullptr);
    m_treePrinterList->setCurrentItem(hit);
}

// The same for the icon view.
void CDemoPrinterListView::OnNMClickPrinterlistLv(QTreeWidgetItem* hit, Qt::KeyboardModifiers modifiers)
{
    if (hit == nullptr) {
        plat::trace("\nNot a valid item");
        return;
    }
    const int id = itemId(hit);
    if (modifiers.testFlag(Qt::ControlModifier) || hit != m_printerListLv->currentItem() || id == 0 ||
        id == -1)
        return;
    unmarkAll();
    SetMarked(hit, true);
    SetMarked(GetTvViewItemHavingUniqueID(id), true);
    m_printerListLv->setCurrentItem(nullptr);
    m_printerListLv->setCurrentItem(hit);
}

// Deletes the marked devices of the shown control.
void CDemoPrinterListView::OnBnClickedButtonDelete()
{
    bool refused = false;
    if (!m_treePrinterList->isHidden())
        DeleteFromTreeView(refused);
    else
        DeleteFromIconView(refused);
}

// Deletes the tree's marked devices.
void CDemoPrinterListView::DeleteFromTreeView(bool& refused)
{
    deleteFrom(true, refused);
}

// Deletes the icon view's marked devices.
void CDemoPrinterListView::DeleteFromIconView(bool& refused)
{
    deleteFrom(false, refused);
}

// Spooler entries stay (the notice once); the others, a USB entry among them, go after the user's
// yes, from both controls, the device list and the saved list, each with its screen-print task.
void CDemoPrinterListView::deleteFrom(bool tree, bool& refused)
{
    if (tree)
        CollectSelectedItems();
    else
        CollectSelectedItemsLv();
    const std::vector<QTreeWidgetItem*> items = tree ? m_selectedTreeItems : m_selectedLvItems;
    for (QTreeWidgetItem* item : items) {
        if (item != nullptr && m_pDeviceList->FindDeviceUsingID(itemId(item)).bisfromspooler != 0) {
            refused = true;
            showLocalizedBox(L"Locally installed Printers cannot be deleted from the device list",
                             kIconInformation);
            break;
        }
    }
    QTreeWidget* shown = tree ? m_treePrinterList : m_printerListLv;
    std::vector<int> deleted;
    std::vector<QTreeWidgetItem*> doomed;
    bool asked = false;
    for (QTreeWidgetItem* item : items) {
        if (item == nullptr || itemId(item) == 0)
            continue;
        const PrinterInfo entry = m_pDeviceList->FindDeviceUsingID(itemId(item));
        if (entry.bisfromspooler != 0) {
            refused = true;
            continue;
        }
        if (items.size() == 1) {
            // The question names the marked device as its item shows it.
            std::wstring name = item->text(0).trimmed().toStdWString();
            const std::wstring question = L"Do you want to delete ^[MODEL_NAME]^ ?";
            std::wstring shownText = L"Do you want to delete " + name + L" ?";
            std::wstring out;
            if (Localize::Instance()->GetLocalizedStringWithTags(question, out,
                                                                 {{L"^[MODEL_NAME]^", name}}) &&
                out.size() < 255)
                shownText = out;
            if (IUIManagerServices::Instance()->ShowMessageBox(shownText + L" ", kYesNo | kIconQuestion,
                                                               this) != kIdYes)
                return;
        } else if (!asked) {
            asked = true;
            if (IUIManagerServices::Instance()->ShowMessageBox(
                    translate(L"Do you want to delete selected printers  ?") + L" ", kYesNo, this) != kIdYes)
                return;
        }
        deleted.push_back(itemId(item));
        doomed.push_back(item);
    }
    {
        FrozenDrawing frozen(this);
        const QSignalBlocker block(shown);
        clearCollected();
        for (QTreeWidgetItem* item : doomed) {
            if (m_hPreselectedItem == item)
                m_hPreselectedItem = nullptr;
            delete item;
        }
    }
    if (!deleted.empty()) {
        if (tree)
            DeleteIconViewPrinters(deleted);
        else
            DeleteTreeViewPrinters(deleted);
        m_pDeviceList->DeletePrintersFromDeviceList(deleted);
        refreshCopies();
        if (m_activeDevices.empty() && m_inactiveDevices.empty()) {
            setSelectedEmpty();
            selectionChanged();
        } else if (tree) {
            QTreeWidgetItem* caret = m_treePrinterList->currentItem();
            if (caret == nullptr || itemId(caret) < 0)
                if (QTreeWidgetItem* lv = m_printerListLv->currentItem())
                    m_treePrinterList->setCurrentItem(GetTvViewItemHavingUniqueID(itemId(lv)));
        }
    }
    ValidateDeleteButton();
    m_pDeviceList->SaveDeviceListToConfig(true);
    update();
}

// Removes the devices' items from the tree.
void CDemoPrinterListView::DeleteTreeViewPrinters(const std::vector<int>& ids)
{
    removeItems(m_treePrinterList, ids);
}

// Removes the devices' items from the icon view.
void CDemoPrinterListView::DeleteIconViewPrinters(const std::vector<int>& ids)
{
    removeItems(m_printerListLv, ids);
}

// Removes the items of the ids (1 and above) from a control, without selection notifications.
void CDemoPrinterListView::removeItems(QTreeWidget* control, const std::vector<int>& ids)
{
    const QSignalBlocker block(control);
    for (int id : ids) {
        QTreeWidgetItem* item = nullptr;
        if (id >= 1)
            item = control == m_treePrinterList ? GetTvViewItemHavingUniqueID(id)
                                                : GetLvViewItemHavingUniqueID(id);
        if (item == nullptr)
            continue;
        if (m_hPreselectedItem == item)
            m_hPreselectedItem = nullptr;
        delete item;
    }
    clearCollected();
}

// Removes every device item of a tree group.
void CDemoPrinterListView::ClearAllItems(QTreeWidgetItem* group)
{
    if (group == nullptr)
        return;
    const QSignalBlocker block(m_treePrinterList);
    for (QTreeWidgetItem* item : group->takeChildren()) {
        if (m_hPreselectedItem == item)
            m_hPreselectedItem = nullptr;
        delete item;
    }
    clearCollected();
}

// Removes every item of the icon view.
void CDemoPrinterListView::ClearAllItemsLv()
{
    const QSignalBlocker block(m_printerListLv);
    if (m_hPreselectedItem != nullptr && m_hPreselectedItem->treeWidget() == m_printerListLv)
        m_hPreselectedItem = nullptr;
    m_printerListLv->clear();
    clearCollected();
}

// Add: the search for at most as many devices as may still be added, then Refresh after the
// devices were taken in. At the limit the search refuses.
void CDemoPrinterListView::OnBnClickedButtonAdd()
{
    const int allowed = kMaxDeviceCount - m_pDeviceList->GetDeviceCount();
    std::vector<PrinterInfo> found;
    if (m_hooks.search) {
        found = m_hooks.search(allowed);
    } else {
        // The search dialog library's dialog; it refuses itself when no more devices may be added.
        CDiscoverySearchResult search;
        CDiscoverySearchResult::SetMainWindow(window());
        search.ShowDeviceSearchDialog(allowed);
        found = search.Results();
    }
    if (found.empty())
        return;
    if (static_cast<int>(found.size()) > allowed)
        found.resize(static_cast<std::size_t>(std::max(0, allowed)));
    m_pDeviceList->AddPrintersfromDiscovery(found);
    // A listed device found at another address moved: its entry went with it, its registrations
    // did not.
    for (const DeviceList::MovedDevice& moved : m_pDeviceList->TakeMovedDevices()) {
        const PrinterInfo& p = moved.entry;
        IUIManagerServices::Instance()->ShowMessageBox(
            translate(L"A listed device answers at another address:") + L" " +
                (p.printername.empty() ? p.modelname : p.printername) +
                (p.serialnumber.empty() ? L"" : L" (" + p.serialnumber + L")") + L", " + moved.from +
                L" -> " + p.ipaddress + L". " +
                translate(
                    L"Scan to PC and fax to PC registrations made for it at the old address stay there: "
                    L"set them again on PC Scan Settings and Fax to PC Settings."),
            kIconInformation, this);
    }
    WaitCursor busy;
    plat::sleepMs(2000);
    OnBnClickedButtonRefresh();
}

// 0x402: a refresh, only on a spooler change with wParam 1, after the user's yes with lParam 1.
std::intptr_t CDemoPrinterListView::OnRefreshDeviceList(std::uintptr_t wParam, std::intptr_t lParam)
{
    if (wParam == 1 && !m_pDeviceList->IsSpoolerListModified(1))
        return 0;
    if (lParam == 1) {
        if (QWidget* main = window()) {
            main->raise();
            main->activateWindow();
        }
        const std::wstring question =
            L"     " + translate(L"Device list in application is going to be modified."
                                 L" You will loose any modification."
                                 L" Do you want to continue ?");
        if (IUIManagerServices::Instance()->ShowMessageBox(question, kYesNo | kIconQuestion, this) !=
            kIdYes) {
            IUIManagerServices::Instance()->ShowMessageBox(
                translate(L"You can click in \"Refresh\" button to update the list") + L" .",
                kIconInformation, this);
            return 0;
        }
    }
    OnBnClickedButtonRefresh();
    return 0;
}

// Refresh: a running status pass stops, the list is refreshed and both controls rebuilt, and the
// selected device is selected again (the first device when it has gone).
void CDemoPrinterListView::OnBnClickedButtonRefresh()
{
    if (!m_bLoaded)
        return;
    FrozenDrawing frozen(this);
    if (m_pDeviceList->GetListViewRefreshFlag())
        m_pDeviceList->ClearListViewRefreshFlag();
    m_bRefreshing = true;
    {
        WaitCursor busy;
        m_pDeviceList->RefreshPrinterList();
        ClearAllItems(m_hActivePrinters);
        ClearAllItems(m_hInactivePrinters);
        ClearAllItemsLv();
        refreshCopies();
        std::vector<PrinterInfo> all = m_activeDevices;
        all.insert(all.end(), m_inactiveDevices.begin(), m_inactiveDevices.end());
        m_pDeviceList->SetUniqueModelNames(all, 0);
        copyIconTable();
        SetAllPrinterImageList();
        fillBoth();
        m_hActivePrinters->setExpanded(true);
        m_hInactivePrinters->setExpanded(true);
        m_pDeviceList->SaveDeviceListToConfig(true);
        m_bRefreshing = false;
    }
    PrinterInfo copy;
    const int valid = selectedWithCurrentHost(copy);
    if (valid != 0) {
        const int id = m_pDeviceList->GetDeviceUniqueId(copy.isusb != 0 ? copy.portname : copy.ipaddress);
        SetMarked(m_hAllPrinters, false);
        if (id == -1) {
            selectFirstInIconView(copy);
        } else {
            copy.uniqueid = id;
            if (QTreeWidgetItem* lv = GetLvViewItemHavingUniqueID(id))
                m_printerListLv->setCurrentItem(lv);
        }
        if (QTreeWidgetItem* tv = GetTvViewItemHavingUniqueID(copy.uniqueid))
            m_treePrinterList->setCurrentItem(tv);
        // The device is asked on the selection worker, as the refresh found it.
        SelectionJob job;
        job.entry = copy;
        job.queryStatus = false;
        job.viewCaps = false;
        job.updateEntry = false;
        job.screens = false;
        startSelectionRead(std::move(job));
        EnableDisableDirectFunctions(copy);
    } else {
        setSelectedEmpty();
        SelectFirstDevice();
    }
    for (QTreeWidgetItem* g : {m_hAllPrinters, m_hActivePrinters, m_hInactivePrinters})
        setPicture(g, 0);
    selectionChanged();
    ValidateDeleteButton();
}
