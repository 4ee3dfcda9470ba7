// The application list dialog: the programs a scan or fax arriving on the PC can be handed to,
// with their icons and names. The user adds a program with its command line, deletes one or edits
// its command line; default entries stay. Opened with the application list XML; after OK its
// result text is the list written back in the same form.
#pragma once

#include <QDialog>
#include <QIcon>

#include <memory>
#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;

// One application of the list.
struct AppListEntry {
    std::wstring id;
    std::wstring location;
    std::wstring name;
    QIcon icon;
    int imageIndex = 0;
    std::wstring isdefault = L"0";
    std::wstring cmdline;
    std::wstring nameonly;
};

class CQVRAppListDlg : public QDialog {
public:
    static constexpr int IDD = 352;
    static constexpr int kWideNameColumn = 347;
    static constexpr int kNarrowNameColumn = 328;

    CQVRAppListDlg(const std::wstring& listXml, QWidget* parent);
    ~CQVRAppListDlg() override;

    // Runs the dialog (or its test hook): 1 on OK, 2 on Cancel.
    int DoModal();
    // The list XML after OK; empty until then.
    const std::wstring& GetResultText() const { return result_; }
    // The entries in display order.
    const std::vector<std::unique_ptr<AppListEntry>>& Entries() const { return entries_; }
    // The list written as application list XML.
    std::wstring ListXml() const;

    // The buttons' work, for the user and for test hooks.
    void OnAdd();
    void OnDelete();
    void OnAdvance();
    QTreeWidget* List() const { return list_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* DeleteButton() const { return delete_; }
    QPushButton* AdvanceButton() const { return advance_; }
    QPushButton* OkButton() const { return ok_; }

private:
    // Reads the entries of the list XML; nothing from a text that does not parse.
    void ReadList(const std::wstring& listXml);
    // Appends a row for the entry.
    void AddRow(AppListEntry& entry);
    // Delete and Advance follow the selected entry.
    void OnSelectionChanged();
    // The name column narrows when the rows need the scroll bar.
    void AdjustNameColumn();
    // The selected entry's index; -1 without one.
    int Selected() const;

    std::vector<std::unique_ptr<AppListEntry>> entries_;
    QTreeWidget* list_ = nullptr;    // 1030
    QPushButton* add_ = nullptr;     // 1031
    QPushButton* delete_ = nullptr;  // 1032
    QPushButton* advance_ = nullptr; // 1033
    QPushButton* ok_ = nullptr;
    std::wstring result_;
};
