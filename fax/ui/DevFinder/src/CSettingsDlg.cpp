// The settings dialog.
#include "CSettingsDlg.h"

#include "controls/DialogHook.h"

#include <faxcommon/LocalizeDialog.h>
#include <faxcommon/WindowUtil.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kCommunityChars = 63;

} // namespace

CSettingsDlg::CSettingsDlg(const std::wstring& community, QWidget* parent)
    : CHelpWindowT(kTopicBrowse, parent), community_(community.empty() ? kDefaultCommunity : community),
      localizer_(faxloc::ThisModule())
{
    RegisterDevFinderTexts();
    localizer_.LoadForPreferredLanguages();
    setWindowTitle(QStringLiteral("Settings"));
    setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("SNMP Community Name"), this);
    label->setObjectName(QStringLiteral("209"));
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("210"));
    label->setBuddy(edit_);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("211"));
    note_->setWordWrap(true);
    note_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addWidget(note_, 1);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("1"));
    ok_->setDefault(true);
    cancel_ = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel_->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSettingsDlg::reject);
    layout->addWidget(buttons);
    OnInitDialog();
}

void CSettingsDlg::OnInitDialog()
{
    faxloc::LocalizeDialog(this, kSettingsDialogId, localizer_);
    faxui::SetDialogIconFromVersionInfo(this);
    if (!community_.empty()) {
        edit_->setText(QString::fromStdWString(community_));
        community_.clear();
    }
    faxloc::CLocalizedString note(faxloc::CLocalizedString::OwnLocalizer{});
    note.Load(kIdsSettingsNote);
    note_->setText(QString::fromStdWString(note.Text()));
    resize(sizeHint().expandedTo(QSize(faxui::DpiScaleX(380), 0)));
}

int CSettingsDlg::DoModal()
{
    return DialogHook<CSettingsDlg>::Run(*this);
}

void CSettingsDlg::accept()
{
    community_ = edit_->text().left(kCommunityChars).toStdWString();
    if (community_.empty())
        community_ = kDefaultCommunity;
    QDialog::accept();
}
