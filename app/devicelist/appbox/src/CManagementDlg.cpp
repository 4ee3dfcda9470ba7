#include "appbox/CManagementDlg.h"

#include "appbox/AppBoxResources.h"
#include "appbox/FixedLayout.h"
#include "controls/CToolBarEx.h"
#include "controls/DialogHook.h"
#include "controls/DialogSkin.h"
#include "controls/IDialogHost.h"
#include "plat/text.h"
#include "uimanager/MainWindowEvent.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>

namespace {

const wchar_t kCaption[] = L"Application Box Management";
const wchar_t kOnlyUserApps[] = L"Only externally added applications can be deleted!";
const wchar_t kUnremovable[] = L"^[APPLICATION_NAME]^ Application cannot be removed from the Application Box";
const QColor kSelected(214, 227, 235);

// A push button with a text.
QPushButton* button(QWidget* parent, const wchar_t* text, const char* name)
{
    auto* b = new QPushButton(QString::fromWCharArray(text), parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Builds the controls of the template; every DoModal fills them anew.
CManagementDlg::CManagementDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CManagementDlg");
    setWindowTitle(QString::fromWCharArray(kCaption));
    (new QGroupBox(this))->setObjectName("1089");
    (new QGroupBox(this))->setObjectName("1090");
    listTitle_ = new QLabel(QStringLiteral("Application List"), this);
    listTitle_->setObjectName("1078");
    boxTitle_ = new QLabel(QStringLiteral("Application Box"), this);
    boxTitle_->setObjectName("1079");
    add_ = button(this, L"Add", "1017");
    delete_ = button(this, L"Delete", "1016");
    up_ = button(this, L"", "1080");
    down_ = button(this, L"", "1076");
    toBox_ = button(this, L"", "1085");
    toList_ = button(this, L"", "1084");
    ok_ = button(this, L"OK", "1");
    ok_->setDefault(true);
    cancel_ = button(this, L"Cancel", "2");
    apply_ = button(this, L"Apply", "1072");
    for (QListWidget** view : {&list_, &boxView_}) {
        *view = new QListWidget(this);
        (*view)->setSelectionMode(QAbstractItemView::SingleSelection);
        (*view)->setIconSize(QSize(kImageSide, kImageSide));
        (*view)->setUniformItemSizes(true);
        (*view)->viewport()->installEventFilter(this);
        QPalette palette = (*view)->palette();
        palette.setColor(QPalette::Highlight, kSelected);
        palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
        (*view)->setPalette(palette);
        connect(*view, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    }
    list_->setObjectName("1074");
    boxView_->setObjectName("1077");
    for (QLabel* title : {listTitle_, boxTitle_}) {
        title->setAutoFillBackground(true);
        QPalette palette = title->palette();
        palette.setBrush(QPalette::Window, QBrush(AppBoxBitmap(357)));
        palette.setColor(QPalette::WindowText, Qt::white);
        title->setPalette(palette);
    }
    dragImage_ = new QLabel(this);
    dragImage_->hide();

    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(up_, &QPushButton::clicked, this, [this] { OnMoveUp(); });
    connect(down_, &QPushButton::clicked, this, [this] { OnMoveDown(); });
    connect(toBox_, &QPushButton::clicked, this, [this] { OnMoveToBox(); });
    connect(toList_, &QPushButton::clicked, this, [this] { OnMoveToList(); });
    connect(apply_, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
}

// The records go with the maps once nobody else shares them.
CManagementDlg::~CManagementDlg()
{
    names_.clear();
    deleted_.clear();
}

// Opens the dialog and runs it, or lets the test hook answer.
int CManagementDlg::DoModal()
{
    OnInitDialog();
    return DialogHook<CManagementDlg>::Run(*this);
}

// Skin, fonts, texts, layout, button pictures and both lists; nothing waits for Apply.
void CManagementDlg::OnInitDialog()
{
    SkinDialog(*this);
    QFont title = listTitle_->font();
    title.setWeight(QFont::Bold);
    title.setPointSize(11);
    listTitle_->setFont(title);
    boxTitle_->setFont(title);
    delete_->setEnabled(false);
    for (QPushButton* b : {up_, down_, toBox_, toList_})
        b->setEnabled(false);
    LocalizeTexts();
    const bool rtl = DialogHost()->IsRightToLeft();
    if (rtl)
        MirrorForRightToLeft();
    else
        setLayoutDirection(Qt::LeftToRight);
    ApplyLayout();
    SetBoldFonts();
    SetButtonBitmaps(up_, 403, 404, 402);
    SetButtonBitmaps(down_, 398, 401, 399);
    SetButtonBitmaps(toBox_, rtl ? 407 : 412, rtl ? 410 : 413, rtl ? 405 : 411);
    SetButtonBitmaps(toList_, rtl ? 412 : 407, rtl ? 413 : 410, rtl ? 411 : 405);
    up_->setEnabled(false);
    down_->setEnabled(false);
    changed_ = false;
    apply_->setEnabled(false);
    dragging_ = false;
    FillLists();
    if (list_->count() == 0)
        toBox_->setEnabled(false);
    deleted_.clear();
}

// The fixed layout of 766 x 335 pixels.
void CManagementDlg::ApplyLayout()
{
    static const std::map<std::string, ControlPlace> layout = {
        {"1089", {19, 24, 337, 223}},  {"1078", {24, 24, 337, 34}},  {"1017", {63, 31, 85, 22}},
        {"1016", {63, 121, 85, 22}},   {"1074", {92, 24, 337, 150}}, {"1090", {19, 399, 337, 223}},
        {"1079", {24, 399, 337, 34}},  {"1080", {60, 660, 31, 22}},  {"1076", {60, 695, 31, 22}},
        {"1077", {92, 399, 337, 150}}, {"1085", {116, 365, 22, 16}}, {"1084", {146, 365, 22, 16}},
        {"1", {260, 513, 71, 22}},     {"2", {260, 592, 71, 22}},    {"1072", {260, 671, 71, 22}}};
    ApplyFixedLayout(*this, QSize(766, 335), layout);
}

// The caption, the buttons and the titles (three spaces before them) in the user's language.
void CManagementDlg::LocalizeTexts()
{
    setWindowTitle(QString::fromStdWString(DialogText(kCaption)));
    add_->setText(QString::fromStdWString(DialogText(L"Add")));
    delete_->setText(QString::fromStdWString(DialogText(L"Delete")));
    ok_->setText(QString::fromStdWString(DialogText(L"OK")));
    cancel_->setText(QString::fromStdWString(DialogText(L"Cancel")));
    apply_->setText(QString::fromStdWString(DialogText(L"Apply")));
    listTitle_->setText(QString::fromStdWString(L"   " + DialogText(L"Application List")));
    boxTitle_->setText(QString::fromStdWString(L"   " + DialogText(L"Application Box")));
}

// Right-to-left for the dialog, its groups, lists, titles and the two move buttons.
void CManagementDlg::MirrorForRightToLeft()
{
    setLayoutDirection(Qt::RightToLeft);
}

// OK, Cancel and Apply in bold.
void CManagementDlg::SetBoldFonts()
{
    QFont bold = ok_->font();
    bold.setWeight(QFont::Bold);
    for (QPushButton* b : {ok_, cancel_, apply_})
        b->setFont(bold);
}

// The first square of the file, the colour of its first pixel made transparent.
QIcon CManagementDlg::LoadImageIntoList(const std::filesystem::path& file)
{
    const QImage image = CToolBarEx::FirstSquare(file);
    if (image.isNull())
        return {};
    QPixmap picture = QPixmap::fromImage(image);
    picture.setMask(picture.createMaskFromColor(image.pixelColor(0, 0), Qt::MaskInColor));
    return QIcon(picture);
}

// A row of the list font's size with the entry's picture.
QListWidgetItem* CManagementDlg::MakeRow(const QString& text, const QIcon& icon) const
{
    auto* row = new QListWidgetItem(icon, text);
    row->setSizeHint(QSize(kWideColumn, kImageSide));
    return row;
}

// The application list in name order at the entries' positions, the box in its order.
void CManagementDlg::FillLists()
{
    QFont font = list_->font();
    font.setPixelSize(15);
    font.setWeight(QFont::Normal);
    list_->setFont(font);
    boxView_->setFont(font);
    list_->clear();
    boxView_->clear();
    auto text = [](const FunctionInfo& info) {
        return QString::fromStdWString(info.isLocalized ? info.displayName : info.name);
    };
    auto imageOf = [](const FunctionInfo& info) {
        return LoadImageIntoList(CToolBarEx::ImageFile(info.isQvrCommonApp, info.isUserAddedApp, info.icon));
    };
    for (const auto& [name, info] : names_) {
        if (info->inAppBox)
            continue;
        QIcon icon = imageOf(*info);
        if (icon.isNull())
            continue;
        const int at = std::min(std::max(info->position - 1, 0), list_->count());
        list_->insertItem(at, MakeRow(text(*info), icon));
    }
    for (const auto& [key, info] : box_) {
        QIcon icon = imageOf(*info);
        if (!icon.isNull())
            boxView_->addItem(MakeRow(text(*info), icon));
    }
    AdjustColumnWidths();
}

// The rows that fit the list's height.
int CManagementDlg::RowsPerPage(const QListWidget* view) const
{
    return std::max(1, (view->height() - 2 * view->frameWidth()) / kImageSide);
}

// The column width of the list.
int CManagementDlg::ColumnWidth(const QListWidget* view) const
{
    auto it = columnWidths_.find(view);
    return it == columnWidths_.end() ? kWideColumn : it->second;
}

// Narrower columns leave room for the scroll bar once the rows do not fit.
void CManagementDlg::AdjustColumnWidths()
{
    for (QListWidget* view : {list_, boxView_}) {
        const int width = view->count() <= RowsPerPage(view) ? kWideColumn : kNarrowColumn;
        columnWidths_[view] = width;
        for (int i = 0; i < view->count(); ++i)
            view->item(i)->setSizeHint(QSize(width, kImageSide));
    }
}

// The record named by the row's text.
std::shared_ptr<FunctionInfo> CManagementDlg::RecordOf(const QListWidgetItem* row) const
{
    if (row == nullptr)
        return nullptr;
    auto it = names_.find(row->text().toStdWString());
    return it == names_.end() ? nullptr : it->second;
}

// Selects the row and makes it the list's current one, shown.
void CManagementDlg::Mark(QListWidget* view, int row)
{
    if (row < 0 || row >= view->count())
        return;
    view->setCurrentRow(row);
    view->item(row)->setSelected(true);
    view->scrollToItem(view->item(row));
}

// Marks the change and enables Apply.
void CManagementDlg::SetChanged()
{
    changed_ = true;
    apply_->setEnabled(true);
}

// Delete and to-the-box follow the list's selection; up, down and to-the-list the box's.
void CManagementDlg::UpdateButtons()
{
    const int listMark = list_->currentRow();
    const bool listSelected = !list_->selectedItems().isEmpty() && listMark >= 0 && listMark < list_->count();
    delete_->setEnabled(listSelected);
    toBox_->setEnabled(listSelected);
    const int boxMark = boxView_->currentRow();
    const bool boxSelected =
        !boxView_->selectedItems().isEmpty() && boxMark >= 0 && boxMark < boxView_->count();
    if (!boxSelected) {
        up_->setEnabled(false);
        down_->setEnabled(false);
        toList_->setEnabled(false);
        return;
    }
    up_->setEnabled(boxMark != 0);
    down_->setEnabled(boxMark != boxView_->count() - 1);
    std::shared_ptr<FunctionInfo> record = RecordOf(boxView_->item(boxMark));
    toList_->setEnabled(record != nullptr && !record->isUnremovableApp);
}

// The selected list row goes to the box at its mark, or at its top visible row.
void CManagementDlg::OnMoveToBox()
{
    const int mark = list_->currentRow();
    if (list_->selectedItems().isEmpty() || mark < 0)
        return;
    SetChanged();
    QListWidgetItem* row = list_->takeItem(mark);
    int at = boxView_->currentRow();
    if (at < 0 || boxView_->selectedItems().isEmpty()) {
        QListWidgetItem* top = boxView_->itemAt(0, 0);
        at = top != nullptr ? boxView_->row(top) : 0;
    }
    boxView_->insertItem(at, row);
    Mark(boxView_, at);
    list_->clearSelection();
    Mark(list_, mark);
    AdjustColumnWidths();
    UpdateButtons();
}

// The selected box row goes to the list at its mark, or at its end, unless it is unremovable.
void CManagementDlg::OnMoveToList()
{
    const int mark = boxView_->currentRow();
    if (!boxView_->selectedItems().isEmpty() && mark >= 0) {
        SetChanged();
        std::shared_ptr<FunctionInfo> record = RecordOf(boxView_->item(mark));
        if (record != nullptr && !record->isUnremovableApp) {
            QListWidgetItem* row = boxView_->takeItem(mark);
            int at = list_->currentRow();
            if (at < 0 || list_->selectedItems().isEmpty())
                at = list_->count();
            list_->insertItem(at, row);
            Mark(list_, at);
            boxView_->clearSelection();
            Mark(boxView_, mark);
        }
    }
    AdjustColumnWidths();
    UpdateButtons();
}

// The box row at the mark and the one above change places.
void CManagementDlg::OnMoveUp()
{
    const int mark = boxView_->currentRow();
    if (boxView_->selectedItems().isEmpty() || mark <= 0)
        return;
    SetChanged();
    boxView_->insertItem(mark - 1, boxView_->takeItem(mark));
    Mark(boxView_, mark - 1);
    UpdateButtons();
}

// The box row at the mark and the one below change places.
void CManagementDlg::OnMoveDown()
{
    const int mark = boxView_->currentRow();
    if (boxView_->selectedItems().isEmpty() || mark < 0 || mark + 1 >= boxView_->count())
        return;
    SetChanged();
    boxView_->insertItem(mark + 1, boxView_->takeItem(mark));
    Mark(boxView_, mark + 1);
    UpdateButtons();
}

// A new program from the add dialog joins the list; Apply waits whatever the answer.
void CManagementDlg::OnAdd()
{
    addApps_.SetFunctionMap(names_);
    if (addApps_.DoModal() == 1) {
        auto info = std::make_shared<FunctionInfo>();
        info->id = addApps_.EntryId();
        info->name = addApps_.ApplicationName();
        info->displayName = info->name;
        info->icon = info->name + info->id + L".bmp";
        info->applicationPath = addApps_.ApplicationPath();
        info->isUserAddedApp = true;
        info->isDirectLaunch = true;
        info->isAvailable = true;
        info->inAppList = true;
        info->position = list_->count();
        names_[info->name] = info;
        QIcon icon = LoadImageIntoList(std::filesystem::path(plat::toUtf8(addApps_.ImageFilePath())));
        if (!icon.isNull()) {
            list_->addItem(MakeRow(QString::fromStdWString(info->name), icon));
            list_->clearSelection();
            Mark(list_, list_->count() - 1);
        }
        AdjustColumnWidths();
        UpdateButtons();
    }
    SetChanged();
    update();
}

// A program the user added leaves the list; its picture goes at the next Apply.
void CManagementDlg::OnDelete()
{
    const int mark = list_->currentRow();
    if (!list_->selectedItems().isEmpty() && mark >= 0) {
        const std::wstring name = list_->item(mark)->text().toStdWString();
        auto it = names_.find(name);
        if (it != names_.end() && !it->second->isUserAddedApp) {
            DialogHost()->ShowMessageBox(DialogText(kOnlyUserApps), IDialogHost::kIconExclamation, nullptr);
        } else if (it != names_.end()) {
            delete list_->takeItem(mark);
            deleted_[name] = it->second;
            names_.erase(it);
        }
        list_->clearSelection();
        if (list_->count() > 0)
            Mark(list_, mark > 0 ? mark - 1 : 0);
        AdjustColumnWidths();
    }
    SetChanged();
    UpdateButtons();
}

// Writes the rows' order into the records, tells the panel, then drops deleted pictures.
void CManagementDlg::OnApply()
{
    for (auto [view, inBox] : {std::pair{boxView_, true}, std::pair{list_, false}})
        for (int i = 0; i < view->count(); ++i)
            if (std::shared_ptr<FunctionInfo> record = RecordOf(view->item(i))) {
                record->inAppBox = inBox;
                record->inAppList = !inBox;
                record->position = i + 1;
            }
    boxCount_ = boxView_->count();
    listCount_ = list_->count();
    if (panel_ != nullptr) {
        MainWindowEvent applied(kAppBoxAppliedEvent, 0, 0);
        QCoreApplication::sendEvent(panel_, &applied);
    }
    if (changed_) {
        changed_ = false;
        apply_->setEnabled(false);
    }
    DeleteRemovedImages();
    if (panel_ != nullptr) {
        QResizeEvent resized(panel_->size(), panel_->size());
        QCoreApplication::sendEvent(panel_, &resized);
    }
}

// Deletes each deleted program's picture that exists in the programs' images folder.
void CManagementDlg::DeleteRemovedImages()
{
    for (const auto& [name, info] : deleted_) {
        const std::filesystem::path file = CToolBarEx::ImageFile(false, true, info->icon);
        std::error_code ec;
        if (!file.empty() && std::filesystem::is_regular_file(file, ec))
            std::filesystem::remove(file, ec);
    }
    deleted_.clear();
}

// Applies and ends with OK.
void CManagementDlg::OnOK()
{
    OnApply();
    accept();
}

// Ends without applying; what was applied stays.
void CManagementDlg::OnCancel()
{
    QDialog::reject();
}

// Escape and the close box are Cancel.
void CManagementDlg::reject()
{
    OnCancel();
}

// The list under a global point and its row there.
QListWidget* CManagementDlg::ListAt(const QPoint& global, int& row) const
{
    row = -1;
    for (QListWidget* view : {list_, boxView_}) {
        const QPoint local = view->viewport()->mapFromGlobal(global);
        if (!view->viewport()->rect().contains(local))
            continue;
        if (QListWidgetItem* item = view->itemAt(local))
            row = view->row(item);
        return view;
    }
    return nullptr;
}

// Remembers the row and shows its picture under the cursor; a box row needs a record.
void CManagementDlg::BeginDrag(QListWidget* source, int row)
{
    if (source == boxView_ && RecordOf(source->item(row)) == nullptr)
        return;
    const QRect rect = source->visualItemRect(source->item(row));
    dragImage_->setPixmap(source->viewport()->grab(rect));
    dragImage_->resize(rect.size());
    dragImage_->raise();
    dragImage_->show();
    dragRow_ = row;
    dropRow_ = -1;
    dragSource_ = source;
    overList_ = source;
    dragging_ = true;
    source->viewport()->grabMouse();
}

// Press, move past the drag distance, move, release: a drag from one list into either.
bool CManagementDlg::eventFilter(QObject* watched, QEvent* event)
{
    QListWidget* view = watched == list_->viewport()      ? list_
                        : watched == boxView_->viewport() ? boxView_
                                                          : nullptr;
    if (view == nullptr)
        return QDialog::eventFilter(watched, event);
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (mouse == nullptr)
        return QDialog::eventFilter(watched, event);
    const QPoint global = mouse->globalPosition().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
            QListWidgetItem* item = view->itemAt(mouse->position().toPoint());
            pressList_ = view;
            pressRow_ = item != nullptr ? view->row(item) : -1;
            pressAt_ = global;
        }
        break;
    case QEvent::MouseMove:
        if (dragging_) {
            dragImage_->move(mapFromGlobal(global) - QPoint(8, 8));
            int row = -1;
            QListWidget* over = ListAt(global, row);
            if (over != overList_ && overList_ != nullptr)
                overList_->viewport()->update();
            overList_ = over;
            dropRow_ = row;
            return true;
        }
        if ((mouse->buttons() & Qt::LeftButton) && pressList_ == view && pressRow_ >= 0 &&
            (global - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
            BeginDrag(view, pressRow_);
            return dragging_;
        }
        break;
    case QEvent::MouseButtonRelease:
        pressList_ = nullptr;
        if (dragging_) {
            dragSource_->viewport()->releaseMouse();
            dragging_ = false;
            dragImage_->hide();
            int row = -1;
            if (QListWidget* target = ListAt(global, row)) {
                dropRow_ = row;
                DropItem(target);
                UpdateButtons();
            }
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Exchanges rows within a list, or moves the row into the other list at the drop row.
void CManagementDlg::DropItem(QListWidget* target)
{
    SetChanged();
    QListWidget* source = dragSource_;
    if (source == nullptr || dragRow_ < 0 || dragRow_ >= source->count())
        return;
    if (target == source) {
        if (dropRow_ < 0 || dropRow_ == dragRow_ || dropRow_ >= target->count())
            return;
        const int low = std::min(dragRow_, dropRow_);
        const int high = std::max(dragRow_, dropRow_);
        QListWidgetItem* later = target->takeItem(high);
        QListWidgetItem* earlier = target->takeItem(low);
        target->insertItem(low, later);
        target->insertItem(high, earlier);
        AdjustColumnWidths();
        return;
    }
    if (source == boxView_) {
        std::shared_ptr<FunctionInfo> record = RecordOf(source->item(dragRow_));
        if (record != nullptr && record->isUnremovableApp) {
            const std::wstring name = source->item(dragRow_)->text().toStdWString();
            DialogHost()->ShowMessageBox(
                DialogTextWithTags(kUnremovable, L"^[APPLICATION_NAME]^", L"^[" + name + L"]^"),
                IDialogHost::kIconInformation, nullptr);
            return;
        }
    }
    QListWidgetItem* row = source->takeItem(dragRow_);
    const int at = dropRow_ >= 0 ? dropRow_ : std::min(dragRow_, target->count());
    target->insertItem(at, row);
    if (dragRow_ < source->count())
        source->item(dragRow_)->setSelected(false);
    AdjustColumnWidths();
}
