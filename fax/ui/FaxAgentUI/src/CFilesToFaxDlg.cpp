// The "Send by Fax" dialog.
#include "CFilesToFaxDlg.h"

#include <controls/DialogHook.h>
#include <controls/QVRMessageBox.h>
#include <controls/SystemDialogs.h>
#include <faxcommon/LocalizeDialog.h>

#include <QBoxLayout>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QScreen>

namespace faxagentui {

namespace {

constexpr int kDialogId = 201;
constexpr int kStrServerPattern = 101;
constexpr int kStrFilter = 102;
constexpr int kStrPrintFailed = 104;
constexpr int kStrFileRefused = 105;
constexpr int kStrFileHeader = 107;
constexpr int kStrFolderHeader = 108;
constexpr unsigned kErrorBox = 0x10; // OK button, error icon

const faxloc::StringEntry kStrings[] = {
    {kStrServerPattern, L"%s on %s"},
    {kStrFilter, L"All Files (*.*)|*.*||"},
    {kStrPrintFailed, L"Failed to print files.\nError code %.8Xh"},
    {kStrFileRefused, L"Failed to access file:\n%s\nError code %.8Xh"},
    {kStrFileHeader, L"File name"},
    {kStrFolderHeader, L"Folder name"},
};

QPushButton* button(QWidget* parent, int id, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    return b;
}

} // namespace

CFilesToFaxDlg::CFilesToFaxDlg()
    : faxui::CHelpWindowT<CFilesToFaxDlgBase>(kTopicSendByFax), localizer_(faxloc::ThisModule())
{
    static const bool registered = [] {
        faxloc::RegisterStringTable(kStrings);
        return true;
    }();
    (void)registered;
    localizer_.LoadForPreferredLanguages();
    CoCreateInstance(CLSID_FaxAgent, nullptr, CLSCTX_ALL, agent_);

    setWindowTitle(QStringLiteral("Send by Fax"));
    setSizeGripEnabled(false);
    list_ = new CFileListViewCtrl(this);
    list_->setObjectName(QStringLiteral("202"));
    add_ = button(this, 203, "Add file ...");
    remove_ = button(this, 204, "Remove file");
    printers_ = new CFaxPrinterComboBox(this);
    printers_->setObjectName(QStringLiteral("206"));
    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("207"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    help_ = button(this, faxui::IDHELP, "Help");
    start_ = button(this, 205, "Start");
    start_->setDefault(true);
    close_ = button(this, 208, "Close");

    // The list grows both ways, the rule and the printer box in width; the buttons stay below.
    auto* files = new QHBoxLayout;
    files->addWidget(add_);
    files->addWidget(remove_);
    files->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(help_);
    bottom->addWidget(printers_, 1);
    bottom->addWidget(start_);
    bottom->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(files);
    layout->addWidget(rule);
    layout->addLayout(bottom);
    resize(578, 372);

    ConnectHelpButton(help_);
    connect(add_, &QPushButton::clicked, this, [this] { OnAddFile(); });
    connect(remove_, &QPushButton::clicked, this, [this] { OnRemoveFile(); });
    connect(start_, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(close_, &QPushButton::clicked, this, [this] { done(kEndClose); });
    connect(list_, &CFileListViewCtrl::ItemsChanged, this, [this] { UpdateButtons(); });
    connect(printers_, &QComboBox::currentIndexChanged, this, [this] { UpdateButtons(); });
}

CFilesToFaxDlg::~CFilesToFaxDlg() = default;

std::wstring CFilesToFaxDlg::text(int id) const
{
    faxloc::CLocalizedString s(&localizer_);
    s.Load(id);
    return s.Text();
}

void CFilesToFaxDlg::Initialize()
{
    if (initialized_)
        return;
    initialized_ = true;
    faxloc::LocalizeDialog(this, kDialogId, localizer_);
    list_->InitColumns(QString::fromStdWString(text(kStrFileHeader)), QString::fromStdWString(text(kStrFolderHeader)));
    printers_->InitImageList();
    printers_->SetTextPattern(text(kStrServerPattern));
    if (agent_) {
        printers_->Fill(agent_.get());
        printers_->setCurrentIndex(printers_->count() > 0 ? 0 : -1);
    }
    // The last item that matches the preselected printer, by its text or its printer's name.
    if (!printerName_.empty())
        for (int i = 0; i < printers_->count(); ++i)
            if (printers_->itemText(i).toStdWString() == printerName_ ||
                printers_->Records()[static_cast<std::size_t>(i)].name == printerName_)
                printers_->setCurrentIndex(i);
    printers_->setVisible(!(flags_ & ShowDialogFlag_NoPrinterSelection));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("printer")));
    for (const std::wstring& file : initialFiles_)
        list_->AddFile(file);
    // Files given by the caller and not to be changed: no adding, removing or dropping.
    const bool fixedFiles = (flags_ & ShowDialogFlag_NoChangeFiles) && !initialFiles_.empty();
    add_->setVisible(!fixedFiles);
    remove_->setVisible(!fixedFiles);
    list_->SetAcceptFileDrops(!fixedFiles);
    help_->setVisible(!(flags_ & ShowDialogFlag_NoHelp));
    UpdateButtons();
    setMinimumSize(sizeHint().expandedTo(size()));
}

int CFilesToFaxDlg::RunModal(QWidget* parent)
{
    if (parent != nullptr)
        setParent(parent, windowFlags());
    Initialize();
    if (auto hook = DialogHook<CFilesToFaxDlg>::Get())
        return hook(*this);
    // A loop of our own: hiding the dialog while it prints does not end it.
    setModal(true);
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    loop.exec(QEventLoop::DialogExec);
    return result();
}

void CFilesToFaxDlg::UpdateButtons()
{
    start_->setEnabled(list_->topLevelItemCount() > 0 && printers_->currentIndex() >= 0);
    remove_->setEnabled(!list_->selectedItems().isEmpty());
}

void CFilesToFaxDlg::OnAddFile()
{
    SystemDialogs::FileRequest request;
    request.filter = text(kStrFilter);
    while (!request.filter.empty() && request.filter.back() == L'|')
        request.filter.pop_back();
    request.filter += L'|';
    std::wstring path;
    if (SystemDialogs::ChooseFile(this, request, path) && !path.empty())
        list_->AddFile(path);
}

void CFilesToFaxDlg::OnRemoveFile()
{
    for (int i = 0; i < list_->topLevelItemCount();) {
        if (list_->topLevelItem(i)->isSelected())
            delete list_->takeTopLevelItem(i);
        else
            ++i;
    }
    UpdateButtons();
}

void CFilesToFaxDlg::showError(const std::wstring& message)
{
    QVRMessageBox box(this, windowTitle().left(260).toStdWString(), message, kErrorBox, L"");
    box.DoModal();
}

void CFilesToFaxDlg::OnStart()
{
    if (list_->topLevelItemCount() == 0 || !agent_)
        return;
    agent_->ClearFileList();
    agent_->SelectPrinter(BSTR(printers_->GetSelectedPrinterName()));
    int accepted = 0;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const std::wstring path = list_->PathOf(i);
        const HRESULT hr = agent_->AddFile(BSTR(path));
        if (FAILED(hr))
            showError(faxloc::FormatText(text(kStrFileRefused), path, static_cast<unsigned>(hr)));
        else
            ++accepted;
    }
    if (accepted > 0) {
        hide();
        const HRESULT hr = agent_->Print();
        if (FAILED(hr)) {
            // The user may change the list or the printer and start again.
            show();
            showError(faxloc::FormatText(text(kStrPrintFailed), static_cast<unsigned>(hr)));
            return;
        }
    }
    done(kEndStart);
}

void CFilesToFaxDlg::reject()
{
    // Esc does not end the dialog; the close box does.
}

void CFilesToFaxDlg::closeEvent(QCloseEvent* event)
{
    event->accept();
    done(kEndCancel);
}

} // namespace faxagentui
