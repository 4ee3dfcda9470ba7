// The send dialog's document list.
#include "FileListView.h"
#include "plat/path.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>

#include <filesystem>

namespace faxagentui {

namespace {

constexpr int kPathIndexRole = Qt::UserRole;

// The user's special folders, in the order of their precedence for equal matches (later wins).
const QStandardPaths::StandardLocation kSpecialFolders[] = {
    QStandardPaths::GenericDataLocation, QStandardPaths::GenericConfigLocation, QStandardPaths::DesktopLocation,
    QStandardPaths::FontsLocation,       QStandardPaths::DownloadLocation,      QStandardPaths::MusicLocation,
    QStandardPaths::PicturesLocation,    QStandardPaths::MoviesLocation,        QStandardPaths::DocumentsLocation,
};

} // namespace

std::wstring GetFolderDisplayName(const std::wstring& folder)
{
    std::size_t best = 0;
    QString name;
    for (QStandardPaths::StandardLocation location : kSpecialFolders) {
        const std::wstring path = QStandardPaths::writableLocation(location).toStdWString();
        if (path.empty() || path.size() < best || folder.compare(0, path.size(), path) != 0)
            continue;
        best = path.size();
        name = QStandardPaths::displayName(location);
    }
    if (best == 0 || name.isEmpty())
        return folder;
    return name.toStdWString() + folder.substr(best);
}

CFileListViewCtrl::CFileListViewCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CFileListViewCtrl::ItemsChanged);
}

void CFileListViewCtrl::InitColumns(const QString& fileHeader, const QString& folderHeader)
{
    setHeaderLabels({fileHeader, folderHeader});
}

void CFileListViewCtrl::showEvent(QShowEvent* event)
{
    QTreeWidget::showEvent(event);
    // Each column half the list's width once it has its size.
    if (!columnsSized_) {
        columnsSized_ = true;
        const int width = viewport()->width() / 2;
        header()->resizeSection(0, width);
        header()->resizeSection(1, width);
    }
}

int CFileListViewCtrl::AddFile(const std::wstring& folder, const std::wstring& name)
{
    std::wstring path = folder;
    if (path.empty() || path.back() != L'/')
        path += L'/';
    path += name;
    paths_.push_back(path);
    auto* item = new QTreeWidgetItem({QString::fromStdWString(name), QString::fromStdWString(GetFolderDisplayName(folder))});
    static QFileIconProvider icons;
    const QIcon icon = icons.icon(QFileInfo(QString::fromStdWString(path)));
    if (!icon.isNull())
        item->setIcon(0, icon);
    item->setData(0, kPathIndexRole, static_cast<qulonglong>(paths_.size() - 1));
    addTopLevelItem(item);
    emit ItemsChanged();
    return indexOfTopLevelItem(item);
}

int CFileListViewCtrl::AddFile(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L'/');
    if (slash == std::wstring::npos)
        return AddFile(std::wstring(), path);
    return AddFile(slash == 0 ? std::wstring(L"/") : path.substr(0, slash), path.substr(slash + 1));
}

std::wstring CFileListViewCtrl::PathOf(int index) const
{
    const QTreeWidgetItem* item = topLevelItem(index);
    if (item == nullptr)
        return {};
    const std::size_t stored = item->data(0, kPathIndexRole).toULongLong();
    return stored < paths_.size() ? paths_[stored] : std::wstring();
}

void CFileListViewCtrl::AddDroppedPaths(const std::vector<std::wstring>& paths)
{
    for (const std::wstring& path : paths) {
        std::error_code ec;
        std::wstring p = path;
        while (p.size() > 1 && p.back() == L'/')
            p.pop_back();
        if (std::filesystem::exists(plat::toPath(p), ec))
            AddFile(p);
    }
}

void CFileListViewCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptDrops_ && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CFileListViewCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptDrops_ && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CFileListViewCtrl::dropEvent(QDropEvent* event)
{
    if (!acceptDrops_ || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    std::vector<std::wstring> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdWString());
    AddDroppedPaths(paths);
    event->acceptProposedAction();
}

} // namespace faxagentui
