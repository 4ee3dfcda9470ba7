#include "controls/CQVRLoadingDlg.h"

#include "controls/CImageEx.h"
#include "controls/DialogHook.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CQVRLoadingDlg::CQVRLoadingDlg(const std::wstring& screenId, QWidget* parent, Registry registry)
    : QDialog(parent), screenId_(screenId), registry_(std::move(registry))
{
    setObjectName(QString::number(IDD));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setCursor(Qt::WaitCursor);
    setStyleSheet(QStringLiteral("background: white;"));
    picture_ = new CImageEx(this);
    picture_->setObjectName("1110");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(picture_);
    // Without the picture the dialog still registers and closes as usual.
    if (picture_->Load(L"472", L"GIF") == TRUE) {
        picture_->SetBackgroundColor(QColor(255, 255, 255));
        picture_->Draw();
    }
    picture_->setFixedSize(picture_->PictureSize().expandedTo(QSize(32, 32)));
    retry_ = new QTimer(this);
    retry_->setInterval(kRetryMs);
    connect(retry_, &QTimer::timeout, this, [this] { Register(); });
}

// Leaves the UI manager, so that no close request reaches a destroyed dialog; the picture's
// worker ends with it.
CQVRLoadingDlg::~CQVRLoadingDlg()
{
    if (registered_ && registry_.unregisterDialog)
        registry_.unregisterDialog(screenId_);
}

// Registers; a refusal is tried again while the dialog is up.
void CQVRLoadingDlg::Register()
{
    registered_ = !registry_.registerDialog || registry_.registerDialog(screenId_, this) == 1;
    if (registered_)
        retry_->stop();
    else if (!retry_->isActive())
        retry_->start();
}

// Registers with the UI manager and runs modally.
int CQVRLoadingDlg::DoModal()
{
    Register();
    return DialogHook<CQVRLoadingDlg>::Run(*this);
}

// Adds Stop below the picture, once.
void CQVRLoadingDlg::OfferStop()
{
    if (stop_ != nullptr)
        return;
    stop_ = new QPushButton(QStringLiteral("Stop"), this);
    stop_->setObjectName("stop");
    stop_->setAutoDefault(false);
    stop_->setCursor(Qt::ArrowCursor);
    layout()->addWidget(stop_);
    connect(stop_, &QPushButton::clicked, this, [this] {
        stopped_ = true;
        Finish();
    });
}

// Leaves the UI manager, so a close request finds no dialog, and ends.
void CQVRLoadingDlg::Finish()
{
    retry_->stop();
    if (registered_ && registry_.unregisterDialog)
        registry_.unregisterDialog(screenId_);
    registered_ = false;
    picture_->Stop();
    done(stopped_ ? QDialog::Rejected : QDialog::Accepted);
}

// The close request unregisters and ends the dialog.
bool CQVRLoadingDlg::event(QEvent* e)
{
    if (e->type() != kCloseEvent)
        return QDialog::event(e);
    Finish();
    return true;
}

void CQVRLoadingDlg::closeEvent(QCloseEvent* e)
{
    e->ignore();
}
