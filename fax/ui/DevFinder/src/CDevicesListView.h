// The browse dialog's list of found fax devices: one tile per device (the fax icon, the address as
// its title, the model name and location under it) below a header of three columns (address,
// location, description) whose clicks sort the tiles; until one is clicked they stay in the order
// of their address texts. Each entry's data is the position of its record in the dialog's store.
#pragma once

#include "DeviceEntry.h"

#include <QIcon>
#include <QWidget>

#include <vector>

class QHeaderView;
class QListWidget;
class QListWidgetItem;
class QStandardItemModel;

class CDevicesListView : public QWidget {
public:
    CDevicesListView(const std::vector<DeviceEntry>& store, QWidget* parent);

    // Columns, icon and tiles; once, when the dialog starts.
    void Setup();
    // An entry for the record at `position`, or the one it already has refreshed: the entry's index
    // in the list.
    int AddDevice(const DeviceEntry& record, int position);
    void Clear();

    // The position of the selected entry's record; -1 when none is selected.
    int SelectedPosition() const;
    // Selects the entry at that index.
    void Select(int index);
    int Count() const;
    // The entry's record position, and its texts as the tile shows them (address, model, location).
    int PositionAt(int index) const;
    QStringList TextsAt(int index) const;

    // Sorting: 0 unsorted, c + 1 ascending by column c, ~c descending.
    int SortState() const { return sort_; }
    void SetSortColumn(int column, bool ascending);
    void SortItems();
    // A click on a column's header: descending when it was sorted ascending, else ascending.
    void OnColumnClick(int column);
    // The order of two records under the sort state: negative, 0 or positive.
    int CompareEntries(int first, int second, int column) const;

    QListWidget* List() const { return list_; }
    QHeaderView* Header() const { return header_; }

private:
    class Item;
    class TileDelegate;

    const std::vector<DeviceEntry>& store_;
    QHeaderView* header_;
    QStandardItemModel* columns_;
    QListWidget* list_;
    QIcon faxIcon_;
    int sort_ = 0;
    int tileWidth_ = 0;
};
