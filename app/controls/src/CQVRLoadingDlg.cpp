#include "controls/CQVRLoadingDlg.h"

#include "controls/DialogHook.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

CQVRLoadingDlg::CQVRLoadingDlg(const std::wstring& screenId, QWidget* parent, Registry registry)
    : QDialog(parent), screenId_(screenId), registry_(std::move(registry))
{
    setObjectName(QString::number(IDD));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    auto* busy = new QProgressBar(this);
    busy->setRange(0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Loading..."), this));
    layout->addWidget(busy);
}

// Leaves the UI manager, so that no close request reaches a destroyed dialog.
CQVRLoadingDlg::~CQVRLoadingDlg()
{
    if (registry_.unregisterDialog)
        registry_.unregisterDialog(screenId_);
}

// Registers with the UI manager and runs modally.
int CQVRLoadingDlg::DoModal()
{
    if (registry_.registerDialog)
        registry_.registerDialog(screenId_, this);
    return DialogHook<CQVRLoadingDlg>::Run(*this);
}

// The close request unregisters and ends the dialog.
bool CQVRLoadingDlg::event(QEvent* e)
{
    if (e->type() != kCloseEvent)
        return QDialog::event(e);
    if (registry_.unregisterDialog)
        registry_.unregisterDialog(screenId_);
    done(QDialog::Accepted);
    return true;
}
