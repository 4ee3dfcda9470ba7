// The main dialog object: its engine, its settings object and its frame.
#include "CMainDlg.h"

// The window of the program is the main dialog.
std::unique_ptr<StatusMonitorWindow> StatusMonitorWindow::Create()
{
    return std::make_unique<CMainDlg>();
}

// A modeless window in the program's own frame: bitmap 203 and the close button 210.
CMainDlg::CMainDlg(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint), CFrameDlgT<CMainDlg>(203, 203, 210, 0, 0, 0, 0)
{
    setObjectName(QStringLiteral("CMainDlg"));
    InitFrame();
    ApplyControlColors();
    m_gui.Start();
}

// The tray icon's messages; the frame paints after the dialog and takes what it consumes.
bool CMainDlg::event(QEvent* event)
{
    if (event->type() == TrayMessageEvent::kType) {
        const auto* message = static_cast<TrayMessageEvent*>(event);
        if (message->message == CTrayNotifyIcon::kCallbackMessage)
            OnTrayNotify(message->wParam, message->lParam);
        else if (message->message == CTrayNotifyIcon::WM_COMMAND_TRAY &&
                 message->wParam == CTrayNotifyIcon::kShowCommand)
            OnShowFromTray();
        else if (message->message == CTrayNotifyIcon::WM_COMMAND_TRAY &&
                 message->wParam == CTrayNotifyIcon::kExitCommand)
            OnExitFromTray();
        return true;
    }
    const bool handled = QDialog::event(event);
    return FrameEvent(event) || handled;
}

// The control of the id; null for one the dialog has not made.
QWidget* CMainDlg::Control(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// The buttons and the labels.
void CMainDlg::InitializeControls()
{
    InitializeBmpButton();
    InitializeStaticCtrl();
}
