// The fax preview.
#include "CFaxPreviewDlg.h"
#include "plat/path.h"

#include <faxcommon/LocalizeDialog.h>
#include <faxcommon/WindowUtil.h>

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using faxdlg::CDialogResize;
using faxdlg::DluRect;

namespace {

QPushButton* MakeButton(QWidget* parent, const char* text, int id, const QRect& place)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    b->setGeometry(place);
    return b;
}

} // namespace

CFaxPreviewDlg::CFaxPreviewDlg(const std::wstring& imagePath, bool sendAllowed)
    : CHelpWindowT(faxui::kTopicPreview), imagePath_(imagePath.substr(0, 259)), sendAllowed_(sendAllowed)
{
    setWindowTitle(QStringLiteral("Fax Preview"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("1048"));
    frame_->setGeometry(DluRect(7, 8, 278, 264));
    prev_ = MakeButton(this, "<<", 1044, DluRect(91, 277, 20, 14));
    pageEdit_ = new QLineEdit(this);
    pageEdit_->setObjectName(QStringLiteral("1045"));
    pageEdit_->setAlignment(Qt::AlignCenter);
    pageEdit_->setGeometry(DluRect(118, 277, 16, 14));
    pageTotal_ = new QLabel(QStringLiteral("Static"), this);
    pageTotal_->setObjectName(QStringLiteral("1077"));
    pageTotal_->setGeometry(DluRect(138, 279, 16, 8));
    next_ = MakeButton(this, ">>", 1046, DluRect(158, 277, 20, 14));
    line_ = new QFrame(this);
    line_->setObjectName(QStringLiteral("1078"));
    line_->setFrameShape(QFrame::HLine);
    line_->setFrameShadow(QFrame::Sunken);
    line_->setGeometry(DluRect(7, 296, 278, 1));
    send_ = MakeButton(this, "Send", IDC_SEND, DluRect(175, 302, 50, 14));
    close_ = MakeButton(this, "Close", IDC_CLOSE, DluRect(235, 302, 50, 14));
    help_ = MakeButton(this, "Help", faxui::IDHELP, DluRect(7, 302, 50, 14));
    resize(faxdlg::DluSize(292, 323));

    connect(send_, &QPushButton::clicked, this, [this] { done(IDC_SEND); });
    connect(close_, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    connect(prev_, &QPushButton::clicked, this, [this] { OnPrevPage(); });
    connect(next_, &QPushButton::clicked, this, [this] { OnNextPage(); });
    ConnectHelpButton(help_);
    pageTimer_.setSingleShot(true);
    connect(&pageTimer_, &QTimer::timeout, this, [this] { OnPageEditTimer(kPageTimer); });
    connect(pageEdit_, &QLineEdit::textChanged, this, [this] { pageTimer_.start(kPageTimerMs); });
}

CFaxPreviewDlg::~CFaxPreviewDlg()
{
    pageTimer_.stop();
    if (view_)
        view_->SetImage(nullptr);
}

int CFaxPreviewDlg::DoModal(QWidget* owner)
{
    if (owner)
        setParent(owner, windowFlags() | Qt::Dialog);
    setWindowModality(Qt::ApplicationModal);
    OnInitDialog();
    const int result = faxdlg::RunModal(*this);
    pageTimer_.stop();
    image_.reset();
    return result == QDialog::Rejected ? IDCANCEL : result;
}

void CFaxPreviewDlg::OnInitDialog()
{
    faxloc::LocalizeDialog(this, kDialogId);
    faxui::SetDialogIconFromVersionInfo(this);
    resize_.Add(frame_, CDialogResize::SizeX | CDialogResize::SizeY);
    for (QWidget* w : {static_cast<QWidget*>(prev_), static_cast<QWidget*>(pageEdit_),
                       static_cast<QWidget*>(pageTotal_), static_cast<QWidget*>(next_), static_cast<QWidget*>(help_)})
        resize_.Add(w, CDialogResize::MoveY);
    resize_.Add(line_, CDialogResize::SizeX | CDialogResize::MoveY);
    resize_.Add(send_, CDialogResize::MoveX | CDialogResize::MoveY);
    resize_.Add(close_, CDialogResize::MoveX | CDialogResize::MoveY);
    resize_.Init(size());

    frame_->hide();
    view_ = new CFaxViewWnd(this);
    view_->setGeometry(frame_->geometry());
    view_->show();

    std::error_code ec;
    if (std::filesystem::exists(plat::toPath(imagePath_), ec))
        image_ = CFaxPageImage::Load(plat::toPath(imagePath_));
    if (image_) {
        pageCount_ = image_->PageCount();
        view_->SetImage(image_.get());
    }
    pageTotal_->setText(QStringLiteral("/ %1").arg(pageCount_));
    ShowPage(0);
    SetPageEdit(currentPage_ + 1);
    setMinimumSize(size());
    OnSize();
    UpdateButtons();
}

bool CFaxPreviewDlg::ShowPage(int page)
{
    if (!image_ || !image_->SelectPage(page))
        return false;
    view_->UpdatePage();
    SetPageEdit(page + 1);
    return true;
}

void CFaxPreviewDlg::SetPageEdit(int number)
{
    pageEdit_->setText(QString::number(static_cast<unsigned>(number)));
}

void CFaxPreviewDlg::UpdateButtons()
{
    prev_->setEnabled(currentPage_ != 0);
    next_->setEnabled(currentPage_ + 1 < pageCount_);
    pageEdit_->setEnabled(pageCount_ > 1);
    send_->setEnabled(sendAllowed_);
}

void CFaxPreviewDlg::OnNextPage()
{
    if (currentPage_ + 1 < pageCount_) {
        ++currentPage_;
        ShowPage(currentPage_);
    }
    UpdateButtons();
    if (currentPage_ + 1 == pageCount_)
        prev_->setFocus();
}

void CFaxPreviewDlg::OnPrevPage()
{
    if (currentPage_ != 0) {
        --currentPage_;
        ShowPage(currentPage_);
    }
    UpdateButtons();
    if (currentPage_ == 0)
        next_->setFocus();
}

void CFaxPreviewDlg::OnPageEditTimer(int timerId)
{
    if (timerId != kPageTimer)
        return;
    pageTimer_.stop();
    bool ok = false;
    const unsigned typed = pageEdit_->text().trimmed().toUInt(&ok);
    const unsigned number = ok ? typed : 0;
    if (number == static_cast<unsigned>(currentPage_ + 1))
        return;
    if (number >= 1 && number <= static_cast<unsigned>(pageCount_)) {
        currentPage_ = static_cast<int>(number) - 1;
        ShowPage(currentPage_);
        UpdateButtons();
    } else {
        SetPageEdit(currentPage_ + 1);
    }
}

void CFaxPreviewDlg::OnSize()
{
    resize_.Apply(size());
    const int half = width() / 2;
    QRect edit = pageEdit_->geometry();
    edit.moveRight(half - 1); // the right edge one past the last pixel lies at W/2
    pageEdit_->setGeometry(edit);
    QRect total = pageTotal_->geometry();
    total.moveLeft(half + 4);
    pageTotal_->setGeometry(total);
    QRect prev = prev_->geometry();
    prev.moveLeft(edit.left() - prev.width() * 3 / 2);
    prev_->setGeometry(prev);
    QRect next = next_->geometry();
    next.moveLeft(total.left() + total.width() + next.width() * 3 / 2 - next.width());
    next_->setGeometry(next);
    if (view_)
        view_->setGeometry(frame_->geometry());
}

void CFaxPreviewDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (view_)
        OnSize();
}

void CFaxPreviewDlg::keyPressEvent(QKeyEvent* event)
{
    // The dialog answers no Esc and no Enter of its own.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CFaxPreviewDlg::closeEvent(QCloseEvent* event)
{
    event->accept();
    done(IDCANCEL);
}
