#include "controls/CQVRAppListDlg.h"

#include "controls/DialogHook.h"
#include "controls/DialogSkin.h"
#include "controls/IDialogHost.h"
#include "controls/ProgramInfo.h"
#include "launch/ProgramLaunch.h"

#include "common/XmlText.h"
#include "plat/path.h"
#include "plat/text.h"
#include "plat/xml.h"

#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Control rectangles in client pixels: id, top, left, width, height.
struct Place {
    const char* id;
    int top, left, width, height;
};
constexpr Place kLayout[] = {
    {"1031", 35, 31, 51, 18},   {"1032", 35, 86, 51, 18},   {"1033", 35, 345, 51, 18},
    {"1030", 56, 24, 381, 182}, {"group", 24, 24, 381, 32}, {"1", 260, 265, 71, 22},
    {"2", 260, 340, 71, 22},
};

// A button with its translated text and control id.
QPushButton* button(QWidget* parent, const char* id, const wchar_t* english)
{
    auto* b = new QPushButton(QString::fromStdWString(DialogText(english)), parent);
    b->setObjectName(id);
    return b;
}

// The text after the last path separator.
std::wstring fileNameOf(const std::wstring& path)
{
    std::size_t at = path.find_last_of(L"/\\");
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

} // namespace

CQVRAppListDlg::CQVRAppListDlg(const std::wstring& listXml, QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QString::fromStdWString(DialogText(L"Application List")));
    setAutoFillBackground(true);
    auto* group = new QGroupBox(this);
    group->setObjectName("group");
    add_ = button(this, "1031", L"Add");
    delete_ = button(this, "1032", L"Delete");
    advance_ = button(this, "1033", L"Advance");
    delete_->setEnabled(false);
    advance_->setEnabled(false);
    list_ = new QTreeWidget(this);
    list_->setObjectName("1030");
    list_->setColumnCount(2);
    list_->setHeaderHidden(true);
    list_->header()->setStretchLastSection(false);
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setIconSize(QSize(24, 24));
    list_->setColumnWidth(0, 30);
    list_->setColumnWidth(1, kWideNameColumn);
    QFont font = list_->font();
    font.setPixelSize(15);
    font.setWeight(QFont::Normal);
    list_->setFont(font);
    ok_ = button(this, "1", L"OK");
    auto* cancel = button(this, "2", L"Cancel");
    QFont bold = ok_->font();
    bold.setBold(true);
    ok_->setFont(bold);
    cancel->setFont(bold);
    SkinDialog(*this);

    ReadList(listXml);
    for (auto& e : entries_)
        AddRow(*e);

    // The fixed layout of the dialog's client area.
    resize(435, 335);
    for (const Place& p : kLayout)
        if (QWidget* w = p.id == std::string_view("group") ? group : findChild<QWidget*>(p.id))
            w->setGeometry(p.left, p.top, p.width, p.height);
    group->lower();
    if (DialogHost()->IsRightToLeft())
        setLayoutDirection(Qt::RightToLeft);
    AdjustNameColumn();

    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(advance_, &QPushButton::clicked, this, [this] { OnAdvance(); });
    connect(ok_, &QPushButton::clicked, this, [this] {
        result_ = ListXml();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CQVRAppListDlg::~CQVRAppListDlg() = default;

// Every "/applicationlist/application": its three attributes and the name, location and cmdline.
void CQVRAppListDlg::ReadList(const std::wstring& listXml)
{
    if (listXml.empty())
        return;
    plat::xml::DocPtr doc = std::move(plat::xml::parseMemory(plat::toUtf8(listXml)).doc);
    if (!doc)
        return;
    for (xmlNode* node : plat::xml::selectAll(doc.get(), "/applicationlist/application")) {
        auto entry = std::make_unique<AppListEntry>();
        entry->id = plat::fromUtf8(plat::xml::attributeOr(node, "id"));
        entry->isdefault = plat::fromUtf8(plat::xml::attributeOr(node, "isdefault"));
        entry->nameonly = plat::fromUtf8(plat::xml::attributeOr(node, "nameonly"));
        for (xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (!plat::xml::isElement(child))
                continue;
            const std::string name = plat::xml::nameOf(child);
            std::wstring* field = name == "name"       ? &entry->name
                                  : name == "location" ? &entry->location
                                  : name == "cmdline"  ? &entry->cmdline
                                                       : nullptr;
            if (field != nullptr)
                *field = plat::fromUtf8(plat::xml::textOf(child));
        }
        entries_.push_back(std::move(entry));
    }
}

// A row with the entry's icon and name.
void CQVRAppListDlg::AddRow(AppListEntry& entry)
{
    entry.icon = ProgramInfo::IconOf(plat::toPath(entry.location));
    entry.imageIndex = list_->topLevelItemCount();
    auto* row = new QTreeWidgetItem(list_);
    row->setIcon(0, entry.icon);
    row->setText(1, QString::fromStdWString(entry.name));
}

// The entries in display order; every value escaped, so a name stays data.
std::wstring CQVRAppListDlg::ListXml() const
{
    std::wstring list;
    for (const auto& e : entries_) {
        std::wstring fields;
        XmlText::SetTagValue(fields, L"name", e->name);
        XmlText::SetTagValue(fields, L"location", e->location);
        XmlText::SetTagValue(fields, L"cmdline", e->cmdline);
        list += L"<application id=\"" + XmlText::EscapeAttribute(e->id) + L"\" isdefault=\"" +
                XmlText::EscapeAttribute(e->isdefault) + L"\" nameonly=\"" +
                XmlText::EscapeAttribute(e->nameonly) + L"\">" + fields + L"</application>";
    }
    return L"<applicationlist>" + list + L"</applicationlist>";
}

int CQVRAppListDlg::Selected() const
{
    QTreeWidgetItem* current = list_->selectedItems().isEmpty() ? nullptr : list_->selectedItems().front();
    return current != nullptr ? list_->indexOfTopLevelItem(current) : -1;
}

// Delete and Advance only for an entry that is not a default one.
void CQVRAppListDlg::OnSelectionChanged()
{
    const int row = Selected();
    const bool editable = row >= 0 && entries_[static_cast<std::size_t>(row)]->isdefault != L"1";
    delete_->setEnabled(editable);
    advance_->setEnabled(editable);
}

// Asks for a program and its command line; adds it once.
void CQVRAppListDlg::OnAdd()
{
    std::wstring title;
    XmlText::SetTagValue(title, L"title", DialogText(L"Add an Application"));
    std::wstring path;
    if (DialogHost()->ShowModalDlg(
            L"FILE_OPEN", L"<dlgdata>" + title + L"<filter>Application|*.desktop;*</filter></dlgdata>",
            path) == 0)
        return;
    std::wstring cmdline;
    DialogHost()->ShowModalDlg(L"DHTML_DLG", L"<dlgdata><screenid>pcscanappcmdline</screenid></dlgdata>",
                               cmdline);
    if (path.empty() || cmdline.empty() || !ProgramLaunch::IsProgram(plat::toPath(path)))
        return;
    for (const auto& e : entries_)
        if (e->location == path)
            return;
    auto entry = std::make_unique<AppListEntry>();
    entry->location = path;
    entry->cmdline = cmdline;
    entry->id = entry->name = fileNameOf(path);
    AddRow(*entry);
    entries_.push_back(std::move(entry));
    AdjustNameColumn();
}

// Removes the selected entry unless it is a default one.
void CQVRAppListDlg::OnDelete()
{
    const int row = Selected();
    if (row >= 0 && entries_[static_cast<std::size_t>(row)]->isdefault != L"1") {
        delete list_->takeTopLevelItem(row);
        entries_.erase(entries_.begin() + row);
    }
    AdjustNameColumn();
}

// Edits the selected entry's command line in the command-line popup.
void CQVRAppListDlg::OnAdvance()
{
    const int row = Selected();
    if (row < 0)
        return;
    AppListEntry& entry = *entries_[static_cast<std::size_t>(row)];
    if (entry.isdefault == L"1")
        return;
    std::wstring data;
    XmlText::SetTagValue(data, L"data", entry.cmdline);
    std::wstring cmdline;
    DialogHost()->ShowModalDlg(
        L"DHTML_DLG", L"<dlgdata><screenid>pcscanappcmdline</screenid>" + data + L"</dlgdata>", cmdline);
    // A cancelled popup answers nothing: the command line stays.
    if (!cmdline.empty())
        entry.cmdline = cmdline;
}

// 347 while every row fits, else 328.
void CQVRAppListDlg::AdjustNameColumn()
{
    const int rowHeight = std::max(1, list_->sizeHintForRow(0) > 0 ? list_->sizeHintForRow(0) : 24);
    const int visibleRows = std::max(1, (list_->height() - 2 * list_->frameWidth()) / rowHeight);
    list_->setColumnWidth(1, list_->topLevelItemCount() <= visibleRows ? kWideNameColumn : kNarrowNameColumn);
}

// Runs the dialog; a hook's OK is a press of OK.
int CQVRAppListDlg::DoModal()
{
    int answer = DialogHook<CQVRAppListDlg>::Run(*this);
    if (answer == 1 && result_.empty())
        result_ = ListXml();
    if (answer != 1)
        result_.clear();
    return answer;
}
