// The pane of the main window that lists the known devices: a grouped tree (1014, hidden at start)
// and a flat icon view (1000), the Add/Delete/Refresh buttons and the quick links row.
#pragma once

#include "devicelist/PrinterInfo.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class DeviceList;

class CDemoPrinterListView : public QWidget {
public:
    static constexpr int kAllPrintersId = -5;
    static constexpr int kActivePrintersId = -3;
    static constexpr int kInactivePrintersId = -4;
    static constexpr int kIdRole = Qt::UserRole;         // the entry's unique id (or a group id)
    static constexpr int kMarkedRole = Qt::UserRole + 1; // the view's own multiple-selection mark

    explicit CDemoPrinterListView(QWidget* parent = nullptr);

    // Builds the group items; the devices come with Reload.
    void OnInitialUpdate();
    // Sizes the Add and Delete buttons.
    void AdjustLayout();
    // Refills both controls from the device list.
    void Reload();
    // Inserts one tree item per entry under its group.
    void AddToDeviceList(const std::vector<PrinterInfo>& list, bool active);
    // Inserts one icon-view item per entry.
    void AddToDeviceListLv(const std::vector<PrinterInfo>& list);
    // The two lines of an entry's item: its name, then its address.
    QString BuildItemText(const PrinterInfo& entry) const;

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

    // Enables Delete when a marked device of the visible control is neither from the spooler nor USB.
    void ValidateDeleteButton();

    // Marks or unmarks an item of the view's own multiple selection.
    static void SetMarked(QTreeWidgetItem* item, bool marked);
    static bool IsMarked(const QTreeWidgetItem* item);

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

private:
    QPushButton* button(int id, const QString& text, QRect place);
    static int itemId(const QTreeWidgetItem* item);
    void validateFrom(bool tree);
    bool scanSiblings(const ScanCallback& callback, QTreeWidgetItem* item, QTreeWidgetItem* last, bool* range,
                      bool sameParent);
    void scanBackFrom(const ScanCallback& callback, QTreeWidgetItem* last, bool* range);

    DeviceList* m_pDeviceList;
    QLabel* m_header;
    QPushButton* m_btnAdd;
    QPushButton* m_btnDelete;
    QPushButton* m_btnRefresh;
    QPushButton* m_btnTreeView;
    QPushButton* m_btnIconView;
    QTreeWidget* m_treePrinterList;
    QTreeWidget* m_printerListLv;
    QLabel* m_quickLinks;
    QTreeWidgetItem* m_hAllPrinters = nullptr;
    QTreeWidgetItem* m_hActivePrinters = nullptr;
    QTreeWidgetItem* m_hInactivePrinters = nullptr;
    std::vector<PrinterInfo> m_activeDevices;
    std::vector<PrinterInfo> m_inactiveDevices;
    std::vector<QTreeWidgetItem*> m_selectedTreeItems;
    std::vector<QTreeWidgetItem*> m_selectedLvItems;
    std::vector<int> m_selectedIds;
    QString m_portLabel = QStringLiteral("PORT:");
    QString m_hostNameLabel = QStringLiteral("HOST NAME:");
    QString m_defaultPrinterName;
    bool m_bHuelEnabled = false;
    bool m_bPyloEnabled = false;
    bool m_bAddButtonVisible = true;
    bool m_bDeleteButtonVisible = true;
};
