#include "appbox/CAddApps.h"

#include "appbox/AppBoxResources.h"
#include "appbox/FixedLayout.h"
#include "appbox/writeBMP.h"
#include "common/FileUtil.h"
#include "controls/CListBoxST.h"
#include "controls/DialogHook.h"
#include "controls/DialogSkin.h"
#include "controls/IDialogHost.h"
#include "controls/MirrorControl.h"
#include "controls/ProgramInfo.h"
#include "controls/SystemDialogs.h"
#include "launch/ProgramLaunch.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <filesystem>

namespace {

const wchar_t kCaption[] = L"Add Application";
const wchar_t kTooLong[] = L"Application name should not be more than 100 characters.";
const wchar_t kTooShort[] = L"Application name should be more than 2 characters.";
const wchar_t kDuplicate[] = L"An application with this name already exists, Please choose a different name.";
const wchar_t kNoIcon[] = L"No icon is selected,Please select an icon.";
const wchar_t kForbidden[] = L"An application name can not contain following characters";
const wchar_t kForbiddenList[] = L"\n\t & * : \" | / \\ <> ?";
const wchar_t kForbiddenChars[] = L"\"&*:|/\\<>?";
// The field's own limit, checked before anything is written.
const wchar_t kFieldLimit[] = L"Enter no more than 80 characters.";
const wchar_t kPathFieldLimit[] = L"Enter no more than 1024 characters.";
const wchar_t kNotWritten[] = L"The application's icon could not be saved.";

// A push button with a text.
QPushButton* button(QWidget* parent, const wchar_t* text)
{
    auto* b = new QPushButton(QString::fromWCharArray(text), parent);
    b->setAutoDefault(false);
    return b;
}

// A label with a text.
QLabel* label(QWidget* parent, const wchar_t* text, const char* name)
{
    auto* l = new QLabel(QString::fromWCharArray(text), parent);
    l->setObjectName(name);
    return l;
}

} // namespace

// Builds the controls of the template; every DoModal opens them anew.
CAddApps::CAddApps(QWidget* parent) : QDialog(parent)
{
    setObjectName("CAddApps");
    setWindowTitle(QString::fromWCharArray(kCaption));
    label(this, L"Application Path", "1080");
    pathEdit_ = new QLineEdit(this);
    pathEdit_->setObjectName("1061");
    pathEdit_->setReadOnly(true);
    browse_ = button(this, L"Browse...");
    browse_->setObjectName("1072");
    label(this, L"Application Info.", "1081");
    label(this, L"Name :", "1082");
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName("1040");
    // Typing stops at the limit; a description set into the field may be longer.
    nameEdit_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(?s).{0,%1}").arg(kNameLimit)), nameEdit_));
    label(this, L"Icon :", "1083");
    preview_ = new QLabel(this);
    preview_->setObjectName("1084");
    prev_ = button(this, L"");
    prev_->setObjectName("1087");
    iconList_ = new QListWidget(this);
    iconList_->setObjectName("1085");
    iconList_->setViewMode(QListView::IconMode);
    iconList_->setFlow(QListView::LeftToRight);
    iconList_->setWrapping(false);
    iconList_->setMovement(QListView::Static);
    iconList_->setSelectionMode(QAbstractItemView::SingleSelection);
    iconList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    iconList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    iconDrawer_ = new CListBoxST(iconList_);
    iconDrawer_->SetImageList(&pageIcons_);
    iconList_->setItemDelegate(iconDrawer_);
    next_ = button(this, L"");
    next_->setObjectName("1086");
    ok_ = button(this, L"OK");
    ok_->setObjectName("1");
    ok_->setDefault(true);
    cancel_ = button(this, L"Cancel");
    cancel_->setObjectName("2");

    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(next_, &QPushButton::clicked, this, [this] { OnNextPage(); });
    connect(prev_, &QPushButton::clicked, this, [this] { OnPrevPage(); });
    connect(iconList_, &QListWidget::currentRowChanged, this, [this] { OnIconSelChange(); });
}

CAddApps::~CAddApps() = default;

// Keeps the names only.
void CAddApps::SetFunctionMap(FunctionMap names)
{
    knownNames_.clear();
    for (const auto& [name, info] : names)
        knownNames_.emplace(name, 0);
}

// Opens the dialog and runs it, or lets the test hook answer.
int CAddApps::DoModal()
{
    OnInitDialog();
    return DialogHook<CAddApps>::Run(*this);
}

// Empty fields, skin, page buttons, layout, texts and fonts; OK waits for a browse with icons.
void CAddApps::OnInitDialog()
{
    applicationPath_.clear();
    applicationName_.clear();
    entryId_.clear();
    imageFilePath_.clear();
    pathEdit_->clear();
    nameEdit_->clear();
    SkinDialog(*this);
    SetButtonBitmaps(next_, 372, 373, 374);
    SetButtonBitmaps(prev_, 375, 371, 328);
    if (DialogHost()->IsRightToLeft())
        MirrorForRightToLeft();
    else
        setLayoutDirection(Qt::LeftToRight);
    ApplyLayout();
    allIcons_.clear();
    pageIcons_.clear();
    iconList_->clear();
    iconList_->setGridSize(QSize(CListBoxST::IconSize() + 12, CListBoxST::IconSize() + 9));
    preview_->clear();
    next_->setEnabled(false);
    prev_->setEnabled(false);
    ok_->setEnabled(false);
    LocalizeTexts();
    SetBoldFonts();
    PlaceControl(*this, iconList_, {182, 88, 260, 42});
}

// The fixed layout of 410 x 330 pixels.
void CAddApps::ApplyLayout()
{
    static const std::map<std::string, ControlPlace> layout = {
        {"1080", {24, 24, 362, 18}},  {"1061", {42, 24, 271, 22}},  {"1072", {42, 300, 88, 22}},
        {"1081", {87, 24, 362, 18}},  {"1082", {105, 58, 60, 22}},  {"1040", {105, 118, 270, 20}},
        {"1083", {135, 58, 60, 20}},  {"1084", {135, 118, 32, 32}}, {"1087", {198, 58, 30, 12}},
        {"1085", {182, 88, 270, 42}}, {"1086", {198, 358, 30, 12}}, {"1", {254, 244, 71, 22}},
        {"2", {254, 320, 71, 22}}};
    ApplyFixedLayout(*this, QSize(410, 330), layout);
}

// The caption and the fixed texts in the user's language, from their English texts at every opening.
void CAddApps::LocalizeTexts()
{
    static const std::pair<const char*, const wchar_t*> texts[] = {{"1", L"OK"},
                                                                   {"2", L"Cancel"},
                                                                   {"1072", L"Browse..."},
                                                                   {"1080", L"Application Path"},
                                                                   {"1081", L"Application Info."},
                                                                   {"1082", L"Name :"},
                                                                   {"1083", L"Icon :"}};
    setWindowTitle(QString::fromStdWString(DialogText(kCaption)));
    for (const auto& [name, english] : texts) {
        const QString text = QString::fromStdWString(DialogText(english));
        if (auto* b = findChild<QPushButton*>(name))
            b->setText(text);
        else if (auto* l = findChild<QLabel*>(name))
            l->setText(text);
    }
}

// Right-to-left layout for the dialog and every control but OK and Cancel, placed mirrored.
void CAddApps::MirrorForRightToLeft()
{
    setLayoutDirection(Qt::RightToLeft);
    ok_->setLayoutDirection(Qt::LeftToRight);
    cancel_->setLayoutDirection(Qt::LeftToRight);
}

// OK, Cancel, Browse and two labels in bold.
void CAddApps::SetBoldFonts()
{
    QFont bold = ok_->font();
    bold.setWeight(QFont::Bold);
    for (const char* name : {"1", "2", "1080", "1081", "1072"})
        if (auto* w = findChild<QWidget*>(name))
            w->setFont(bold);
}

// Asks for a program; one that is a program shows its icons, every choice proposes a name.
void CAddApps::OnBrowse()
{
    SystemDialogs::FileRequest request;
    std::wstring description;
    request.filter = DialogHost()->GetLocalizedText(L"Application", description)
                         ? description
                         : std::wstring(L"Application");
    request.filter += L"|*.desktop;*|";
    std::wstring chosen;
    if (!SystemDialogs::ChooseFile(this, request, chosen))
        return;
    const std::filesystem::path file(plat::toUtf8(chosen));
    std::wstring path = chosen;
    if (ProgramLaunch::IsProgram(file)) {
        applicationPath_ = path;
        pathEdit_->setText(QString::fromStdWString(applicationPath_));
        nameEdit_->clear();
        CollectIcons(applicationPath_);
        currentPage_ = 1;
        const int count = static_cast<int>(allIcons_.size());
        pageCount_ = count / kIconsPerPage + (count % kIconsPerPage != 0 ? 1 : 0);
        next_->setEnabled(count > kIconsPerPage);
        prev_->setEnabled(false);
        FillPage();
        ok_->setEnabled(true);
    }
    FillNameFromVersion(path, plat::fromUtf8(file.stem().string()));
}

// The program's icons; none gives the application icon alone.
void CAddApps::CollectIcons(const std::wstring& path)
{
    allIcons_.clear();
    for (const QIcon& icon : ProgramInfo::IconsOf(std::filesystem::path(plat::toUtf8(path))))
        if (!icon.isNull())
            allIcons_.push_back(icon);
    if (allIcons_.empty())
        allIcons_.push_back(ProgramInfo::DefaultIcon());
}

// A desktop entry's name.
bool CAddApps::GetFileDescription(const std::wstring& path, std::wstring& description)
{
    return ProgramLaunch::FileDescription(std::filesystem::path(plat::toUtf8(path)), description);
}

// The description when there is one to read, else the file title.
void CAddApps::FillNameFromVersion(const std::wstring& path, const std::wstring& fileTitle)
{
    std::wstring description;
    const std::wstring& name = GetFileDescription(path, description) ? description : fileTitle;
    nameEdit_->setText(QString::fromStdWString(name));
}

// The page's icons, the first selected and shown.
void CAddApps::FillPage()
{
    const std::size_t first = static_cast<std::size_t>(currentPage_ - 1) * kIconsPerPage;
    const std::size_t end = std::min(first + kIconsPerPage, allIcons_.size());
    pageIcons_.clear();
    iconList_->clear();
    for (std::size_t i = first; i < end; ++i) {
        pageIcons_.push_back(allIcons_[i]);
        iconList_->addItem(QString());
    }
    if (!pageIcons_.empty())
        iconList_->setCurrentRow(0);
    OnIconSelChange();
    iconList_->viewport()->update();
}

// Shows the next page; the last one disables next.
void CAddApps::OnNextPage()
{
    prev_->setEnabled(true);
    if (currentPage_ >= pageCount_)
        return;
    ++currentPage_;
    FillPage();
    if (currentPage_ >= pageCount_)
        next_->setEnabled(false);
}

// Shows the previous page; the first one disables previous.
void CAddApps::OnPrevPage()
{
    next_->setEnabled(true);
    if (currentPage_ < 2)
        return;
    --currentPage_;
    FillPage();
    if (currentPage_ == 1)
        prev_->setEnabled(false);
}

// The preview shows the selected icon of the page.
void CAddApps::OnIconSelChange()
{
    const int row = iconList_->currentRow();
    if (row < 0 || row >= static_cast<int>(pageIcons_.size())) {
        preview_->clear();
        return;
    }
    preview_->setPixmap(pageIcons_[static_cast<std::size_t>(row)].pixmap(32, 32));
}

// Shows the message with the error icon.
void CAddApps::Refuse(const std::wstring& text, bool focusName)
{
    DialogHost()->ShowMessageBox(text, IDialogHost::kIconError, nullptr);
    if (focusName)
        nameEdit_->setFocus();
}

// Checks the name and the icon first; only an accepted name takes an id and writes its bitmap.
void CAddApps::OnOK()
{
    entryId_.clear();
    const std::wstring name = nameEdit_->text().toStdWString();
    if (name.size() > 100)
        return Refuse(DialogText(kTooLong), true);
    if (name.size() < 3)
        return Refuse(DialogText(kTooShort), true);
    if (knownNames_.count(name) != 0)
        return Refuse(DialogText(kDuplicate), true);
    const int row = iconList_->currentRow();
    if (row < 0 || row >= static_cast<int>(pageIcons_.size()))
        return Refuse(DialogText(kNoIcon), false);
    const std::wstring folder = FileUtil::GetAllUsersFolder() + L"/CommonApps/images/";
    if (!FileUtil::FileExists(folder))
        FileUtil::CreateParentFolder(folder);
    if (name.find_first_of(kForbiddenChars) != std::wstring::npos)
        return Refuse(DialogText(kForbidden) + kForbiddenList, true);
    if (name.size() > static_cast<std::size_t>(kNameLimit))
        return Refuse(DialogText(kFieldLimit), true);
    const std::wstring path = pathEdit_->text().toStdWString();
    if (path.size() > static_cast<std::size_t>(kPathLimit))
        return Refuse(DialogText(kPathFieldLimit), false);
    const std::wstring id = std::to_wstring(LastFunctionId + 1);
    const std::wstring image = folder + name + id + L".bmp";
    if (!IconToBitmapFile(pageIcons_[static_cast<std::size_t>(row)], image))
        return Refuse(DialogText(kNotWritten), false);
    LastFunctionId += 1;
    entryId_ = id;
    imageFilePath_ = image;
    applicationName_ = name;
    applicationPath_ = path;
    accept();
}

// The icon on RGB(242, 242, 242), 30 x 30 pixels, written as a bitmap file.
bool CAddApps::IconToBitmapFile(const QIcon& icon, const std::wstring& fileName)
{
    QImage bitmap(kIconSide, kIconSide, QImage::Format_RGB32);
    bitmap.fill(QColor(242, 242, 242));
    {
        QPainter painter(&bitmap);
        icon.paint(&painter, QRect(0, 0, kIconSide, kIconSide));
    }
    return writeBMP(bitmap, std::filesystem::path(plat::toUtf8(fileName)));
}
