// The settings dialog object: its window and its start values.
#include "statusmonui/CSettingsDlg.h"

// A dialog in the program's own frame: frame bitmap 203 in both states and a close button 210.
CSettingsDlg::CSettingsDlg(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint), CFrameDlgT<CSettingsDlg>(203, 203, 210, 0, 0, 0, 0)
{
    setObjectName(QStringLiteral("CSettingsDlg"));
    InitFrame();
}

// The frame paints after the dialog and takes what it consumes.
bool CSettingsDlg::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    return FrameEvent(event) || handled;
}
