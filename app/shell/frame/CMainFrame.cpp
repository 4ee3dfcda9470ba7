#include "CMainFrame.h"

#include <QApplication>

// A titled frame at its first size.
CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(QStringLiteral("QVR Application"));
    setMinimumSize(1024, 600);
    resize(1250, 1250);
}

// Keeps the handler of queued requests.
void CMainFrame::SetRequestHandler(std::function<void()> handler)
{
    requestHandler_ = std::move(handler);
}

// Hands over to the request handler.
void CMainFrame::OnRequestPending()
{
    if (requestHandler_)
        requestHandler_();
}

// Raises and activates the window, and asks the desktop for attention.
void CMainFrame::OnActivateRequest()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    QApplication::alert(this);
}
