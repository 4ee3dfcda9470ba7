// The journal's list: a copy of the journal entries last fetched, those that pass the status filter
// shown in eight columns, sorted by any column either way; each new journal is taken in keeping the
// user's selection, focus and scroll position. Items carry their entry's id.
#pragma once

#include "JournalEntry.h"

#include <QLocale>
#include <QTimeZone>
#include <QTreeWidget>

#include <cstdint>
#include <unordered_map>
#include <vector>

class CJobRecsListView : public QTreeWidget {
public:
    static constexpr int kColumns = 8;
    static constexpr std::uint32_t kAll = 0xFFFFFFFFu;

    explicit CJobRecsListView(QWidget* parent = nullptr);

    void InitColumns();
    // Takes in the new journal: merged into the stored entries, the items refreshed and sorted again,
    // selection, focus and scroll position kept by id.
    void Update(const std::vector<JournalEntry>& entries);
    void SetFilter(std::uint32_t mask);
    std::uint32_t GetFilter() const { return filter_; }
    // Sorts by the column, ascending or descending, with the header's arrow on it.
    void SetSortColumn(int column, bool ascending);
    int SortState() const { return sort_; }
    void OnColumnClick(int column);
    bool FindEntry(std::uint32_t id, JournalEntry& out) const;
    const std::vector<JournalEntry>& Entries() const { return stored_; }

    // Whether an entry of the status passes the mask.
    static bool PassesFilter(std::uint32_t mask, std::uint32_t status);
    // The status column's text.
    static std::wstring StatusText(std::uint32_t status);
    // The item's id.
    static std::uint32_t ItemId(const QTreeWidgetItem* item);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void SetEntryTexts(QTreeWidgetItem* item, const JournalEntry& entry) const;
    void UpdateItems();
    void SortItems();
    void MergeJournalEntries(const std::vector<JournalEntry>& entries);
    const JournalEntry* Stored(std::uint32_t id) const;
    // The texts every item of a refresh shares, read once for it.
    void PrepareTexts() const;
    struct SharedTexts {
        QLocale locale;
        QTimeZone zone;
        std::wstring usbFormat, plainFormat;
        std::unordered_map<std::uint32_t, QString> status;
    };
    mutable SharedTexts texts_;

    std::uint32_t filter_ = kAll;
    std::vector<JournalEntry> stored_;
    std::unordered_map<std::uint32_t, std::size_t> index_;
    int sort_ = 0;
    bool updating_ = false; // the items are being refreshed or sorted
};
