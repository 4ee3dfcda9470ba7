// The phonebook dialog: start-up, refresh, Add, Remove, edits and the selection report.
#include "CPhonebookDlg.h"

#include "controls/QVRMessageBox.h"
#include "faxcommon/FaxNumbers.h"
#include "faxcommon/LocalizeDialog.h"
#include "plat/msgloop.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QResizeEvent>

#include <algorithm>
#include <set>

namespace {

constexpr unsigned MB_OK = 0x0, MB_YESNO = 0x4, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
                   MB_DEFBUTTON2 = 0x100;
constexpr int IDYES = 6;

// Dialog units of the template's font in pixels at 96 DPI.
int dluX(int x)
{
    return x * 3 / 2;
}

// Vertical dialog units in pixels.
int dluY(int y)
{
    return y * 13 / 8;
}

// Whether the list shows an entry: its fax number must be one.
bool listable(const PhonebookEntry& e)
{
    return IsValidFaxNumber(e.businessFax.c_str(), false);
}

// An entry's id as the row's 32-bit item value, and back.
std::int32_t itemValue(std::uint64_t id)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(id));
}

// The id a row value stands for.
std::uint64_t idOf(std::int32_t value)
{
    return static_cast<std::uint32_t>(value);
}

} // namespace

// Lays out dialog 103 with its controls named by their ids and starts it.
CPhonebookDlg::CPhonebookDlg(PhonebookState& state, const faxloc::CLocalizerHelperAbs& localizer,
                             QWidget* parent)
    : QWidget(parent), state_(state), localizer_(localizer),
      window_([this](UINT message, plat::WPARAM, plat::LPARAM, plat::LRESULT& result) {
          if (message != WMU_BOOK_CHANGED)
              return false;
          BookChanged();
          result = 0;
          return true;
      })
{
    plat::serveWindowsOnQtLoop();
    window_.create();
    setObjectName(QString::number(IDD_PHONEBOOK));
    resize(dluX(163), dluY(153));
    auto* group = new QGroupBox(QStringLiteral(" Phonebook "), this);
    group->setObjectName(QStringLiteral("205"));
    group->hide();
    group_ = group;
    list_ = new CPhonebookList(this);
    list_->setObjectName(QStringLiteral("204"));
    list_->setWordWrap(false);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
    add_ = new QPushButton(QStringLiteral("Add"), this);
    add_->setObjectName(QStringLiteral("203"));
    remove_ = new QPushButton(QStringLiteral("Remove"), this);
    remove_->setObjectName(QStringLiteral("202"));
    edit_ = new QPushButton(QStringLiteral("Edit"), this);
    edit_->setObjectName(QStringLiteral("208"));
    edit_->hide();
    refresh_.setSingleShot(true);
    connect(&refresh_, &QTimer::timeout, this, [this] { RefreshList(); });
    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove_, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(edit_, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(list_, &CLVEditable::endEdit, this, [this](const LvEditNotify& n) { OnEndEdit(n); });
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { OnColumnClick(c); });
    OnInitDialog();
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnSelectionChanged(); });
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { OnSelectionChanged(); });
}

// The window's last steps: the mail program's events and source are let go when in use.
CPhonebookDlg::~CPhonebookDlg()
{
    refresh_.stop();
    if (state_.outlookSelected) {
        if (state_.unadviseOutlook)
            state_.unadviseOutlook();
        state_.outlook->Close();
    }
    window_.destroy();
}

// The mail program's book when selected, else the contacts folder, else the system book.
CPhonebookDlg::Source CPhonebookDlg::InUse() const
{
    if (state_.outlookSelected)
        return Source::Outlook;
    return state_.useWindowsContacts ? Source::Contacts : Source::Wab;
}

// The entries of the source in use (the system book remembers them when asked).
bool CPhonebookDlg::ReadAllInUse(PhonebookEntryArray& out, bool remember)
{
    out.clear();
    PhonebookEntryList list;
    switch (InUse()) {
    case Source::Outlook:
        if (FAILED(state_.outlook->ReadAll(list)))
            return false;
        break;
    case Source::Contacts:
        if (FAILED(state_.contacts->ReadAll(list)))
            return false;
        break;
    case Source::Wab:
        return state_.wab->ReadAll(&out, remember);
    }
    out.assign(list.begin(), list.end());
    return true;
}

// The entry of an id in the source in use.
bool CPhonebookDlg::GetById(std::uint64_t id, PhonebookEntry& entry)
{
    switch (InUse()) {
    case Source::Outlook:
        return SUCCEEDED(state_.outlook->GetById(id, entry));
    case Source::Contacts:
        return SUCCEEDED(state_.contacts->GetById(id, entry));
    case Source::Wab:
        return state_.wab->GetById(id, entry);
    }
    return false;
}

// Adds the entry to the source in use.
bool CPhonebookDlg::AddEntry(PhonebookEntry& entry)
{
    switch (InUse()) {
    case Source::Outlook:
        return SUCCEEDED(state_.outlook->Add(entry));
    case Source::Contacts:
        return SUCCEEDED(state_.contacts->Add(entry));
    case Source::Wab:
        return state_.wab->Add(entry);
    }
    return false;
}

// Writes the entry to the source in use.
bool CPhonebookDlg::UpdateEntry(std::uint64_t id, const PhonebookEntry& entry)
{
    switch (InUse()) {
    case Source::Outlook:
        return SUCCEEDED(state_.outlook->Update(id, entry));
    case Source::Contacts:
        return SUCCEEDED(state_.contacts->Update(id, entry));
    case Source::Wab:
        return state_.wab->Update(id, entry);
    }
    return false;
}

// Removes the entry from the source in use.
bool CPhonebookDlg::RemoveEntry(std::uint64_t id)
{
    switch (InUse()) {
    case Source::Outlook:
        return SUCCEEDED(state_.outlook->Remove(id));
    case Source::Contacts:
        return SUCCEEDED(state_.contacts->Remove(id));
    case Source::Wab:
        return state_.wab->Remove(id);
    }
    return false;
}

// Registers or unregisters the dialog with the watcher of the source in use (the mail program has none).
void CPhonebookDlg::Register(bool registerIt)
{
    switch (InUse()) {
    case Source::Outlook:
        break;
    case Source::Contacts:
        RegisterWindow(state_.contacts->Watcher(), Handle(), registerIt);
        break;
    case Source::Wab:
        RegisterWindow(state_.wab->Watcher(), Handle(), registerIt);
        break;
    }
}

// Start-up: texts, columns, the first usable source's entries, sorting by name, registration.
void CPhonebookDlg::OnInitDialog()
{
    state_.useWindowsContacts = true; // this system counts as version 6
    faxloc::LocalizeDialog(this, IDD_PHONEBOOK, PhonebookSatellite());
    faxloc::LocalizeDialog(this, IDD_PHONEBOOK, localizer_);
    const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    auto scaled = [dpi](int w) { return w * dpi / 96; };
    list_->InsertColumn(0, QString::fromStdWString(PhonebookString(localizer_, IDS_COLUMN_NUMBER)),
                        scaled(30));
    list_->InsertColumn(1, QString::fromStdWString(PhonebookString(localizer_, IDS_COLUMN_NAME)), scaled(94));
    list_->InsertColumn(2, QString::fromStdWString(PhonebookString(localizer_, IDS_COLUMN_FAX)), scaled(84));
    list_->SetColumnType(0, 0);
    list_->SetColumnType(1, 1);
    list_->SetColumnType(2, 3);

    PhonebookEntryArray entries;
    if (state_.outlookSelected) {
        PhonebookEntryList read;
        if (FAILED(state_.outlook->Open()))
            state_.outlookSelected = false;
        else if (!state_.adviseOutlook || !state_.adviseOutlook()) {
            state_.outlook->Close();
            state_.outlookSelected = false;
        } else if (FAILED(state_.outlook->ReadAll(read))) {
            state_.outlook->Close();
            state_.outlookSelected = false;
        } else
            entries.assign(read.begin(), read.end());
    }
    if (!state_.outlookSelected && state_.useWindowsContacts) {
        PhonebookEntryList read;
        if (FAILED(state_.contacts->Open()))
            state_.useWindowsContacts = false;
        else if (FAILED(state_.contacts->ReadAll(read))) {
            state_.contacts->Close();
            state_.useWindowsContacts = false;
        } else
            entries.assign(read.begin(), read.end());
    }
    if (!state_.outlookSelected && !state_.useWindowsContacts)
        state_.wab->ReadAll(&entries, true);
    for (const auto& e : entries)
        if (listable(e))
            AppendRow(e);
    list_->SetSortState(3);
    list_->Renumber();
    Register(true);
}

// Appends the entry's row; its index.
int CPhonebookDlg::AppendRow(const PhonebookEntry& entry)
{
    const int row = list_->rowCount();
    list_->insertRow(row);
    list_->SetCellText(row, 0, QString::number(row + 1));
    list_->SetCellText(row, 1, QString::fromStdWString(entry.name));
    list_->SetCellText(row, 2, QString::fromStdWString(entry.businessFax));
    list_->SetItemData(row, itemValue(entry.id));
    return row;
}

// Restarts the one-shot refresh timer.
void CPhonebookDlg::BookChanged()
{
    refresh_.start(500);
}

// Deletes every row.
void CPhonebookDlg::Clear()
{
    list_->setRowCount(0);
    OnSelectionChanged();
}

// The refresh: the rows follow the source's removed, kept and added entries, in place.
void CPhonebookDlg::RefreshList()
{
    refresh_.stop();
    ++refreshes_;
    list_->setUpdatesEnabled(false);
    PhonebookEntryArray removed, kept, added;
    bool read = true;
    if (InUse() == Source::Wab) {
        read = state_.wab->ReadChanges(&removed, &kept, &added);
    } else {
        PhonebookEntryArray all, rows;
        read = ReadAllInUse(all, false);
        if (read) {
            for (int r = 0; r < list_->rowCount(); ++r) {
                const std::uint64_t id = idOf(list_->ItemData(r));
                if (id == 0)
                    continue;
                PhonebookEntry e;
                if (GetById(id, e))
                    rows.push_back(e);
                else {
                    PhonebookEntry gone;
                    gone.id = id;
                    removed.push_back(gone);
                }
            }
            auto byId = [](const PhonebookEntry& a, const PhonebookEntry& b) { return a.id < b.id; };
            std::stable_sort(all.begin(), all.end(), byId);
            std::stable_sort(rows.begin(), rows.end(), byId);
            std::set<std::uint64_t> rowIds, keptIds;
            for (const auto& e : rows)
                rowIds.insert(e.id);
            for (const auto& e : all)
                if (rowIds.count(e.id)) {
                    kept.push_back(e);
                    keptIds.insert(e.id);
                }
            for (const auto& e : all)
                if (!keptIds.count(e.id))
                    added.push_back(e);
            for (const auto& e : rows)
                if (!keptIds.count(e.id))
                    removed.push_back(e);
        }
    }
    bool sort = false, renumber = false;
    if (read) {
        for (auto it = added.rbegin(); it != added.rend(); ++it)
            if (listable(*it)) {
                AppendRow(*it);
                sort = renumber = true;
            }
        for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
            int row = list_->FindItem(itemValue(it->id));
            if (listable(*it)) {
                if (row < 0) {
                    row = AppendRow(*it);
                    sort = renumber = true;
                }
                const QString name = QString::fromStdWString(it->name),
                              number = QString::fromStdWString(it->businessFax);
                if (list_->CellText(row, 1) != name) {
                    list_->SetCellText(row, 1, name);
                    sort = renumber = true;
                }
                if (list_->CellText(row, 2) != number) {
                    list_->SetCellText(row, 2, number);
                    sort = renumber = true;
                }
            } else if (row >= 0) {
                list_->removeRow(row);
                sort = renumber = true;
            }
        }
        for (auto it = removed.rbegin(); it != removed.rend(); ++it)
            if (int row = list_->FindItem(itemValue(it->id)); row >= 0) {
                list_->removeRow(row);
                renumber = true;
            }
    }
    if (sort)
        list_->SetSortState(7);
    if (renumber)
        list_->Renumber();
    list_->setUpdatesEnabled(true);
}

// Add: a new recipient with the first free "New Recipient" name and the placeholder number, last
// in the unsorted list, its name cell open.
void CPhonebookDlg::OnAdd()
{
    PhonebookEntryArray entries;
    const bool read = ReadAllInUse(entries, false);
    if (InUse() == Source::Wab && !read)
        return;
    Register(false);
    const std::wstring base = PhonebookString(localizer_, IDS_NEW_RECIPIENT);
    std::wstring name = base;
    auto taken = [&entries](const std::wstring& n) {
        return std::any_of(entries.begin(), entries.end(),
                           [&n](const PhonebookEntry& e) { return e.name == n; });
    };
    for (int i = 1; taken(name); ++i)
        name = faxloc::FormatText(L"%s%d", base, i);
    PhonebookEntry entry;
    entry.name = name;
    entry.businessFax = PhonebookString(localizer_, IDS_NUMBER_PLACEHOLDER);
    if (AddEntry(entry)) {
        const int row = AppendRow(entry);
        list_->SetSortState(0);
        list_->EditCell(row, 1);
    }
    Register(true);
}

// An edit ended: a changed name or number is checked and written, or refused with a message and
// the cell opened again.
void CPhonebookDlg::OnEndEdit(const LvEditNotify& n)
{
    if (!n.hasText || n.item < 0 || (n.subItem != 1 && n.subItem != 2))
        return;
    const int row = n.item;
    const QString name = n.subItem == 1 ? n.text : list_->CellText(row, 1);
    const QString number = n.subItem == 2 ? n.text : list_->CellText(row, 2);
    int refusal = 0;
    if (name.isEmpty() || number.size() < 3 || number.size() > 45)
        refusal = IDS_ADDRESS_INCORRECT;
    for (int r = 0; !refusal && r < list_->rowCount(); ++r)
        if (r != row && list_->CellText(r, 1) == name && list_->CellText(r, 2) == number)
            refusal = IDS_ADDRESS_EXISTS;
    if (!refusal) {
        const std::uint64_t id = idOf(list_->ItemData(row));
        PhonebookEntry entry;
        if (GetById(id, entry)) {
            entry.name = name.toStdWString();
            entry.businessFax = number.toStdWString();
            Register(false);
            const bool written = UpdateEntry(id, entry);
            Register(true);
            if (written) {
                list_->SetCellText(row, 1, name);
                list_->SetCellText(row, 2, number);
                list_->SetItemData(row, itemValue(entry.id));
                return;
            }
        }
        refusal = InUse() == Source::Outlook ? IDS_CANNOT_MODIFY_MAIL : IDS_CANNOT_MODIFY;
    }
    ShowError(refusal);
    list_->ReopenEdit();
}

// Shows the text in a message box with the error icon and OK, owned by the host's window.
void CPhonebookDlg::ShowError(int stringId)
{
    QVRMessageBox box(window(), L"Error", PhonebookString(localizer_, stringId), MB_OK | MB_ICONERROR, L"");
    box.DoModal();
}

// Remove: the selected rows, after Yes, from the last to the first.
void CPhonebookDlg::OnRemove()
{
    if (InUse() == Source::Wab) {
        PhonebookEntryArray entries;
        if (!state_.wab->ReadAll(&entries, false))
            return;
    }
    Register(false);
    int selected = static_cast<int>(list_->selectionModel()->selectedRows().size());
    const std::wstring question =
        faxloc::FormatText(PhonebookString(localizer_, IDS_REMOVE_QUESTION), selected);
    if (list_->rowCount() > 0 && selected > 0) {
        QVRMessageBox box(window(), PhonebookString(localizer_, IDS_REMOVE), question,
                          MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, L"");
        if (box.DoModal() == IDYES)
            for (int r = list_->rowCount() - 1; r >= 0 && selected > 0; --r)
                if (list_->selectionModel()->isRowSelected(r, QModelIndex()) &&
                    RemoveEntry(idOf(list_->ItemData(r)))) {
                    list_->removeRow(r);
                    --selected;
                }
    }
    Register(true);
    list_->Renumber();
}

// Edit: the fax number of the one selected row.
void CPhonebookDlg::OnEdit()
{
    const auto rows = list_->selectionModel()->selectedRows();
    if (rows.size() == 1)
        list_->EditCell(rows.front().row(), 2);
}

// A header click: the column's descending state, or its ascending one when it was descending.
void CPhonebookDlg::OnColumnClick(int column)
{
    if (column < 0 || column > 2)
        return;
    const auto ascending = static_cast<std::uint16_t>(1 + 2 * column),
               descending = static_cast<std::uint16_t>(2 + 2 * column);
    list_->SetSortState(list_->SortState() == descending ? ascending : descending);
    if (column != 0)
        list_->Renumber();
}

// Looks at the rows once the list has finished its change and reports each row whose selection
// changed (or whose focus changed while it is selected), those losing their selection first, each
// with the count after it.
void CPhonebookDlg::OnSelectionChanged()
{
    if (selectionPending_)
        return;
    selectionPending_ = true;
    QTimer::singleShot(0, this, [this] {
        selectionPending_ = false;
        std::map<std::int32_t, bool> now;
        QItemSelectionModel* model = list_->selectionModel();
        const int current = list_->currentIndex().isValid() ? list_->currentRow() : -1;
        struct Change {
            int row;
            bool selected;
            int delta;
        };
        std::vector<Change> losing, others;
        int count = 0;
        for (int r = 0; r < list_->rowCount(); ++r) {
            const std::int32_t value = list_->ItemData(r);
            const bool sel = model->isRowSelected(r, QModelIndex());
            now[value] = sel;
            auto old = selected_.find(value);
            const bool was = old != selected_.end() && old->second;
            count += was ? 1 : 0;
            const bool focusNow = r == current;
            const bool focusWas = hasFocused_ && focused_ == value;
            if (!was && !sel)
                continue;
            if (was && !sel)
                losing.push_back({r, false, -1});
            else if (!was && sel)
                others.push_back({r, true, +1});
            else if (focusNow != focusWas)
                others.push_back({r, true, 0});
        }
        selected_ = std::move(now);
        hasFocused_ = current >= 0;
        focused_ = hasFocused_ ? list_->ItemData(current) : 0;
        for (const auto* changes : {&losing, &others})
            for (const Change& c : *changes) {
                count += c.delta;
                emit itemSelected(c.row, c.selected, count);
            }
        edit_->setEnabled(model->selectedRows().size() == 1);
    });
}

// The list and the group box follow the dialog's size; the buttons keep their place from the left
// and move with the bottom edge.
void CPhonebookDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    const int bottom = dluY(153 - 135);
    list_->setGeometry(0, 0, w, std::max(0, h - bottom));
    group_->setGeometry(dluX(78), dluY(111), std::max(0, w - dluX(78)), std::max(0, h - dluY(111)));
    const int top = h - dluY(153 - 139), bh = dluY(14), bw = dluX(50);
    add_->setGeometry(dluX(3), top, bw, bh);
    remove_->setGeometry(dluX(57), top, bw, bh);
    edit_->setGeometry(dluX(113), top, bw, bh);
}
