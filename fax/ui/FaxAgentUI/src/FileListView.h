// The send dialog's document list: every added file's full path kept in a store, each shown as an
// item with its icon, its name and a readable form of its folder; files dropped on it are added.
#pragma once

#include <QTreeWidget>

#include <string>
#include <vector>

namespace faxagentui {

class CFileListViewCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CFileListViewCtrl(QWidget* parent = nullptr);

    // The two columns' headers.
    void InitColumns(const QString& fileHeader, const QString& folderHeader);
    // Adds the file of the folder (or the full path) at the end: the item's index. Paths are kept
    // whole; nothing checks that the file exists or is listed already.
    int AddFile(const std::wstring& folder, const std::wstring& name);
    int AddFile(const std::wstring& path);
    // The full path behind an item; empty for an index outside the list.
    std::wstring PathOf(int item) const;
    // Whether drops are taken.
    void SetAcceptFileDrops(bool accept) { acceptDrops_ = accept; }
    // Adds the paths that exist, in order: what a drop of them does.
    void AddDroppedPaths(const std::vector<std::wstring>& paths);
    const std::vector<std::wstring>& PathStore() const { return paths_; }

signals:
    void ItemsChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::vector<std::wstring> paths_;
    bool acceptDrops_ = true;
    bool columnsSized_ = false;
};

// The display form of a folder: the longest special folder it starts with (the later one of equal
// length) shown by its display name, followed by the rest of the folder; else the folder itself.
std::wstring GetFolderDisplayName(const std::wstring& folder);

} // namespace faxagentui
