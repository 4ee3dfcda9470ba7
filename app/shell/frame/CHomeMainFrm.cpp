#include "CHomeMainFrm.h"

#include "CMainFrame.h"
#include "CRightView.h"
#include "UIManager.h"
#include "ViewHost.h"

// A titled frame at the advanced frame's default size; its pane opens the home page.
CHomeMainFrm::CHomeMainFrm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("CHomeMainFrm"));
    setWindowTitle(QStringLiteral("QVR Application"));
    setMinimumSize(CMainFrame::kMinWidth, CMainFrame::kMinHeight);
    resize(CMainFrame::kDefaultSize, CMainFrame::kMinHeight + 200);
    if (ViewHost::Instance()->Server() == nullptr) {
        auto* pane = new QWidget(this);
        pane->setObjectName(QStringLiteral("CHomeView"));
        setCentralWidget(pane);
        return;
    }
    m_view = new CRightView(this);
    m_view->setObjectName(QStringLiteral("CHomeView"));
    setCentralWidget(m_view);
    UIManager::Instance()->NaviageToUrl(kHomePage);
}

// The pane takes the main view again when the frame is shown after the advanced frame.
void CHomeMainFrm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_view != nullptr)
        m_view->Register();
}
