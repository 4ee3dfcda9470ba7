#include "controls/CQVRAppListDlg.h"

#include "controls/DialogHook.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

CQVRAppListDlg::CQVRAppListDlg(const std::wstring& listXml, QWidget* parent) : QDialog(parent), list_(listXml)
{
    setObjectName(QString::number(IDD));
    auto* list = new QListWidget(this);
    list->setObjectName("1030");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    AddOkCancel(*this, layout);
}

// Runs the dialog; OK takes the list.
int CQVRAppListDlg::DoModal()
{
    int result = DialogHook<CQVRAppListDlg>::Run(*this);
    if (result == 1)
        result_ = list_;
    return result;
}
