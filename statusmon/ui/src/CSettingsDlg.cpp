// The settings dialog object: its window and its start values.
#include "statusmonui/CSettingsDlg.h"

// A dialog without a frame of the system's; its controls come with the dialog's layout.
CSettingsDlg::CSettingsDlg(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CSettingsDlg"));
}
