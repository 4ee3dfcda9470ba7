// The sheet's pages: layout, fax recipients, the job account, and the printer sheet's about page.
#include "SheetPages.h"

#include "CFileVersionInfo.h"
#include "DriverInternal.h"

#include <faxcommon/Beep.h>
#include <faxcommon/FaxCredentials.h>
#include <faxcommon/LocalizeDialog.h>
#include <faxcommon/Localizer.h>

#include "controls/QVRMessageBox.h"

#include <plat/secret.h>
#include <plat/text.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>

namespace faxdrv {
namespace {

QString text(int id)
{
    return QString::fromStdWString(DriverText(id));
}

// Paper codes with their name strings, in the table's order.
const int kPaperNames[kPaperCount][2] = {{9, 2004}, {8, 2003}, {12, 2010}, {1, 2011}, {5, 2012}};

} // namespace

// --- layout

CLayoutDlg::CLayoutDlg(PropertySheetContext* context) : CHelpPage(kTopicPrintingPreferences), context_(context)
{
    setObjectName(QStringLiteral("102"));
    auto* layout = new QVBoxLayout(this);
    auto* paperBox = new QGroupBox(QStringLiteral("Paper size"), this);
    paperBox->setObjectName(QStringLiteral("267"));
    auto* paperLayout = new QVBoxLayout(paperBox);
    paper_ = new QComboBox(paperBox);
    paper_->setObjectName(QStringLiteral("268"));
    paperLayout->addWidget(paper_);
    auto* orientation = new QGroupBox(QStringLiteral("Orientation"), this);
    orientation->setObjectName(QStringLiteral("269"));
    auto* orientationLayout = new QVBoxLayout(orientation);
    portrait_ = new QRadioButton(QStringLiteral("Portrait"), orientation);
    portrait_->setObjectName(QStringLiteral("270"));
    landscape_ = new QRadioButton(QStringLiteral("Landscape"), orientation);
    landscape_->setObjectName(QStringLiteral("271"));
    auto* group = new QButtonGroup(this);
    group->addButton(portrait_);
    group->addButton(landscape_);
    orientationLayout->addWidget(portrait_);
    orientationLayout->addWidget(landscape_);
    layout->addWidget(paperBox);
    layout->addWidget(orientation);
    layout->addStretch();
    faxloc::LocalizeDialog(this, IDD_LAYOUT);
    // A sorted list: the names in the order they read.
    QStringList names;
    for (const auto& [code, id] : kPaperNames)
        names.push_back(text(id));
    std::vector<int> order(kPaperCount);
    for (std::size_t i = 0; i < kPaperCount; ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return QString::localeAwareCompare(names[a], names[b]) < 0; });
    for (int i : order)
        paper_->addItem(names[i], kPaperNames[i][0]);
    Load();
    notify_ = true;
    connect(paper_, &QComboBox::currentIndexChanged, this, [this] {
        if (notify_)
            Save();
    });
    connect(portrait_, &QRadioButton::clicked, this, [this] { Save(); });
    connect(landscape_, &QRadioButton::clicked, this, [this] { Save(); });
}

QString CLayoutDlg::Title() const
{
    return text(IDS_TITLE_LAYOUT);
}

void CLayoutDlg::Load()
{
    const DEVMODEW& dm = context_->devMode.dm;
    paper_->setCurrentIndex(paper_->findData(static_cast<int>(dm.dmPaperSize)));
    portrait_->setChecked(dm.dmOrientation == DMORIENT_PORTRAIT);
    landscape_->setChecked(dm.dmOrientation == DMORIENT_LANDSCAPE);
}

void CLayoutDlg::Save()
{
    DEVMODEW& dm = context_->devMode.dm;
    const int code = paper_->currentIndex() >= 0 ? paper_->currentData().toInt() : -1;
    for (const PaperSize& p : PaperSizeTable) {
        if (p.code != code)
            continue;
        dm.dmPaperSize = p.code;
        dm.dmPaperWidth = static_cast<std::int16_t>(p.widthMm * 10);
        dm.dmPaperLength = static_cast<std::int16_t>(p.lengthMm * 10);
        const std::u16string shown = paper_->currentText().toStdU16String();
        CopyFixedName(dm.dmFormName, shown.c_str(), 32);
    }
    dm.dmOrientation = portrait_->isChecked() ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
}

void CLayoutDlg::OnApply()
{
    Save();
    context_->SetResultOk();
}

// --- the job account

namespace {

// A text's length within minimum..maximum, every character in the allowed set (when given) and
// none in the forbidden one (when given).
bool inRange(std::wstring_view text, std::size_t minimum, std::size_t maximum, std::wstring_view allowed,
             std::wstring_view forbidden)
{
    if (maximum == 0 || maximum < minimum || text.size() < minimum || text.size() > maximum)
        return false;
    if (!allowed.empty() && text.find_first_not_of(allowed) != std::wstring_view::npos)
        return false;
    return forbidden.empty() || text.find_first_of(forbidden) == std::wstring_view::npos;
}

} // namespace

bool CheckCredentialText(const std::wstring& text, bool isUserName)
{
    if (isUserName) {
        static const std::wstring_view allowed =
            L"0123456789QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm#&*+_\u2018,./_";
        const std::size_t slash = text.find(L'\\');
        const std::wstring_view whole = text;
        const std::wstring_view domain = slash == std::wstring::npos ? whole : whole.substr(0, slash);
        const std::wstring_view user = slash == std::wstring::npos ? std::wstring_view() : whole.substr(slash + 1);
        if (slash != std::wstring::npos && user.empty())
            return false;
        if (!user.empty() && !inRange(user, 0, 64, allowed, {}))
            return false;
        return domain.empty() || inRange(domain, 1, 64, allowed, {});
    }
    if (text.empty())
        return true;
    for (wchar_t c : text)
        if (c < 32 || c > 126)
            return false;
    return inRange(text, 4, 32, {}, L"\u201C\\<>");
}

CCredentialsDlg::CCredentialsDlg(PropertySheetContext* context) : CHelpPage(kTopicPrintingPreferences), context_(context)
{
    setObjectName(QStringLiteral("239"));
    auto* layout = new QVBoxLayout(this);
    auto* typeRow = new QFormLayout;
    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("274"));
    auto* typeLabel = new QLabel(QStringLiteral("Accounting Type :"), this);
    typeLabel->setObjectName(QStringLiteral("263"));
    typeRow->addRow(typeLabel, type_);
    layout->addLayout(typeRow);
    auto* box = new QGroupBox(QStringLiteral("Job Account"), this);
    box->setObjectName(QStringLiteral("262"));
    auto* boxLayout = new QVBoxLayout(box);
    user_ = new QRadioButton(QStringLiteral("User permission"), box);
    user_->setObjectName(QStringLiteral("272"));
    group_ = new QRadioButton(QStringLiteral("Group permission"), box);
    group_->setObjectName(QStringLiteral("273"));
    auto* radios = new QHBoxLayout;
    radios->addWidget(user_);
    radios->addWidget(group_);
    boxLayout->addLayout(radios);
    auto* accountRow = new QFormLayout;
    userLabel_ = new QLabel(QStringLiteral("User ID"), box);
    userLabel_->setObjectName(QStringLiteral("256"));
    account_ = new QLineEdit(box);
    account_->setObjectName(QStringLiteral("257"));
    account_->setMaxLength(129);
    accountRow->addRow(userLabel_, account_);
    boxLayout->addLayout(accountRow);
    passwordRows_ = new QWidget(box);
    auto* passwordRow = new QFormLayout(passwordRows_);
    passwordRow->setContentsMargins(0, 0, 0, 0);
    auto* passwordLabel = new QLabel(QStringLiteral("Password"), passwordRows_);
    passwordLabel->setObjectName(QStringLiteral("258"));
    password_ = new QLineEdit(passwordRows_);
    password_->setObjectName(QStringLiteral("259"));
    auto* confirmLabel = new QLabel(QStringLiteral("Confirm password"), passwordRows_);
    confirmLabel->setObjectName(QStringLiteral("260"));
    confirm_ = new QLineEdit(passwordRows_);
    confirm_->setObjectName(QStringLiteral("261"));
    for (QLineEdit* e : {password_, confirm_}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(64);
    }
    passwordRow->addRow(passwordLabel, password_);
    passwordRow->addRow(confirmLabel, confirm_);
    boxLayout->addWidget(passwordRows_);
    layout->addWidget(box);
    layout->addStretch();
    faxloc::LocalizeDialog(this, IDD_CREDENTIALS);
    password_->setPlaceholderText(text(IDS_CUE_PASSWORD));
    confirm_->setPlaceholderText(text(IDS_CUE_CONFIRM));
    type_->addItem(text(IDS_ACCOUNTING));
    type_->addItem(text(IDS_ID_ONLY));
    accountLabel_ = userLabel_->text();
    Load();
    ApplyAccountingType();
    connect(type_, &QComboBox::currentIndexChanged, this, [this] { ApplyAccountingType(); });
}

QString CCredentialsDlg::Title() const
{
    return text(IDS_TITLE_ADVANCED);
}

void CCredentialsDlg::Load()
{
    const RORADOVURU& fax = context_->devMode.fax;
    bool group = false, idOnly = false;
    std::wstring account, password;
    if (fax.dwFlags & FAXPARAM_HAS_CREDENTIALS) {
        FaxCredentials record;
        std::memcpy(&record, fax.credentials, sizeof record);
        if (!(fax.dwFlags & FAXPARAM_CREDENTIALS_V2))
            std::memset(reinterpret_cast<std::uint8_t*>(&record) + 256, 0, 127);
        wchar_t a[260] = {}, p[260] = {};
        if (SUCCEEDED(CFaxCredentials::GetAccountW(&record, a, 260, p, sizeof p))) {
            account = a;
            password = p;
        }
        if (fax.dwFlags & FAXPARAM_CREDENTIALS_V2) {
            group = record.Flags & 0x1;
            idOnly = record.Flags & 0x2;
        }
        plat::wipeSecret(&record, sizeof record);
        plat::wipeSecret(p, sizeof p);
    }
    (group ? group_ : user_)->setChecked(true);
    type_->setCurrentIndex(idOnly ? 1 : 0);
    account_->setText(QString::fromStdWString(account));
    password_->setText(QString::fromStdWString(password));
    confirm_->setText(QString::fromStdWString(password));
    plat::wipeSecret(password);
}

void CCredentialsDlg::ApplyAccountingType()
{
    const bool accounting = type_->currentIndex() == 0;
    passwordRows_->setVisible(accounting);
    userLabel_->setText(accounting ? accountLabel_ : text(IDS_ID_ONLY));
}

bool CCredentialsDlg::OnKillActive()
{
    const bool idOnly = type_->currentIndex() != 0;
    const std::wstring account = account_->text().left(259).toStdWString();
    const bool accountOk = account.empty() || CheckCredentialText(account, true);
    bool ok = accountOk;
    if (!account.empty() && accountOk && !idOnly) {
        std::wstring password = password_->text().left(259).toStdWString();
        std::wstring confirm = confirm_->text().left(259).toStdWString();
        ok = CheckCredentialText(password, false) && CheckCredentialText(confirm, false) && password == confirm;
        plat::wipeSecret(password);
        plat::wipeSecret(confirm);
    }
    if (ok) {
        Save();
        return true;
    }
    faxui::Beep();
    QVRMessageBox box(this, DriverText(IDS_ERROR), DriverText(accountOk ? IDS_BAD_PASSWORD : IDS_BAD_ACCOUNT),
                      0x10, std::wstring());
    box.DoModal();
    return false;
}

void CCredentialsDlg::Save()
{
    RORADOVURU& fax = context_->devMode.fax;
    std::string account = plat::toUtf8(account_->text().left(259).toStdWString());
    const bool idOnly = type_->currentIndex() != 0;
    std::string password = idOnly ? std::string() : plat::toUtf8(password_->text().left(259).toStdWString());
    FaxCredentials record{};
    const bool stored = !account.empty() &&
                        SUCCEEDED(CFaxCredentials::SetFromAccount(&record, account.c_str(), password.c_str()));
    plat::wipeSecret(password);
    if (!stored) {
        std::memset(fax.credentials, 0, sizeof fax.credentials);
        fax.dwFlags &= ~(FAXPARAM_HAS_CREDENTIALS | FAXPARAM_CREDENTIALS_V2);
    } else {
        record.Flags = static_cast<std::uint8_t>((group_->isChecked() ? 0x1 : 0) | (idOnly ? 0x2 : 0));
        std::memcpy(fax.credentials, &record, sizeof record);
        fax.dwFlags |= FAXPARAM_HAS_CREDENTIALS | FAXPARAM_CREDENTIALS_V2;
    }
    plat::wipeSecret(&record, sizeof record);
}

void CCredentialsDlg::OnApply()
{
    context_->SetResultOk();
}

// --- about

CAboutDlg::CAboutDlg(PropertySheetContext* context) : CHelpPage(kTopicPrintingPreferences), context_(context)
{
    setObjectName(QStringLiteral("101"));
    auto* layout = new QVBoxLayout(this);
    auto* product = new QLabel(this);
    product->setObjectName(QStringLiteral("263"));
    auto* version = new QLabel(QStringLiteral("Version"), this);
    version->setObjectName(QStringLiteral("264"));
    auto* legal = new QLabel(this);
    legal->setObjectName(QStringLiteral("265"));
    legal->setWordWrap(true);
    layout->addWidget(product);
    layout->addWidget(version);
    layout->addWidget(legal);
    layout->addStretch();
    faxloc::LocalizeDialog(this, IDD_ABOUT);
    product->setText(QStringLiteral("CALDER PC Fax"));
    CFileVersionInfo info;
    if (info.Load(faxloc::ThisModule())) {
        const std::wstring line = faxloc::FormatText(DriverText(IDS_VERSION), info.GetProductMajor(),
                                                     info.GetProductMinor(), info.GetProductBuild());
        version->setText(QString::fromStdWString(line.substr(0, 63) + L" (" + GetBuildDateText().substr(0, 63) + L")"));
        std::wstring notice;
        info.QueryString(L"LegalCopyright", notice);
        const std::wstring localised = DriverText(IDS_LEGAL_NOTICE);
        legal->setText(QString::fromStdWString((localised.empty() ? notice : localised).substr(0, 255)));
    }
}

QString CAboutDlg::Title() const
{
    return QStringLiteral("CALDER");
}

void CAboutDlg::OnApply()
{
    if (context_)
        context_->SetResultOk();
}

} // namespace faxdrv
