// The recipients page and its number edit.
#include "CFaxNumbersDlg.h"

#include "DriverInternal.h"

#include <faxcommon/Beep.h>
#include <faxcommon/FaxDialogsExports.h>
#include <faxcommon/FaxNumbers.h>
#include <faxcommon/LocalizeDialog.h>
#include <faxcommon/Localizer.h>
#include <faxcommon/MiboPhonebookControl.h>
#include <faxcommon/WindowUtil.h>

#include <plat/library.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <mutex>

namespace faxdrv {
namespace {

const faxloc::StringEntry kNumbersStrings[] = {
    {IDS_CUE_FAX_NUMBERS, L"Valid symbols are 0123456789*#+-"},
};

QString pageText(int id)
{
    static std::once_flag once;
    std::call_once(once, [] { faxloc::RegisterStringTable(kNumbersStrings); });
    return QString::fromStdWString(DriverText(id));
}

bool isPhoneListChar(wchar_t c)
{
    return c != 0 && std::wstring_view(kPhoneListChars).find(c) != std::wstring_view::npos;
}

std::filesystem::path& libraryFolderOverride()
{
    static std::filesystem::path folder;
    return folder;
}

std::mutex& libraryFolderLock()
{
    static std::mutex m;
    return m;
}

std::filesystem::path libraryFolder()
{
    {
        std::lock_guard g(libraryFolderLock());
        if (!libraryFolderOverride().empty())
            return libraryFolderOverride();
    }
    return DriverDir();
}

QFrame* separator(const char* id, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(id));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

std::wstring MaskInvalidPhoneChars(std::wstring text)
{
    const std::size_t end = std::min(text.size(), kPhonesUnits);
    for (std::size_t i = 0; i < end; ++i)
        if (!isPhoneListChar(text[i]))
            text[i] = L'?';
    return text;
}

std::vector<std::wstring> TextToPhones(const std::wstring& text, wchar_t dropChar)
{
    std::vector<std::wstring> numbers;
    std::wstring current;
    const auto finish = [&] {
        const std::size_t first = current.find_first_not_of(L' ');
        if (first != std::wstring::npos)
            numbers.push_back(current.substr(first, current.find_last_not_of(L' ') - first + 1));
        current.clear();
    };
    for (wchar_t c : text) {
        if (c == L',')
            finish();
        else if (c != dropChar)
            current += c;
    }
    finish();
    return numbers;
}

bool IsValidPhoneList(const std::wstring& text)
{
    const std::vector<std::wstring> numbers = TextToPhones(text);
    if (numbers.empty() || numbers.size() > static_cast<std::size_t>(kMaxPresetNumbers))
        return false;
    for (const std::wstring& number : numbers)
        if (!IsValidFaxNumber(number.c_str(), false))
            return false;
    return true;
}

// --- the number edit

CEditPhoneT::CEditPhoneT(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { update(); });
}

int CEditPhoneT::GetPhoneCount() const
{
    return static_cast<int>(TextToPhones(text().left(kPhoneTextChars).toStdWString()).size());
}

void CEditPhoneT::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    if (typed.size() == 1 && typed[0].unicode() > 32 && !isPhoneListChar(typed[0].unicode())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CEditPhoneT::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    const QString shown = text().left(kPhoneTextChars);
    const std::wstring masked = MaskInvalidPhoneChars(shown.toStdWString());
    if (masked.find(L'?') == std::wstring::npos)
        return;
    // Positions from the caret's, which follows the scrolled text.
    const QFontMetrics metrics(font());
    const int caret = cursorPosition();
    const int caretX = cursorRect().center().x() - metrics.horizontalAdvance(shown.left(caret));
    const auto xAt = [&](int i) { return caretX + metrics.horizontalAdvance(shown.left(i)); };
    QPainter painter(this);
    for (int i = 0; i < static_cast<int>(masked.size()); ++i) {
        if (masked[i] != L'?')
            continue;
        const int left = xAt(i);
        painter.fillRect(QRect(left, height() - 1, std::max(1, xAt(i + 1) - left), 1), QColor(255, 0, 0));
    }
}

// --- the page

CFaxNumbersDlg::CFaxNumbersDlg(PropertySheetContext* context)
    : CHelpPage(kTopicPrintingPreferences), context_(context), faxParam_(&context->devMode.fax)
{
    setObjectName(QStringLiteral("240"));
    auto* grid = new QGridLayout(this);
    ask_ = new QRadioButton(QStringLiteral("Specify fax options before sending"), this);
    ask_->setObjectName(QStringLiteral("250"));
    automatic_ = new QRadioButton(QStringLiteral("Automatically send to"), this);
    automatic_->setObjectName(QStringLiteral("253"));
    counter_ = new QLabel(QStringLiteral("..."), this);
    counter_->setObjectName(QStringLiteral("254"));
    counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit_ = new CEditPhoneT(this);
    edit_->setObjectName(QStringLiteral("222"));
    addSelected_ = new QPushButton(QStringLiteral("Add selected"), this);
    addSelected_->setObjectName(QStringLiteral("241"));
    host_ = new QWidget(this);
    host_->setObjectName(QStringLiteral("245"));
    host_->setMinimumHeight(faxui::DpiScaleY(160));
    windowsBook_ = new QRadioButton(QStringLiteral("Windows Address Book"), this);
    windowsBook_->setObjectName(QStringLiteral("246"));
    outlookBook_ = new QRadioButton(QStringLiteral("Office Outlook Address Book"), this);
    outlookBook_->setObjectName(QStringLiteral("247"));
    notifyBox_ = new QCheckBox(QStringLiteral("Notify me on delivery"), this);
    notifyBox_->setObjectName(QStringLiteral("249"));
    journal_ = new QPushButton(QStringLiteral("Journal ..."), this);
    journal_->setObjectName(QStringLiteral("251"));
    // Two groups of radio buttons.
    auto* mode = new QButtonGroup(this);
    mode->addButton(ask_);
    mode->addButton(automatic_);
    auto* book = new QButtonGroup(this);
    book->addButton(windowsBook_);
    book->addButton(outlookBook_);
    grid->addWidget(ask_, 0, 0, 1, 3);
    grid->addWidget(separator("252", this), 1, 0, 1, 3);
    grid->addWidget(automatic_, 2, 0, 1, 2);
    grid->addWidget(counter_, 2, 2);
    grid->addWidget(edit_, 3, 0, 1, 2);
    grid->addWidget(addSelected_, 3, 2);
    grid->addWidget(host_, 4, 0, 1, 3);
    grid->addWidget(windowsBook_, 5, 0, 1, 3);
    grid->addWidget(outlookBook_, 6, 0, 1, 3);
    grid->addWidget(separator("248", this), 7, 0, 1, 3);
    grid->addWidget(notifyBox_, 8, 0, 1, 2);
    grid->addWidget(journal_, 8, 2);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(0, 1);

    faxloc::LocalizeDialog(this, IDD_FAX_NUMBERS);
    edit_->setPlaceholderText(pageText(IDS_CUE_FAX_NUMBERS));
    const std::filesystem::path library = libraryFolder() / "MiboPhonebook.so";
    std::error_code ec;
    if (std::filesystem::exists(library, ec))
        phonebook_.Create(library, CLSID_MiboPhonebookControl, host_);
    if (!phonebook_.IsCreated()) {
        addSelected_->hide();
        windowsBook_->hide();
        outlookBook_->hide();
    }
    setTabOrder(addSelected_, host_);
    windowsBook_->setChecked(true);
    if (!IsOutlookInstalled()) {
        windowsBook_->setEnabled(false);
        outlookBook_->setEnabled(false);
    }
    notifyBox_->setVisible(context_->portConfigured);
    notify_ = false;
    Load();
    notify_ = true;

    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textChanged, this, [this] { OnEditChanged(); });
    for (QRadioButton* radio : {ask_, automatic_})
        connect(radio, &QRadioButton::clicked, this, [this] {
            if (!notify_)
                return;
            Save(Radios);
            Save(Edit);
            UpdateStates();
        });
    connect(notifyBox_, &QCheckBox::clicked, this, [this] {
        if (notify_)
            Save(Notify);
    });
    connect(addSelected_, &QPushButton::clicked, this, [this] { OnAddSelected(); });
    connect(windowsBook_, &QRadioButton::clicked, this, [this] { OnAddressBook(false); });
    connect(outlookBook_, &QRadioButton::clicked, this, [this] { OnAddressBook(true); });
    connect(journal_, &QPushButton::clicked, this, [this] { OnJournal(); });
    setFocusProxy(edit_);
}

CFaxNumbersDlg::~CFaxNumbersDlg()
{
    edit_->removeEventFilter(this);
    phonebook_.Release();
}

void CFaxNumbersDlg::SetLibraryFolderForTests(const std::filesystem::path& folder)
{
    std::lock_guard g(libraryFolderLock());
    libraryFolderOverride() = folder;
}

QString CFaxNumbersDlg::Title() const
{
    return pageText(IDS_TITLE_FAX_RECIPIENTS);
}

bool CFaxNumbersDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_) {
        if (event->type() == QEvent::FocusIn) {
            notify_ = false;
            Load(Edit);
            notify_ = true;
        } else if (event->type() == QEvent::FocusOut) {
            Save(Edit);
        }
    }
    return CHelpPage::eventFilter(watched, event);
}

void CFaxNumbersDlg::Load(Control which)
{
    const bool ask = faxParam_->dwFlags & FAXPARAM_ASK_BEFORE_SEND;
    if (which == All || which == Edit)
        edit_->setText(ask ? QString() : QString::fromStdWString(PhonesToText(faxParam_->szzPhones)));
    if (which == All || which == Radios) {
        ask_->setChecked(ask);
        automatic_->setChecked(!ask);
    }
    if (which == All || which == Notify)
        notifyBox_->setChecked(!(faxParam_->dwFlags & FAXPARAM_NO_DELIVERY_NOTIFY));
    UpdateStates();
}

void CFaxNumbersDlg::Save(Control which)
{
    if (which == All || which == Edit) {
        if (automatic_->isChecked()) {
            SetPhoneList(*faxParam_,
                         TextToPhones(MaskInvalidPhoneChars(edit_->text().left(kPhoneTextChars).toStdWString())));
        } else {
            faxParam_->szzPhones[0] = 0;
            faxParam_->szzPhones[1] = 0;
        }
    }
    if (which == All || which == Radios) {
        if (ask_->isChecked())
            faxParam_->dwFlags |= FAXPARAM_ASK_BEFORE_SEND;
        else
            faxParam_->dwFlags &= ~FAXPARAM_ASK_BEFORE_SEND;
    }
    if (which == All || which == Notify) {
        if (notifyBox_->isChecked())
            faxParam_->dwFlags &= ~FAXPARAM_NO_DELIVERY_NOTIFY;
        else
            faxParam_->dwFlags |= FAXPARAM_NO_DELIVERY_NOTIFY;
    }
}

void CFaxNumbersDlg::UpdateStates()
{
    const bool automatic = automatic_->isChecked();
    edit_->setEnabled(automatic);
    counter_->setEnabled(automatic);
    addSelected_->setEnabled(automatic && edit_->GetPhoneCount() < kMaxPresetNumbers);
}

void CFaxNumbersDlg::UpdateCounter()
{
    const int count = edit_->GetPhoneCount();
    counter_->setText(count == 0 ? QString() : QStringLiteral("%1/%2").arg(count).arg(kMaxPresetNumbers));
    QPalette palette = counter_->palette();
    palette.setColor(QPalette::WindowText, count > kMaxPresetNumbers ? QColor(255, 0, 0) : QColor(0, 0, 0));
    counter_->setPalette(palette);
    counter_->repaint();
}

void CFaxNumbersDlg::OnEditChanged()
{
    if (!notify_)
        return;
    Save(Edit);
    UpdateCounter();
    UpdateStates();
}

bool CFaxNumbersDlg::OnKillActive()
{
    if (ask_->isChecked())
        return true;
    const std::wstring text = edit_->text().left(kPhoneTextChars).toStdWString();
    const std::wstring masked = MaskInvalidPhoneChars(text);
    if (!text.empty() && masked.find(L'?') == std::wstring::npos && IsValidPhoneList(masked))
        return true;
    faxui::Beep();
    return false;
}

void CFaxNumbersDlg::OnApply()
{
    context_->SetResultOk();
}

void CFaxNumbersDlg::OnAddSelected()
{
    plat::com::ComPtr<IMiboPhonebookControl> control = phonebook_.Query<IMiboPhonebookControl>();
    if (!control)
        return;
    const int count = control->GetSelItemCount();
    int from = -1;
    for (int i = 0; i < count; ++i) {
        DWORD id = 0;
        BSTR name, number;
        const int next = control->GetSelItem(from, &id, &name, &number);
        if (next < 0)
            break;
        from = next;
        const QString text = edit_->text().left(kPhoneTextChars);
        const QString added = QString::fromStdWString(number.str());
        edit_->setText((text.isEmpty() ? added : text + QStringLiteral(", ") + added).left(kPhoneTextChars));
    }
    if (count != 0) {
        Save(Edit);
        notify_ = false;
        Load(Edit);
        notify_ = true;
    }
    edit_->end(false);
}

void CFaxNumbersDlg::OnAddressBook(bool outlook)
{
    if (plat::com::ComPtr<IMiboPhonebookControl2> control = phonebook_.Query<IMiboPhonebookControl2>())
        control->SelectOutlookAddressBook(outlook ? 1 : 0);
}

void CFaxNumbersDlg::OnJournal()
{
    plat::SharedLibrary library;
    if (!library.load(libraryFolder() / faxdlg::kFaxDialogsFile))
        return;
    if (auto show = library.function<faxdlg::ShowJournalFn>("ShowJournal"))
        show(window(), context_->printerName.c_str());
}

} // namespace faxdrv
