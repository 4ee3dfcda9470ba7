#include "CMainFrame.h"

#include "CHeaderView.h"
#include "CRightView.h"
#include "MasterTabManager.h"
#include "UIManager.h"
#include "ViewHost.h"
#include "WindowState.h"

#include "appbox/CmnFunctionRegistry.h"
#include "appboxpanel/CCommonFormView.h"
#include "devicelist/CDemoPrinterListView.h"
#include "devicelist/DeviceList.h"

#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "controls/GuiThread.h"
#include "plat/xml.h"
#include "uimanager/MainWindowEvent.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QSplitter>
#include <QSplitterHandle>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

int g_startMaximised = 0;

namespace {

// The splitters' identifiers: the first pane's, and the outer splitter's pane (1, 0).
constexpr int kOuterSplitterId = 0xE900;
constexpr int kInnerSplitterId = 0xE910;

// A placeholder pane standing where a view goes.
QWidget* placeholder(const char* name)
{
    auto* pane = new QWidget;
    pane->setObjectName(QString::fromLatin1(name));
    return pane;
}

// A decimal attribute as a 32-bit number: 0 when it does not start with one, clamped when too large.
int toLong(const std::string& text)
{
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

// A titled frame with its three rows, placed where it was last closed.
CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(QStringLiteral("QVR Application"));
    setMinimumSize(kMinWidth, kMinHeight);
    ApplySavedPlacement();
    // The built-in functions by id, kept until the application exits.
    CmnFunctionRegistry::Instance()->Load();
    CreateClient();
    // The notifications and handed-over requests select tabs from any thread; the tab bar lives here.
    UIManager::Instance()->SetTabBar(
        {[] {
             int tab = 0;
             RunOnGuiThread([&tab] { tab = MasterTabManager::Instance()->GetCurrentTab(); });
             return tab;
         },
         [](int tab, int flag) {
             int done = 0;
             RunOnGuiThread([&] { done = MasterTabManager::Instance()->SelectTab(tab, flag); });
             return done;
         }});
}

// The UI manager no longer reaches the tab bar.
CMainFrame::~CMainFrame()
{
    UIManager::Instance()->SetTabBar({});
}

// The private messages of the notifications and handed-over requests go on to the views.
bool CMainFrame::event(QEvent* event)
{
    auto* message = dynamic_cast<MainWindowEvent*>(event);
    if (message == nullptr)
        return QMainWindow::event(event);
    switch (static_cast<int>(event->type())) {
    case UIManager::kReloadDeviceListEvent:
    case UIManager::kStatusEvent:
    case UIManager::kShowAddressEvent:
    case UIManager::kRefreshFunctionListEvent:
    case UIManager::kSelectHomeDeviceEvent:
    case UIManager::kLoadingClosedEvent:
        emit ViewMessage(static_cast<int>(event->type()), message->WParam(), message->LParam());
        return true;
    default:
        return QMainWindow::event(event);
    }
}

// Builds the header row, the device list beside the screen, and the application-box row.
void CMainFrame::CreateClient()
{
    const int width = size().width();
    m_outerSplitter = new QSplitter(Qt::Vertical, this);
    m_outerSplitter->setObjectName(QString::number(kOuterSplitterId));
    m_outerSplitter->setChildrenCollapsible(false);

    // The views show pages when the program runs the bridge; placeholders stand in otherwise.
    const bool bridged = ViewHost::Instance()->Server() != nullptr;
    QWidget* header = bridged ? new CHeaderView : placeholder("CHeaderView");
    header->setFixedHeight(m_headerHeight);
    m_outerSplitter->addWidget(header);

    m_innerSplitter = new QSplitter(Qt::Horizontal);
    m_innerSplitter->setObjectName(QString::number(kInnerSplitterId));
    m_innerSplitter->setChildrenCollapsible(false);
    auto* deviceList = new CDemoPrinterListView;
    deviceList->OnInitialUpdate();
    // The device-list messages go on to the pane with their parameters; 0x405's text arrives as a
    // wide string object.
    connect(this, &CMainFrame::ViewMessage, deviceList, [deviceList](int message, quintptr w, qintptr l) {
        const unsigned number = 0x400u + static_cast<unsigned>(message - 1000);
        if (message == UIManager::kLoadingClosedEvent) {
            deviceList->SetFocusToList();
            return;
        }
        if (message == UIManager::kShowAddressEvent) {
            if (l != 0)
                deviceList->OnSelectDevice(*reinterpret_cast<const std::wstring*>(l));
            return;
        }
        deviceList->OnMessage(number, w, l);
    });
    // The device count after a save, from any thread.
    DeviceList::SetMainWindowSink([deviceList](unsigned message, std::uintptr_t w, std::intptr_t l) {
        QMetaObject::invokeMethod(
            deviceList, [deviceList, message, w, l] { deviceList->OnMessage(message, w, l); },
            Qt::QueuedConnection);
    });
    connect(deviceList, &QObject::destroyed, [] { DeviceList::SetMainWindowSink({}); });
    // A newly selected device: the header shows the tabs the device's requirements allow and selects
    // its first tab again for it.
    if (bridged) {
        CDemoPrinterListView::Hooks hooks;
        hooks.selectionChanged = [] {
            MasterTabManager* tabs = MasterTabManager::Instance();
            tabs->BuildHeaderPage();
            tabs->SelectTab(0, 1);
        };
        hooks.selectCurrentTab = [] { MasterTabManager::Instance()->SelectTab(0, 1); };
        hooks.leaveScreen = [] { return UIManager::Instance()->ConfirmLeaveScreen(); };
        deviceList->SetHooks(std::move(hooks));
    }
    m_innerSplitter->addWidget(deviceList);
    if (bridged) {
        m_rightView = new CRightView;
        m_innerSplitter->addWidget(m_rightView);
        UIManager::Instance()->NaviageToUrl(kStartPage);
    } else {
        m_innerSplitter->addWidget(placeholder("CRightView"));
    }
    // A wider frame widens the screen; the list keeps its width until the user drags the bar.
    m_innerSplitter->setStretchFactor(0, 0);
    m_innerSplitter->setStretchFactor(1, 1);
    m_innerSplitter->setSizes({m_listWidth, width - m_listWidth});
    m_outerSplitter->addWidget(m_innerSplitter);

    auto* footer = new CCommonFormView;
    footer->setFixedHeight(m_footerHeight);
    footer->resize(width, m_footerHeight);
    footer->OnInitialUpdate();
    footer->SetLeaveScreen([] { return UIManager::Instance()->ConfirmLeaveScreen(); });
    footer->SetActionsRun(
        [](const ActionInfoList& actions) { MasterTabManager::Instance()->MarkTabShowing(actions); });
    // The application box reloads on the function-list refresh message.
    connect(this, &CMainFrame::ViewMessage, footer, [footer](int message, quintptr, qintptr) {
        if (message == UIManager::kRefreshFunctionListEvent)
            footer->ReloadApplications();
    });
    m_outerSplitter->addWidget(footer);
    m_outerSplitter->setStretchFactor(1, 1);

    // The bars around the header and the application box stay put.
    for (int i = 1; i < m_outerSplitter->count(); ++i)
        m_outerSplitter->handle(i)->setEnabled(false);

    setCentralWidget(m_outerSplitter);
    m_layoutCreated = 1;
    if (bridged) {
        MasterTabManager* tabs = MasterTabManager::Instance();
        tabs->LoadTabs();
        tabs->BuildHeaderPage();
        tabs->SelectTab(0, 1);
    }
}

// The screen pane takes the main view again when the frame is shown after the home frame.
void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    FitFrameToScreen();
    if (m_rightView != nullptr)
        m_rightView->Register();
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

// UIData.xml in the suite's data folder.
std::wstring CMainFrame::WindowStateFile()
{
    std::wstring folder = FileUtil::GetAllUsersFolder();
    return folder.empty() ? std::wstring() : folder + L"/UIData.xml";
}

// Writes the saved rectangle and the maximised flag, or reads them back.
bool CMainFrame::PersistWindowState(bool save, bool maximised)
{
    const std::wstring path = WindowStateFile();
    if (path.empty())
        return false;
    try {
        if (!save && !FileUtil::FileExists(path))
            return false;
        MsXmlWrapper xml(path, true);
        xmlDoc* doc = xml.GetDocument().get();
        xmlNode* root = plat::xml::rootElement(doc);
        if (!save) {
            if (!xml.IsLoaded() || !plat::xml::isElementNamed(root, "appstates"))
                return false;
            xmlNode* state = plat::xml::firstChildElement(root, "advanced_postion");
            if (state == nullptr || state->properties == nullptr)
                return false;
            SavedRect rect = m_savedRect;
            for (xmlAttr* a = state->properties; a != nullptr; a = a->next) {
                const std::string name = plat::xml::str(a->name);
                const std::string value = plat::xml::attributeOr(state, name);
                if (name == "left")
                    rect.left = toLong(value);
                else if (name == "right")
                    rect.right = toLong(value);
                else if (name == "top")
                    rect.top = toLong(value);
                else if (name == "bottom")
                    rect.bottom = toLong(value);
                else if (name == "Maximise")
                    g_startMaximised = toLong(value);
            }
            m_savedRect = rect;
            return true;
        }
        xmlNode* state = WindowState::SetPosition(doc, "advanced_postion", m_savedRect.left,
                                                  m_savedRect.right, m_savedRect.bottom, m_savedRect.top);
        plat::xml::setAttribute(state, "Maximise", maximised ? "1" : "0");
        return xml.Save(std::wstring());
    } catch (const _com_error&) {
        return false;
    }
}

// Places the frame on the saved rectangle, or 1250 x 1250 centred without one or below the
// minimum; either no larger than the available area of the screen it lies on.
void CMainFrame::ApplySavedPlacement()
{
    PersistWindowState(false, false);
    long long width = static_cast<long long>(m_savedRect.right) - m_savedRect.left;
    long long height = static_cast<long long>(m_savedRect.bottom) - m_savedRect.top;
    int left = m_savedRect.left;
    int top = m_savedRect.top;
    if (width == 0)
        width = kDefaultSize;
    if (height == 0)
        height = kDefaultSize;
    const bool byDefault = (m_savedRect.left == 0 && m_savedRect.top == 0 && m_savedRect.right == 0 &&
                            m_savedRect.bottom == 0) ||
                           width < kMinWidth || height < kMinHeight || left + width > INT_MAX ||
                           top + height > INT_MAX;
    if (byDefault) {
        left = top = 0;
        width = height = kDefaultSize;
    }
    QRect placed(left, top, static_cast<int>(width), static_cast<int>(height));
    QScreen* screen = byDefault ? nullptr : QGuiApplication::screenAt(placed.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect available = screen->availableGeometry();
        placed = FitToArea(placed, available, byDefault);
        setMinimumSize(std::min(kMinWidth, available.width()), std::min(kMinHeight, available.height()));
    }
    // A frame closed before it was shown writes back where it stands.
    m_savedRect = {placed.left(), placed.top(), placed.left() + placed.width(), placed.top() + placed.height()};
    move(placed.topLeft());
    resize(placed.size());
    if (g_startMaximised != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Shrinks the window by its frame's margins where, drawn, they take it past the screen's available area.
void CMainFrame::FitFrameToScreen()
{
    if (isMaximized() || isFullScreen() || screen() == nullptr)
        return;
    const QRect outer = frameGeometry();
    const QRect available = screen()->availableGeometry();
    const QRect fitted = FitToArea(outer, available, false);
    if (fitted == outer)
        return;
    const QSize margins = outer.size() - size();
    setMinimumSize(minimumSize().boundedTo(available.size() - margins));
    resize(size() - (outer.size() - fitted.size()));
    move(fitted.topLeft());
}

// No larger than the available area; a rectangle shrunk or centred lies inside it.
QRect CMainFrame::FitToArea(const QRect& wanted, const QRect& available, bool centre)
{
    if (available.isEmpty())
        return wanted;
    const QSize size = wanted.size().boundedTo(available.size());
    QRect placed(wanted.topLeft(), size);
    if (centre)
        placed.moveCenter(available.center());
    else if (size != wanted.size()) {
        placed.moveLeft(std::clamp(placed.left(), available.left(), available.right() - size.width() + 1));
        placed.moveTop(std::clamp(placed.top(), available.top(), available.bottom() - size.height() + 1));
    }
    return placed;
}

// The window rectangle, unless minimised.
void CMainFrame::KeepWindowRect()
{
    if (isMinimized())
        return;
    const QPoint at = pos();
    const QSize extent = size();
    m_savedRect = {at.x(), at.y(), at.x() + extent.width(), at.y() + extent.height()};
}

// Writes the window state, then closes.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Over unsaved edits of the screen the user is asked first; No keeps the window.
    if (!UIManager::Instance()->ConfirmLeaveScreen()) {
        event->ignore();
        return;
    }
    PersistWindowState(true, isMaximized());
    QMainWindow::closeEvent(event);
}

// Follows the size into the saved rectangle.
void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    KeepWindowRect();
}

// Follows the position into the saved rectangle.
void CMainFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    KeepWindowRect();
}
