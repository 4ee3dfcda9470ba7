// Dialog 103 of the phonebook control: the recipient list ("#", "Name", "Fax Number") of the
// address book in use, with Add, Remove and in-place editing, kept in step with the book by a
// one-shot 500 ms refresh after each change report.
#pragma once
#include "CContactsBook.h"
#include "CLVSortable.h"
#include "COutlookBook.h"
#include "CSKWABook.h"
#include "PhonebookText.h"

#include "plat/msgwindow.h"

#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

using CPhonebookList = CLVSortable<CLVEditable>;

// What the dialog shares with its control: the three sources and the choice between them.
struct PhonebookState {
    CSKWABook* wab = nullptr;
    COutlookBook* outlook = nullptr;
    CContactsBook* contacts = nullptr;
    bool outlookSelected = false;
    bool useWindowsContacts = false;
    // Connects and disconnects the control's sink to the mail program's item events.
    std::function<bool()> adviseOutlook;
    std::function<void()> unadviseOutlook;
};

class CPhonebookDlg : public QWidget {
    Q_OBJECT
public:
    // Starts the dialog: chooses the source, fills the list and registers for its changes.
    CPhonebookDlg(PhonebookState& state, const faxloc::CLocalizerHelperAbs& localizer,
                  QWidget* parent = nullptr);
    // Disconnects the mail program's events and closes its source when it is in use.
    ~CPhonebookDlg() override;

    CPhonebookList* List() const { return list_; }
    // The window the change watchers post WMU_BOOK_CHANGED to.
    plat::HWND Handle() const { return window_.handle(); }
    // A change report: the refresh runs 500 ms after the last one.
    void BookChanged();
    // Empties the list (a switch of source).
    void Clear();

    static constexpr int kRefreshTimer = 123;
    // How many refreshes ran (for the tests).
    int RefreshCount() const { return refreshes_; }

signals:
    // A row's selection changed, or its focus while it is selected: the row, whether it is
    // selected now and the number of selected rows after the change.
    void itemSelected(int row, bool selected, int count);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Source { Outlook, Contacts, Wab };
    Source InUse() const;
    // The operations on the source in use: success or failure.
    bool ReadAllInUse(PhonebookEntryArray& out, bool remember);
    bool GetById(std::uint64_t id, PhonebookEntry& entry);
    bool AddEntry(PhonebookEntry& entry);
    bool UpdateEntry(std::uint64_t id, const PhonebookEntry& entry);
    bool RemoveEntry(std::uint64_t id);
    // Registers or unregisters the dialog with the watcher of the source in use.
    void Register(bool registerIt);

    void OnInitDialog();
    void RefreshList();
    void OnAdd();
    void OnRemove();
    void OnEdit();
    void OnEndEdit(const LvEditNotify& n);
    void OnColumnClick(int column);
    // Fires itemSelected for the rows whose selection or focus changed since the last look.
    void OnSelectionChanged();
    // A row at the end with its number, name, fax number and item value.
    int AppendRow(const PhonebookEntry& entry);
    // A message box with the error icon and OK.
    void ShowError(int stringId);

    PhonebookState& state_;
    const faxloc::CLocalizerHelperAbs& localizer_;
    CPhonebookList* list_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* edit_ = nullptr;
    QWidget* group_ = nullptr;
    QTimer refresh_;
    plat::MessageWindow window_;
    // The last look at the rows by item value: selected, and focused.
    std::map<std::int32_t, bool> selected_;
    std::int32_t focused_ = 0;
    bool hasFocused_ = false;
    bool selectionPending_ = false;
    int refreshes_ = 0;
};
