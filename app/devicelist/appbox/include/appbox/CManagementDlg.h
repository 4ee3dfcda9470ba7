// The "Application Box Management" dialog: the application list (entries not on the panel) and the
// application box (the panel's entries in order) side by side. Entries move between and within
// them by buttons or drag and drop; Add brings in a program, Delete drops a user's program. Apply
// and OK write the order into the shared records and tell the panel, which stores it.
#pragma once

#include <QDialog>
#include <QIcon>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "appbox/CAddApps.h"
#include "appbox/FunctionInfo.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class CManagementDlg : public QDialog {
public:
    static constexpr int IDD = 396;
    // The panel's events: the arrangement applied (WM_APPBOX_APPLIED); a resize follows it.
    static constexpr int kAppBoxAppliedEvent = 1000 + 20;
    static constexpr int kWideColumn = 333;
    static constexpr int kNarrowColumn = 316;
    static constexpr int kImageSide = 24;

    // Position (0-based) to record.
    using BoxMap = std::map<int, std::shared_ptr<FunctionInfo>>;

    explicit CManagementDlg(QWidget* parent = nullptr);
    ~CManagementDlg() override;

    // What the panel gives before DoModal: the name map, the box map and itself.
    void SetFunctionMap(FunctionMap names) { names_ = std::move(names); }
    void SetBoxMap(BoxMap box) { box_ = std::move(box); }
    void SetParentView(QWidget* panel) { panel_ = panel; }
    // Opens the dialog anew (or runs its test hook): 1 for OK, 2 for Cancel.
    int DoModal();
    // What the panel reads while it handles the applied event.
    FunctionMap GetFunctionMap() const { return names_; }
    int GetBoxCount() const { return boxCount_; }
    int GetListCount() const { return listCount_; }

    // The handlers, for the user and for test hooks.
    void OnOK();
    void OnCancel();
    void OnMoveUp();
    void OnMoveDown();
    void OnMoveToBox();
    void OnMoveToList();
    void OnApply();
    void OnAdd();
    void OnDelete();
    void UpdateButtons();

    // The controls, for test hooks.
    QListWidget* ListView() const { return list_; }
    QListWidget* BoxView() const { return boxView_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* DeleteButton() const { return delete_; }
    QPushButton* UpButton() const { return up_; }
    QPushButton* DownButton() const { return down_; }
    QPushButton* ToBoxButton() const { return toBox_; }
    QPushButton* ToListButton() const { return toList_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* ApplyButton() const { return apply_; }
    CAddApps& AddDialog() { return addApps_; }
    // The column width of a list and the rows it shows at once.
    int ColumnWidth(const QListWidget* view) const;
    int RowsPerPage(const QListWidget* view) const;

protected:
    // Drags rows of either list with the mouse.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape and the close box cancel.
    void reject() override;

private:
    // The opening steps of every DoModal.
    void OnInitDialog();
    // Both lists from the maps.
    void FillLists();
    // The file's first picture, its first pixel's colour transparent; null when it does not load.
    static QIcon LoadImageIntoList(const std::filesystem::path& file);
    void AdjustColumnWidths();
    // Drops the dragged row into the target list at the drop row.
    void DropItem(QListWidget* target);
    // Deletes the picture files of the programs deleted since the last Apply.
    void DeleteRemovedImages();
    void ApplyLayout();
    void LocalizeTexts();
    void MirrorForRightToLeft();
    void SetBoldFonts();
    // A row with the entry's text and picture.
    QListWidgetItem* MakeRow(const QString& text, const QIcon& icon) const;
    // The record behind a row's text; null when none.
    std::shared_ptr<FunctionInfo> RecordOf(const QListWidgetItem* row) const;
    // Marks a change that waits for Apply.
    void SetChanged();
    // Starts dragging the row of the list.
    void BeginDrag(QListWidget* source, int row);
    // The list whose rows lie under the global point, and the row there (-1 for none).
    QListWidget* ListAt(const QPoint& global, int& row) const;
    // Makes the row the list's selected and current one.
    static void Mark(QListWidget* view, int row);

    bool changed_ = false;
    CAddApps addApps_;
    FunctionMap names_;
    FunctionMap deleted_;
    BoxMap box_;
    QWidget* panel_ = nullptr;
    int boxCount_ = 0;
    int listCount_ = 0;
    std::map<const QListWidget*, int> columnWidths_;

    QListWidget* list_ = nullptr;    // 1074
    QListWidget* boxView_ = nullptr; // 1077
    QPushButton* add_ = nullptr;     // 1017
    QPushButton* delete_ = nullptr;  // 1016
    QPushButton* up_ = nullptr;      // 1080
    QPushButton* down_ = nullptr;    // 1076
    QPushButton* toBox_ = nullptr;   // 1085
    QPushButton* toList_ = nullptr;  // 1084
    QPushButton* ok_ = nullptr;      // 1
    QPushButton* cancel_ = nullptr;  // 2
    QPushButton* apply_ = nullptr;   // 1072
    QLabel* listTitle_ = nullptr;    // 1078
    QLabel* boxTitle_ = nullptr;     // 1079

    // Drag state.
    QListWidget* pressList_ = nullptr;
    int pressRow_ = -1;
    QPoint pressAt_;
    QListWidget* overList_ = nullptr;
    QListWidget* dragSource_ = nullptr;
    int dragRow_ = -1;
    int dropRow_ = -1;
    QLabel* dragImage_ = nullptr;
    bool dragging_ = false;
};
