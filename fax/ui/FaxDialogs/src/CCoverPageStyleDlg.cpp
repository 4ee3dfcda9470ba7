// The cover page style dialog.
#include "CCoverPageStyleDlg.h"

#include "controls/QVRMessageBox.h"
#include "controls/SystemDialogs.h"
#include "controls/UserHook.h"
#include "plat/path.h"

#include <faxcommon/LocalizeDialog.h>
#include <faxcommon/WindowUtil.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <filesystem>

using faxdlg::CDialogResize;
using faxdlg::DluRect;

namespace {

template <class W> W* Named(W* w, int id)
{
    w->setObjectName(QString::number(id));
    return w;
}

QString Q(const std::wstring& s)
{
    return QString::fromStdWString(s);
}

} // namespace

CCoverBasicDlg::CCoverBasicDlg(QWidget* parent, CoverPageInfo& info, CCoverPageStyleDlg& owner)
    : QWidget(parent), info_(info), owner_(owner)
{
    setObjectName(QStringLiteral("106"));
    auto* grid = new QGridLayout(this);
    const auto row = [&](int r, int labelId, const char* text, QWidget* field) {
        grid->addWidget(Named(new QLabel(QString::fromUtf8(text), this), labelId), r, 0);
        grid->addWidget(field, r, 1);
    };
    to_ = Named(new QLineEdit(this), 1027);
    from_ = Named(new QLineEdit(this), 1028);
    date_ = Named(new QDateEdit(this), 1029);
    subject_ = Named(new QLineEdit(this), 1030);
    message_ = Named(new QPlainTextEdit(this), 1035);
    to_->setMaxLength(CoverPageInfo::kMaxTo);
    from_->setMaxLength(CoverPageInfo::kMaxFrom);
    subject_->setMaxLength(CoverPageInfo::kMaxSubject);
    date_->setCalendarPopup(true);
    row(0, 1023, "To:", to_);
    row(1, 1024, "From:", from_);
    row(2, 1025, "Date:", date_);
    row(3, 1026, "Subject:", subject_);
    grid->addWidget(Named(new QLabel(QStringLiteral("Message:"), this), 1034), 4, 0, 1, 2);
    grid->addWidget(message_, 5, 0, 1, 2);
    for (QLineEdit* e : {to_, from_, subject_})
        connect(e, &QLineEdit::textChanged, this, [this] { OnChange(); });
    connect(message_, &QPlainTextEdit::textChanged, this, [this] { OnChange(); });
    connect(date_, &QDateEdit::dateChanged, this, [this] { OnChange(); });
}

void CCoverBasicDlg::Fill()
{
    // Filling reports changes of partly filled controls: the info is put back afterwards.
    const CoverPageInfo copy = info_;
    faxloc::LocalizeDialog(this, 106);
    to_->setText(Q(copy.To));
    from_->setText(Q(copy.From));
    subject_->setText(Q(copy.Subject));
    message_->setPlainText(Q(copy.Message));
    date_->setDate(copy.Date.date());
    info_ = copy;
}

void CCoverBasicDlg::OnChange()
{
    info_.From = from_->text().left(CoverPageInfo::kMaxFrom).toStdWString();
    info_.To = to_->text().left(CoverPageInfo::kMaxTo).toStdWString();
    info_.Subject = subject_->text().left(CoverPageInfo::kMaxSubject).toStdWString();
    QString message = message_->toPlainText();
    if (message.size() > static_cast<int>(CoverPageInfo::kMaxMessage)) {
        message.truncate(CoverPageInfo::kMaxMessage);
        const QSignalBlocker block(message_);
        message_->setPlainText(message);
    }
    info_.Message = message.toStdWString();
    info_.Date = QDateTime(date_->date(), info_.Date.time());
    owner_.OnInfoChanged();
}

CCoverAdvancedDlg::CCoverAdvancedDlg(QWidget* parent, CoverPageInfo& info, CCoverPageStyleDlg& owner)
    : QWidget(parent), info_(info), owner_(owner)
{
    setObjectName(QStringLiteral("107"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(Named(new QLabel(QStringLiteral("Style"), this), 1056), 0, 0);
    style_ = Named(new QComboBox(this), 1057);
    language_ = Named(new QComboBox(this), 1058);
    grid->addWidget(style_, 0, 1);
    grid->addWidget(language_, 0, 2);
    auto* line = Named(new QFrame(this), 1059);
    line->setFrameShape(QFrame::HLine);
    grid->addWidget(line, 1, 0, 1, 3);
    import_ = Named(new QCheckBox(QStringLiteral("Import file"), this), 1060);
    browse_ = Named(new QPushButton(QStringLiteral("Browse ..."), this), 1061);
    browse_->setAutoDefault(false);
    fileName_ = Named(new QLineEdit(this), 1062);
    fileName_->setReadOnly(true);
    grid->addWidget(import_, 2, 0, 1, 2);
    grid->addWidget(browse_, 2, 2);
    grid->addWidget(fileName_, 3, 0, 1, 3);
    grid->addWidget(Named(new QLabel(QStringLiteral("Location"), this), 1006), 4, 0);
    auto* spots = new QGridLayout;
    positions_ = new QButtonGroup(this);
    const Qt::Alignment corners[9] = {Qt::AlignLeft | Qt::AlignTop,    Qt::AlignHCenter | Qt::AlignTop,
                                      Qt::AlignRight | Qt::AlignTop,   Qt::AlignLeft | Qt::AlignVCenter,
                                      Qt::AlignCenter,                 Qt::AlignRight | Qt::AlignVCenter,
                                      Qt::AlignLeft | Qt::AlignBottom, Qt::AlignHCenter | Qt::AlignBottom,
                                      Qt::AlignRight | Qt::AlignBottom};
    for (int i = 0; i < 9; ++i) {
        auto* b = Named(new QPushButton(QString::fromUtf8(" \u2022 "), this), 1065 + i);
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setStyleSheet(QStringLiteral("text-align: %1").arg((corners[i] & Qt::AlignLeft)    ? "left"
                                                               : (corners[i] & Qt::AlignRight) ? "right"
                                                                                               : "center"));
        positions_->addButton(b, i);
        spots->addWidget(b, i / 3, i % 3);
    }
    grid->addLayout(spots, 4, 1, 1, 2);
    grid->addWidget(Named(new QLabel(QStringLiteral("Size"), this), 1007), 5, 0);
    size_ = Named(new QLineEdit(this), 1075);
    upDown_ = Named(new QSpinBox(this), 1076);
    upDown_->setRange(10, 1000);
    upDown_->setSuffix(QStringLiteral(" %"));
    grid->addWidget(size_, 5, 1);
    grid->addWidget(upDown_, 5, 2);

    connect(style_, &QComboBox::activated, this, [this] {
        const int index = style_->currentData().toInt();
        if (index >= 0 && index <= 2) {
            info_.Style = kCoverStyles[index];
            NotifyChanged();
        }
    });
    connect(language_, &QComboBox::activated, this, [this] {
        if (const unsigned id = language_->currentData().toUInt())
            info_.Language = static_cast<WORD>(id);
        NotifyChanged();
    });
    connect(import_, &QCheckBox::clicked, this, [this] {
        if (!import_->isChecked())
            info_.LogoFile.clear();
        WriteLogoControls();
        UpdateLogoControls();
        NotifyChanged();
    });
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(positions_, &QButtonGroup::idClicked, this, [this] { NotifyChanged(); });
    connect(size_, &QLineEdit::textChanged, this, [this] {
        if (!writing_)
            NotifyChanged();
    });
    connect(upDown_, &QSpinBox::valueChanged, this, [this](int v) {
        if (writing_)
            return;
        size_->setText(QString::number(v));
    });
}

void CCoverAdvancedDlg::Fill()
{
    faxloc::LocalizeDialog(this, 107);
    // A sorted list: the items in the order of their texts, each with its style's index.
    std::vector<std::pair<QString, int>> styles;
    for (int i = 0; i < 3; ++i)
        styles.emplace_back(Q(CoverText(206 + i)), i);
    std::sort(styles.begin(), styles.end());
    for (const auto& [text, index] : styles)
        style_->addItem(text, index);
    int chosen = 0;
    for (int i = 0; i < 3; ++i)
        if (info_.Style == kCoverStyles[i])
            chosen = i;
    style_->setCurrentIndex(style_->findData(chosen));
    FillLanguageCombo(language_);
    SelectLanguageItem(language_, info_.Language);
    if (const unsigned id = language_->currentData().toUInt())
        info_.Language = static_cast<WORD>(id);
    import_->setChecked(!info_.LogoFile.empty());
    WriteLogoControls();
    UpdateLogoControls();
    NotifyChanged();
}

void CCoverAdvancedDlg::OnBrowse()
{
    SystemDialogs::FileRequest request;
    std::wstring filter = CoverText(215);
    request.filter = filter;
    std::wstring path;
    if (!SystemDialogs::ChooseFile(this, request, path) || path.empty())
        return;
    QImageReader reader(Q(path));
    if (reader.read().isNull()) {
        QVRMessageBox box(this, L"Error", CoverText(222), 0, L"");
        box.DoModal();
        return;
    }
    info_.LogoFile = plat::toWide(std::filesystem::absolute(plat::toPath(path)));
    WriteLogoControls();
    UpdateLogoControls();
    NotifyChanged();
}

void CCoverAdvancedDlg::WriteLogoControls()
{
    writing_ = true;
    positions_->setExclusive(false);
    for (QAbstractButton* b : positions_->buttons())
        b->setChecked(false);
    if (!import_->isChecked()) {
        fileName_->clear();
        size_->clear();
    } else {
        fileName_->setText(Q(plat::toWide(plat::toPath(info_.LogoFile).filename())));
        if (QAbstractButton* b = positions_->button(static_cast<int>(std::min<DWORD>(info_.LogoPos, 8))))
            b->setChecked(true);
        const int percent = std::clamp(static_cast<int>(100 * info_.Zoom), 10, 1000);
        upDown_->setValue(percent);
        size_->setText(QString::number(percent));
    }
    positions_->setExclusive(true);
    writing_ = false;
}

void CCoverAdvancedDlg::UpdateLogoControls()
{
    const bool on = import_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(browse_), static_cast<QWidget*>(fileName_),
                       static_cast<QWidget*>(size_), static_cast<QWidget*>(upDown_)})
        w->setEnabled(on);
    for (QAbstractButton* b : positions_->buttons())
        b->setEnabled(on);
}

void CCoverAdvancedDlg::ReadLogoControls()
{
    if (!import_->isChecked())
        return;
    if (positions_->checkedId() >= 0)
        info_.LogoPos = static_cast<DWORD>(positions_->checkedId());
    bool ok = false;
    const long long typed = size_->text().trimmed().toLongLong(&ok);
    if (ok)
        info_.Zoom = static_cast<float>(std::clamp<long long>(typed, 10, 1000)) / 100.0f;
}

void CCoverAdvancedDlg::NotifyChanged()
{
    ReadLogoControls();
    owner_.OnInfoChanged();
}

CCoverPageStyleDlg::CCoverPageStyleDlg(const std::wstring& printerName)
    : CHelpWindowT(faxui::kTopicCoverPage), printerName_(printerName)
{
    setWindowTitle(QStringLiteral("Fax Cover Page Style"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    auto* group = Named(new QGroupBox(QStringLiteral("Preview"), this), 1043);
    group->setGeometry(DluRect(7, 7, 180, 210));
    frame_ = Named(new QWidget(this), 1048);
    frame_->setGeometry(DluRect(14, 18, 166, 192));
    tabs_ = Named(new QTabWidget(this), 1079);
    tabs_->setGeometry(DluRect(194, 7, 252, 193));
    saveDefault_ = Named(new QCheckBox(QStringLiteral("Save current settings as defaults"), this), 1082);
    saveDefault_->setGeometry(DluRect(194, 206, 200, 10));
    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), 1);
    ok->setDefault(true);
    ok->setGeometry(DluRect(284, 227, 50, 14));
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), 2);
    cancel->setGeometry(DluRect(340, 227, 50, 14));
    auto* help = Named(new QPushButton(QStringLiteral("Help"), this), faxui::IDHELP);
    help->setGeometry(DluRect(396, 227, 50, 14));
    for (QPushButton* b : {ok, cancel, help})
        b->setAutoDefault(b == ok);
    resize(faxdlg::DluSize(453, 248));
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    ConnectHelpButton(help);
    resize_.Add(group, CDialogResize::SizeX | CDialogResize::SizeY);
    resize_.Add(frame_, CDialogResize::SizeX | CDialogResize::SizeY);
    for (QWidget* w : {static_cast<QWidget*>(help), static_cast<QWidget*>(saveDefault_), static_cast<QWidget*>(ok),
                       static_cast<QWidget*>(cancel)})
        resize_.Add(w, CDialogResize::MoveX | CDialogResize::MoveY);
    resize_.Add(tabs_, CDialogResize::MoveX | CDialogResize::SizeY);
    view_ = new CCoverViewWnd(this);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { OnPreviewTimer(); });
}

void CCoverPageStyleDlg::SetPreviewPageSize(int width, int height)
{
    pageWidth_ = width;
    pageHeight_ = height;
}

int CCoverPageStyleDlg::DoModal(QWidget* owner)
{
    if (owner)
        setParent(owner, windowFlags() | Qt::Dialog);
    setWindowModality(Qt::ApplicationModal);
    OnInitDialog();
    const int result = UserHook<CCoverPageStyleDlg>::Run(*this);
    timer_.stop();
    return result;
}

void CCoverPageStyleDlg::OnInitDialog()
{
    faxloc::LocalizeDialog(this, kDialogId);
    faxui::SetDialogIconFromVersionInfo(this);
    frame_->hide();
    view_->setGeometry(frame_->geometry());
    view_->show();
    resize_.Init(size());
    setMinimumSize(size());
    basic_ = new CCoverBasicDlg(tabs_, info_, *this);
    advanced_ = new CCoverAdvancedDlg(tabs_, info_, *this);
    tabs_->addTab(basic_, Q(CoverText(219)));
    tabs_->addTab(advanced_, Q(CoverText(220)));
    tabs_->setCurrentIndex(1);
    basic_->Fill();
    advanced_->Fill();
    saveDefault_->setChecked(info_.SaveAsDefault);
    initialised_ = true;
}

void CCoverPageStyleDlg::OnInfoChanged()
{
    timer_.start(kPreviewDelayMs);
}

void CCoverPageStyleDlg::OnPreviewTimer()
{
    timer_.stop();
    view_->SetBitmap(nullptr);
    const CoverPageInfo copy = info_;
    RenderCoverPage(printerName_, copy, pageWidth_, pageHeight_, preview_);
    ++renders_;
    view_->SetBitmap(preview_.isNull() ? nullptr : &preview_);
    view_->repaint();
}

void CCoverPageStyleDlg::accept()
{
    info_.SaveAsDefault = saveDefault_->isChecked();
    SaveCoverDefaults(info_);
    QDialog::accept();
}

void CCoverPageStyleDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (!initialised_)
        return;
    resize_.Apply(size());
    view_->setGeometry(frame_->geometry());
}
