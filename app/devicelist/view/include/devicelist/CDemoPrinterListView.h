// The pane of the main window that lists the known devices: a grouped tree (1014, hidden at start)
// and a flat icon view (1000), the Add/Delete/Refresh buttons and the quick links row.
#pragma once

#include "devicelist/DeviceList.h"
#include "devicelist/PrinterInfo.h"

#include "plat/qtcallqueue.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CQVRImageButton;
class QFrame;

class CDemoPrinterListView : public QWidget {
public:
    static constexpr int kAllPrintersId = -5;
    static constexpr int kActivePrintersId = -3;
    static constexpr int kInactivePrintersId = -4;
    static constexpr int kIdRole = Qt::UserRole;         // the entry's unique id (or a group id)
    static constexpr int kMarkedRole = Qt::UserRole + 1; // the view's own multiple-selection mark
    static constexpr int kImageRole = Qt::UserRole + 2;  // index of the item's picture; -1 none
    static constexpr int kMaxDeviceCount = 20;

    // The window messages the main window passes on, with their numbers.
    enum Message : unsigned {
        kRefreshDeviceList = 0x402,
        kUpdateSelectedStatus = 0x404,
        kSelectDevice = 0x405,
        kDeviceCountChanged = 0x409,
        kSelectDeviceById = 0x40C,
        kNoOperation = 0x415,
        kSetPaneHighlight = 0x418,
        kReloadDeviceList = 0x419,
    };

    // How a caret change came about.
    enum Action { kByProgram = 0, kByMouse = 1, kByKeyboard = 2 };

    // What the pane calls outside the device list; each may be empty. Without a launch hook the
    // direct-function buttons call the device list's launches.
    struct Hooks {
        std::function<void()> launchScan, launchFax, launchPylo, launchHuel;
        // The device search: at most `allowed` found devices.
        std::function<std::vector<PrinterInfo>(int allowed)> search;
        // The screens follow the newly selected device.
        std::function<void()> selectionChanged;
        // Whether the screen may be left for another device (asked over its unsaved edits).
        std::function<bool()> leaveScreen;
        // The header re-selects its current tab.
        std::function<void()> selectCurrentTab;
        // The device address the program's command line named; empty when none.
        std::function<std::wstring()> commandLineDevice;
    };

    explicit CDemoPrinterListView(QWidget* parent = nullptr);
    ~CDemoPrinterListView() override;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // Handles one of the messages above; its answer.
    std::intptr_t OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    // Labels, tips, skins, buttons, image lists and the groups; posts the reload.
    void OnInitialUpdate();
    // Sizes the Add and Delete buttons.
    void AdjustLayout();
    // Mirrors the pane for a right-to-left language.
    void MirrorForRtl();
    // The tips of the quick links, Refresh and the switches; false when they cannot be made.
    bool CreateQuickLaunchTips();
    void AddQuickLaunchTip(const std::wstring& text, int id);
    // Icon table, image lists and group items.
    void LoadPrinterListInUI();
    // Loads every icon set of the table not loaded yet.
    void SetAllPrinterImageList();
    // One state picture per printer state from base + suffix + ".bmp"; true when all loaded.
    bool AddToImageList(const std::wstring& basePath, std::vector<QPixmap>& list);
    bool AddToImageListLv(const std::wstring& basePath, std::vector<QPixmap>& list);
    // The first picture of the model's set; -1 when there is no picture.
    void GetImageIndex(const std::wstring& model, int& index);
    void GetImageIndexLv(const std::wstring& model, int& index);

    // Inserts one tree item per entry under its group.
    void AddToDeviceList(const std::vector<PrinterInfo>& list, bool active);
    // Inserts one icon-view item per entry.
    void AddToDeviceListLv(const std::vector<PrinterInfo>& list, bool active = true);
    // The first line of an entry's item, padded to the width of its second line.
    QString BuildItemText(const PrinterInfo& entry) const;
    void PadItemText(QString& text, int count) const;
    // The second line: the port, host name or address.
    QString SecondLineText(const PrinterInfo& entry) const;

    // Selection (the caret of a control moved).
    void OnTvnSelchangedTreePrinterlist(QTreeWidgetItem* newItem, QTreeWidgetItem* oldItem, int action,
                                        Qt::KeyboardModifiers modifiers);
    void OnTvnSelchangedPrinterlistLv(QTreeWidgetItem* newItem, QTreeWidgetItem* oldItem, int action,
                                      Qt::KeyboardModifiers modifiers);
    void LoadItemFromTree(QTreeWidgetItem* item, bool ctrl, bool shift);
    void LoadItemFromList(QTreeWidgetItem* item, bool ctrl, bool shift);
    // The picture of the status in the item's own control, from its model's set.
    void ChangeItemImageTv(QTreeWidgetItem* item, int status);
    void ChangeItemImageLv(QTreeWidgetItem* item, int status);
    void RefreshAllItemImages();
    // Direct-function buttons by the selected entry's status and capabilities.
    void EnableDisableDirectFunctions(const PrinterInfo& entry);
    void MirrorSelectionToTree(QTreeWidgetItem* lvItem);
    void MirrorSelectionToLv(QTreeWidgetItem* treeItem);
    std::intptr_t OnSelectDevice(const std::wstring& text);
    std::intptr_t UpdateSelectedDeviceStatus(bool flag);
    std::intptr_t OnSelectDeviceById();
    void OnNMDblclkTreePrinterlist(QTreeWidgetItem* item);

    // Commands.
    void OnKeydown(int key);
    void OnTvnKeydownPrinterlistLv();
    void OnNMClickTreePrinterlist(QTreeWidgetItem* hit, Qt::KeyboardModifiers modifiers);
    void OnNMClickPrinterlistLv(QTreeWidgetItem* hit, Qt::KeyboardModifiers modifiers);
    void OnBnClickedButtonDelete();
    void DeleteFromTreeView(bool& refused);
    void DeleteFromIconView(bool& refused);
    void DeleteTreeViewPrinters(const std::vector<int>& ids);
    void DeleteIconViewPrinters(const std::vector<int>& ids);
    void OnBnClickedButtonAdd();
    void ClearAllItems(QTreeWidgetItem* group);
    void ClearAllItemsLv();
    std::intptr_t OnRefreshDeviceList(std::uintptr_t wParam, std::intptr_t lParam);
    void OnBnClickedButtonRefresh();

    // Reload, status pass and the small reactions.
    std::intptr_t OnReloadDeviceList();
    void RegroupTreeByStatus();
    void SelectFirstDevice();
    std::intptr_t OnDeviceCountChanged(std::uintptr_t count);
    std::intptr_t OnSetPaneHighlight(std::uintptr_t on);
    void SetFocusToList();
    void ShowAddDeleteButtons();
    // Stops the status pass at its next device and waits for it.
    void StopStatusPass();
    // The list's word that an entry's USB device is, or is no longer, held by another program or
    // user: the entry's texts say so.
    std::intptr_t OnUsbInUseChanged(int uniqueId);
    // What an entry whose USB device another holds says, and its tip.
    static constexpr const char* kInUseText = "(in use by another user or program)";
    static constexpr const char* kInUseTip =
        "The device is in use by another user or program; its details come once it is free.";
    // Whether the device of the latest pick is still being asked (its answer not yet shown).
    bool SelectionReadPending() const { return m_selectionTaken != m_selectionSerial; }
    // Ends the selection worker: the read in flight stops within about a second; joins it.
    void StopSelectionReads();

    // View switching and layout.
    void OnBnClickedIconView();
    void OnBnClickedTreeView();
    std::vector<int> GetMultipleSelectionIdsFromListView();
    std::vector<int> GetMultipleSelectionIdsFromTreeView();
    void SetMultipleSelectionIdsInTreeView(const std::vector<int>& ids);
    void SetMultipleSelectionIdsInListView(const std::vector<int>& ids);
    void LayoutControls();

    // Look-ups and the marked selection.
    QTreeWidgetItem* GetTvViewItemHavingUniqueID(int id) const;
    QTreeWidgetItem* GetLvViewItemHavingUniqueID(int id) const;
    QTreeWidgetItem* GetFirstSelectedItem() const;
    QTreeWidgetItem* GetNextSelectedItem(QTreeWidgetItem* item) const;
    QTreeWidgetItem* GetFirstSelectedItemLv() const;
    QTreeWidgetItem* GetNextSelectedItemLv(QTreeWidgetItem* item) const;
    void CollectSelectedItems();
    void CollectSelectedItemsLv();
    // What the range walk hands its callback; the callback must be idempotent.
    struct ScanRecord {
        QTreeWidget* control;
        QTreeWidgetItem* item;
        QWidget* parent;
        bool* range;
    };
    using ScanCallback = std::function<void(const ScanRecord&)>;
    // Calls the callback for the items from first to last (top to bottom in range mode); with range
    // off, the root as first and no last, for every item.
    void ScanItems(const ScanCallback& callback, QTreeWidgetItem* first, QTreeWidgetItem* last, bool* range);
    void ScanItemsLv(const ScanCallback& callback, QTreeWidgetItem* first, QTreeWidgetItem* last,
                     bool* range);
    // The range walk over the tree / icon view (null first: the control's root item).
    void ScanTreeItems(const ScanCallback& callback, QTreeWidgetItem* first, QTreeWidgetItem* last,
                       bool* range);
    void ScanLvItems(const ScanCallback& callback, QTreeWidgetItem* first, QTreeWidgetItem* last,
                     bool* range);
    // The range walk's callback: marks the item when the flag is true, unmarks it otherwise.
    static void SelectItems(const ScanRecord& record);

    // Enables Delete when a marked device of the visible control is neither from the spooler nor USB.
    void ValidateDeleteButton();

    // Marks or unmarks an item of the view's own multiple selection.
    static void SetMarked(QTreeWidgetItem* item, bool marked);
    static bool IsMarked(const QTreeWidgetItem* item);
    // The item's picture index; -1 for none.
    static int ItemImage(const QTreeWidgetItem* item);

    QTreeWidget* Tree() const { return m_treePrinterList; }
    QTreeWidget* IconView() const { return m_printerListLv; }
    QTreeWidgetItem* AllPrinters() const { return m_hAllPrinters; }
    QTreeWidgetItem* ActivePrinters() const { return m_hActivePrinters; }
    QTreeWidgetItem* InactivePrinters() const { return m_hInactivePrinters; }
    const std::vector<QTreeWidgetItem*>& SelectedTreeItems() const { return m_selectedTreeItems; }
    const std::vector<QTreeWidgetItem*>& SelectedLvItems() const { return m_selectedLvItems; }
    const std::vector<int>& SelectedIds() const { return m_selectedIds; }
    bool HuelEnabled() const { return m_bHuelEnabled; }
    bool PyloEnabled() const { return m_bPyloEnabled; }
    bool IsLoaded() const { return m_bLoaded; }
    bool StatusPassDone() const { return m_bStatusPassDone; }
    bool PaneHighlight() const { return m_bPaneHighlight; }
    int StateCount() const { return static_cast<int>(m_printerStates.size()); }
    // The first picture of a set by base name ("default" for the default set); -1 when not loaded.
    int TreeImageStart(const std::wstring& base) const;
    int LvImageStart(const std::wstring& base) const;
    const std::vector<QPixmap>& TreeImages() const { return m_treeImageList; }
    const std::vector<QPixmap>& LvImages() const { return m_lvImageList; }
    QFrame* FrameStrip(int id) const;
    QString QuickLinksShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPushButton* button(int id, const QString& text, QRect place);
    CQVRImageButton* imageButton(int id, QRect place);
    static int itemId(const QTreeWidgetItem* item);
    static bool isGroupId(int id) { return id < -2; }
    void validateFrom(bool tree);
    bool scanSiblings(const ScanCallback& callback, QTreeWidgetItem* item, QTreeWidgetItem* last, bool* range,
                      bool sameParent);
    void scanBackFrom(const ScanCallback& callback, QTreeWidgetItem* last, bool* range);
    void refreshCopies();
    void unmarkAll();
    void clearCollected();
    QString translated(const QString& text) const;
    int showLocalizedBox(const std::wstring& text, unsigned type);
    void queryStatus(PrinterInfo& entry, bool fullAllowed);
    void loadItem(QTreeWidgetItem* item, bool ctrl, bool shift, bool tree);
    // One pick's device read: what the selection worker asks, and what the GUI thread does with
    // the answer when it comes for the latest pick.
    struct SelectionJob {
        PrinterInfo entry;
        int previous = 0;            // the entry's status before the read
        unsigned serial = 0;         // the pick it was asked for
        bool queryStatus = true;     // the quick status query, the full one while information is missing
        bool refreshStatus = false;  // the list's refresh of the status in place of the query
        bool viewCaps = true;        // the pane's capability read and the pictures and texts after it
        bool onlyIfAnswered = false; // a device that does not answer is not made the selected one
        bool updateEntry = true;     // the entry stored in the list after the selection
        bool assign = false;         // both selected records take the entry
        bool screens = true;         // the screens follow the selection
        bool tab = false;            // the header re-selects its tab and every picture is redone
        DeviceList::SelectionRead read;
    };
    void startSelectionRead(SelectionJob job);
    void selectionWorker();
    void readSelection(SelectionJob& job);
    void takeSelection(SelectionJob job);
    void showStatus(const PrinterInfo& entry, int previous);
    void selectById(int id);
    int pictureFor(const std::wstring& model, int status, bool tree, bool active);
    std::wstring commandLineDevice() const;
    void setPicture(QTreeWidgetItem* item, int index);
    void deleteFrom(bool tree, bool& refused);
    void setFrames(const QColor& colour);
    void statusPass(std::vector<PrinterInfo> inactive);
    void takeStatusAnswer(PrinterInfo entry);
    void finishStatusPass();
    void copyIconTable();
    void fillBoth();
    int selectedWithCurrentHost(PrinterInfo& copy);
    void selectFirstInIconView(PrinterInfo& copy);
    void removeItems(QTreeWidget* control, const std::vector<int>& ids);
    void caretMoved(bool tree, QTreeWidgetItem* now, QTreeWidgetItem* before);
    bool loadSet(const std::wstring& basePath, std::vector<QPixmap>& list, QSize size);
    int loadIntoList(const std::wstring& base, std::vector<QPixmap>& images, bool tree);
    int startOf(const std::wstring& model, bool tree);
    void setSelectedEmpty();
    void selectionChanged();
    QWidget* control(int id) const;

    DeviceList* m_pDeviceList;
    Hooks m_hooks;
    QLabel* m_header;
    QPushButton* m_btnAdd;
    QPushButton* m_btnDelete;
    QPushButton* m_btnRefresh;
    CQVRImageButton* m_btnTreeView;
    CQVRImageButton* m_btnIconView;
    QTreeWidget* m_treePrinterList;
    QTreeWidget* m_printerListLv;
    QLabel* m_quickLinks;
    CQVRImageButton* m_btnScan;
    CQVRImageButton* m_btnFax;
    CQVRImageButton* m_btnPylo;
    CQVRImageButton* m_btnHuel;
    QFrame* m_frameBottom;
    QFrame* m_frameLeft;
    QFrame* m_frameRight;
    QFrame* m_sepScanFax;
    QFrame* m_sepHuel;
    QFrame* m_sepPylo;
    QTreeWidgetItem* m_hAllPrinters = nullptr;
    QTreeWidgetItem* m_hActivePrinters = nullptr;
    QTreeWidgetItem* m_hInactivePrinters = nullptr;
    QTreeWidgetItem* m_hPreselectedItem = nullptr;
    std::vector<PrinterInfo> m_activeDevices;
    std::vector<PrinterInfo> m_inactiveDevices;
    PrinterInfo m_emptyPrinter;
    std::vector<QTreeWidgetItem*> m_selectedTreeItems;
    std::vector<QTreeWidgetItem*> m_selectedLvItems;
    std::vector<int> m_selectedIds;

    // Icon table and image lists.
    std::vector<std::pair<std::wstring, std::wstring>> m_printerStates;
    std::wstring m_iconFolder;
    std::map<std::wstring, std::wstring> m_iconSets;
    std::map<std::wstring, std::wstring> m_modelIcons;
    std::wstring m_defaultTreeIcon;
    std::wstring m_defaultLvIcon;
    std::vector<QPixmap> m_treeImageList;
    std::vector<QPixmap> m_lvImageList;
    int m_defaultTreeImageStart = -1;
    int m_defaultLvImageStart = -1;
    std::map<std::wstring, int> m_treeImageStart;
    std::map<std::wstring, int> m_lvImageStart;

    QString m_portLabel = QStringLiteral("PORT:");
    QString m_hostNameLabel = QStringLiteral("HOST NAME:");
    QString m_defaultPrinterName;
    QString m_quickLinksText = QStringLiteral("Quick links");
    int m_headerCharWidth = 7;
    bool m_bHuelEnabled = false;
    bool m_bPyloEnabled = false;
    bool m_bAddButtonVisible = true;
    bool m_bDeleteButtonVisible = true;
    bool m_bInitialised = false;
    bool m_bLoaded = false;
    bool m_bStatusPassDone = false;
    bool m_bPaneHighlight = false;
    bool m_bRefreshing = false;
    bool m_bFirstSelection = true;
    bool m_bPlainSelection = false;
    bool m_bOldTreeItemSelected = false;
    bool m_bOldLvItemSelected = false;
    bool m_bUpArrowPressed = false;
    bool m_bDownArrowPressed = false;

    // The input event behind the next caret change of each control.
    int m_treeAction = kByProgram;
    int m_lvAction = kByProgram;
    Qt::KeyboardModifiers m_treeModifiers;
    Qt::KeyboardModifiers m_lvModifiers;

    // Runs a worker's call on the GUI thread, after the ones posted before it.
    void postToGui(std::function<void()> call);
    plat::QtCallQueue m_posted;

    // The status pass: one worker per reload, stopped and joined before the view goes.
    std::thread m_statusPass;
    std::atomic<bool> m_stopPass{false};

    // The selection worker: started with the first pick, it asks the latest pick's device (a newer
    // pick stops the read in flight) and hands the answer to the GUI thread, which takes only the
    // latest pick's. Stopped and joined before the view goes.
    std::thread m_selectionThread;
    std::mutex m_selectionLock;
    std::condition_variable m_selectionWake;
    std::optional<SelectionJob> m_selectionJob; // handed over, not yet taken by the worker
    bool m_selectionQuit = false;
    std::atomic<bool> m_selectionStop{false}; // ends the worker's device exchanges
    unsigned m_selectionSerial = 0;           // the latest pick (GUI thread)
    unsigned m_selectionTaken = 0;            // the latest pick whose answer was shown (GUI thread)
};
