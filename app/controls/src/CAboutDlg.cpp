#include "controls/CAboutDlg.h"

#include "controls/ControlsResources.h"
#include "controls/DialogHook.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

// Template 100: the icon, two lines of text and OK (id 1), which closes the box.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    InitControlsResources();
    setObjectName(QStringLiteral("100"));
    setWindowTitle(QStringLiteral("About QVRSkeleton1"));
    auto* grid = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(QPixmap(QStringLiteral(":/ICON/128")));
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    auto* name = new QLabel(QStringLiteral("QVRSkeleton1, Version 1.0"), this);
    name->setObjectName(QStringLiteral("version"));
    grid->addWidget(name, 0, 1);
    auto* second = new QLabel(QStringLiteral("Printer and multifunction device manager"), this);
    second->setObjectName(QStringLiteral("about"));
    grid->addWidget(second, 1, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    grid->addWidget(ok, 0, 2, Qt::AlignTop);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Shows the box until OK or the close box.
int CAboutDlg::DoModal()
{
    return DialogHook<CAboutDlg>::Run(*this);
}
