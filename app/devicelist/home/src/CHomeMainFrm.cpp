#include "home/CHomeMainFrm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

#include "UIConfigMgr.h"
#include "ViewHost.h"
#include "WindowState.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "devicelist/DeviceList.h"
#include "home/CDeviceListHomeView.h"
#include "home/CFunctionPane.h"
#include "home/CHomeView.h"
#include "home/HomeDeviceListAccess.h"
#include "home/HomePage.h"
#include "localization/Localize.h"
#include "plat/skin.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"
#include "uimanager/IUIManagerServices.h"
#include "uimanager/MainWindowEvent.h"
#include "uimanager/UIServices.h"

namespace {

// The frame the status pass reports to.
CHomeMainFrm* g_reporting = nullptr;

constexpr unsigned kYesNo = 0x04;
constexpr unsigned kIconQuestion = 0x20;
constexpr unsigned kIconInformation = 0x40;

// A decimal attribute value as "_wtol" reads it: leading blanks, a sign, digits.
long toLong(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

} // namespace

// A fixed window without maximise, titled and skinned, holding the home view at its saved place.
CHomeMainFrm::CHomeMainFrm(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("CHomeMainFrm"));
    setFixedSize(kWidth, kHeight);
    setWindowTitle(QString::fromStdWString(UIConfigMgr::Instance()->GetApplicationTitle()));
    ApplySkin();
    if (Localize::Instance()->IsRightToLeft())
        setLayoutDirection(Qt::RightToLeft);
    LoadSaveWindowPosition(true);
    move(static_cast<int>(m_rect.left), static_cast<int>(m_rect.top));
    m_placed = true;
    // The status pass reports each device to this frame on the UI thread, in list order.
    g_reporting = this;
    HomeDeviceListAccess::SetStatusSink([this](int uniqueId, int status) {
        QMetaObject::invokeMethod(
            this, [this, uniqueId, status] { OnUpdateDeviceStatus(uniqueId, status); }, Qt::QueuedConnection);
    });
    if (ViewHost::Instance()->Server() == nullptr) {
        auto* pane = new QWidget(this);
        pane->setObjectName(QStringLiteral("CHomeView"));
        setCentralWidget(pane);
        return;
    }
    m_view = new CHomeView(this);
    setCentralWidget(m_view);
}

// The pass no longer reports here, unless a newer frame took its reports.
CHomeMainFrm::~CHomeMainFrm()
{
    if (g_reporting != this)
        return;
    HomeDeviceListAccess::SetStatusSink({});
    g_reporting = nullptr;
}

// Keeps the handler of handed-over command lines.
void CHomeMainFrm::SetRequestHandler(std::function<void()> handler)
{
    m_requestHandler = std::move(handler);
}

// The "QVR.ini" schema of the configured skin as the window's style sheet; unskinned without one.
void CHomeMainFrm::ApplySkin()
{
    std::optional<plat::skin::Schema> schema = plat::skin::createSchema(
        plat::skin::resolveSkinFile(UIConfigMgr::Instance()->LoadAppData()), "QVR.ini");
    if (!schema)
        return;
    const std::string sheet = plat::skin::styleSheet(*schema);
    if (sheet.empty())
        return;
    setStyleSheet(QString::fromStdString(sheet));
    m_skinned = true;
}

// UIData.xml of the data folder shared by all users.
std::wstring CHomeMainFrm::PositionFile()
{
    return FileUtil::GetAllUsersFolder() + L"/UIData.xml";
}

// Load: the saved attributes by their exact names, else the window centred on the screen. Save:
// "appstates/home_postion" made when missing and its four attributes set, other content kept.
void CHomeMainFrm::LoadSaveWindowPosition(bool load)
{
    const std::wstring path = PositionFile();
    const bool exists = FileUtil::FileExists(path);
    try {
        if (load) {
            xmlNode* node = nullptr;
            std::unique_ptr<MsXmlWrapper> xml;
            if (exists) {
                xml = std::make_unique<MsXmlWrapper>(path, true);
                if (xml->IsLoaded())
                    node = plat::xml::selectSingle(xml->GetDocument().get(), "appstates/home_postion");
            }
            if (node == nullptr || node->properties == nullptr) {
                const QScreen* screen = QGuiApplication::primaryScreen();
                const QSize size = screen != nullptr ? screen->geometry().size() : QSize(kWidth, kHeight);
                m_rect.left = (size.width() - kWidth) / 2;
                m_rect.top = (size.height() - kHeight) / 2;
                return;
            }
            for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
                const std::string name = plat::xml::str(a->name);
                const long value = toLong(plat::xml::attributeOr(node, name));
                if (name == "left")
                    m_rect.left = value;
                else if (name == "right")
                    m_rect.right = value;
                else if (name == "top")
                    m_rect.top = value;
                else if (name == "bottom")
                    m_rect.bottom = value;
            }
            return;
        }
        MsXmlWrapper xml(path, true);
        WindowState::SetPosition(xml.GetDocument().get(), "home_postion", m_rect.left, m_rect.right,
                                 m_rect.bottom, m_rect.top);
        if (!xml.Save(std::wstring()))
            plat::trace(L"CHomeMainFrm::LoadSaveWindowPosition: UIData.xml not saved");
    } catch (const _com_error&) {
        plat::trace(L"CHomeMainFrm::LoadSaveWindowPosition: UIData.xml unreadable");
    }
}

// The window's frame rectangle, unless it is minimised or not yet placed.
void CHomeMainFrm::KeepWindowRect()
{
    if (!m_placed || isMinimized())
        return;
    // The position as move() takes it; the size with the window frame.
    const QPoint at = pos();
    const QSize size = frameGeometry().size();
    m_rect = {at.x(), at.y(), at.x() + size.width(), at.y() + size.height()};
}

void CHomeMainFrm::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    KeepWindowRect();
}

void CHomeMainFrm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    KeepWindowRect();
}

// The view takes the main view again when the frame is shown after the advanced one.
void CHomeMainFrm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_view != nullptr)
        m_view->Register();
}

// The private messages; everything else goes to the base.
bool CHomeMainFrm::event(QEvent* event)
{
    auto* message = dynamic_cast<MainWindowEvent*>(event);
    if (message == nullptr)
        return QMainWindow::event(event);
    switch (static_cast<int>(event->type())) {
    case kRefreshDeviceList:
        OnRefreshDeviceList(message->WParam(), message->LParam());
        return true;
    case kReloadDeviceList:
        OnReloadDeviceList();
        return true;
    case kSaveDeviceList:
        OnSaveDeviceList();
        return true;
    case kRefreshFunctionList:
        OnRefreshFunctionList();
        return true;
    case kUpdateDeviceStatus:
        OnUpdateDeviceStatus(static_cast<int>(message->WParam()), static_cast<int>(message->LParam()));
        return true;
    case kPendingCommandLine:
        OnPendingCommandLine();
        return true;
    default:
        return QMainWindow::event(event);
    }
}

// Saves the list, the selected device and the position and clears the image cache.
void CHomeMainFrm::closeEvent(QCloseEvent* event)
{
    DeviceList* list = DeviceList::CreateInstance();
    list->SaveDeviceListToConfig(false);
    PrinterInfo selected;
    int valid = 0;
    list->GetSelectedPrinter(selected, valid);
    if (valid != 0)
        list->SaveSelectedPrinter(selected);
    LoadSaveWindowPosition(false);
    ClearImageCache();
    QMainWindow::closeEvent(event);
}

// WM_USER+2: only a changed spooler list with wParam 1; with lParam 1 the user is asked first.
void CHomeMainFrm::OnRefreshDeviceList(std::uintptr_t wParam, std::intptr_t lParam)
{
    if (wParam == 1 && !DeviceList::CreateInstance()->IsSpoolerListModified(1))
        return;
    IUIManagerServices* ui = IUIManagerServices::Instance();
    if (lParam == 1) {
        raise();
        activateWindow();
        const std::wstring question =
            L"     " +
            ui->LocalizedString(std::wstring(L"Device list in application is going to be modified.") +
                                L" You will loose any modification." + L" Do you want to continue ?");
        if (ui->ShowMessageBox(question, kYesNo | kIconQuestion, this) != IUIManagerServices::kIdYes) {
            ui->ShowMessageBox(
                ui->LocalizedString(L"You can click in \"Refresh\" button to update the list") +
                    L" .        ",
                kIconInformation, this);
            return;
        }
    }
    CDeviceListHomeView::Instance()->RefreshDeviceList();
}

// WM_USER+4: the list as it is.
void CHomeMainFrm::OnReloadDeviceList()
{
    CDeviceListHomeView::Instance()->ReloadDeviceList();
}

// WM_USER+8: the function list into the page.
void CHomeMainFrm::OnRefreshFunctionList()
{
    CFunctionPane::Instance()->RefreshFunctionList();
}

// WM_USER+11: the page's "updateDeviceStatus" with the id and the word, in the home mode only.
void CHomeMainFrm::OnUpdateDeviceStatus(int uniqueId, int status)
{
    int mode = 0;
    IUIManagerServices* ui = IUIManagerServices::Instance();
    if (ui->GetUIMode(&mode) != 0 || mode != 2)
        return;
    std::wstring word;
    if (status == 5)
        word = L"na";
    else if (status == 4)
        word = L"error";
    else if (status == 3)
        word = L"warning";
    HomePage::CallScript(ui, L"updateDeviceStatus", {std::to_wstring(uniqueId), word});
}

// WM_USER+201: the handler takes the oldest handed-over command line.
void CHomeMainFrm::OnPendingCommandLine()
{
    if (m_requestHandler)
        m_requestHandler();
}

// WM_USER+7: the list saved with notification.
void CHomeMainFrm::OnSaveDeviceList()
{
    DeviceList::CreateInstance()->SaveDeviceListToConfig(true);
}
