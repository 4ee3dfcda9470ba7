#include "CAlertWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <cstring>
#include <cwchar>
#include <filesystem>

#include "AlertThread.h"
#include "CQVRAlertApp.h"
#include "CWebPane.h"
#include "Guidepost/IGuidepost2_CALDER.h"
#include "PopupPlacement.h"
#include "ViewHost.h"
#include "alertbase/FunctionTrace.h"
#include "alertbase/Localize.h"
#include "alertcore/AlertWindowInfo.h"
#include "alertcore/CQVRPopupDlg.h"
#include "alertcore/GuiQueue.h"
#include "alertcore/PageProgram.h"
#include "alertcore/UIManager.h"
#include "common/FileUtil.h"
#include "plat/path.h"
#include "plat/text.h"

namespace fs = std::filesystem;

namespace Alert {

namespace {

// Runs on the GUI thread later; the caller goes on.
void queueOnGui(std::function<void()> run)
{
    PostToGui(std::move(run));
}

// The page folder.
fs::path pageFolder()
{
    return plat::toPath(FileUtil::GetAllUsersFolder()) / "UIScripts";
}

// The help guide, or null when it cannot be made.
plat::com::ComPtr<IGuidepost2_CALDER> helpGuide()
{
    plat::com::ComPtr<IGuidepost2_CALDER> guide;
    if (FAILED(CoCreateInstance(CLSID_Guidepost2_CALDER, nullptr, CLSCTX_INPROC_SERVER, guide)))
        return {};
    return guide;
}

} // namespace

// The pane on the window's view with the window's page object.
AlertWindowView::AlertWindowView(QString view, IDispatch* dispatch, std::function<void()> onClose)
    : QWidget(nullptr, Qt::Window), view_(std::move(view)), onClose_(std::move(onClose))
{
    setObjectName(view_);
    resize(kDefaultWidth, kDefaultHeight);
    BridgeServer::ViewHooks hooks;
    hooks.dispatch = dispatch;
    hooks.takeNavigation = [this] { return std::exchange(navigationAllowed_, false); };
    hooks.connected = [this] { ReportLoad(); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pane_ = new CWebPane(view_, hooks, this);
    layout->addWidget(pane_);
}

// One navigation allowed for the page.
void AlertWindowView::Load(const std::wstring& page)
{
    // By its name in the page folder, so the page's own links (the picture's "file/..." among
    // them) resolve beside it.
    if (BridgeServer* server = ViewHost::Instance()->Server()) {
        navigationAllowed_ = true;
        server->Navigate(view_, plat::toWide(plat::toPath(page).filename()));
    }
}

// The right edge 2 px and the bottom 30 px inside the screen's.
void AlertWindowView::Place()
{
    PlaceAtScreenCorner(this, kRightGap, kBottomGap);
}

// The page's size keeping the bottom-right corner, and its translated title.
void AlertWindowView::OnDocumentComplete(const std::wstring& title, int width, int height)
{
    const bool sized = width > 0 && height > 0;
    const int w = sized ? width : kDefaultWidth;
    const int h = sized ? height : kDefaultHeight;
    resize(w, h);
    Place();
    std::wstring translated;
    if (!Localize::Instance()->GetLocalizedString(title, translated))
        translated = title;
    setWindowTitle(QString::fromStdWString(translated));
}

// The title and body size the bridge reports of the loaded page.
void AlertWindowView::ReportLoad()
{
    std::wstring title;
    int width = 0;
    int height = 0;
    ReadDocumentInfo(view_, title, width, height);
    OnDocumentComplete(title, width, height);
}

// The close box is the page's "OnClose".
void AlertWindowView::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (onClose_)
        onClose_();
}

// F5 is swallowed: the user cannot reload the page.
void AlertWindowView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5)
        return;
    QWidget::keyPressEvent(event);
}

// The template's path; the window's page object.
CAlertWindow::CAlertWindow()
    : template_(plat::toWide(pageFolder() / "AlertWindow.xml")), dispatch_(this),
      window_(std::make_shared<QPointer<AlertWindowView>>())
{
}

// The view goes first.
CAlertWindow::~CAlertWindow()
{
    Destroy();
}

// The device opened and the page written.
int CAlertWindow::Initialize(EventExecutive::Event event, AlertThread* thread)
{
    FunctionTrace trace(L"CAlertWindow::Initialize");
    thread_ = thread;
    exec_.Initialize(std::move(event), false);
    page_ = plat::toWide(pageFolder() / plat::toPath(AlertWindowInfo::PageFileName(exec_.Device().printerName)));
    // The guide's trouble-shooting is looked up by the device's model, as the alert list does.
    const std::wstring& model = exec_.Device().modelName;
    plat::com::ComPtr<IGuidepost2_CALDER> guide;
    if (!model.empty())
        guide = helpGuide();
    guideAvailable_ = guide && SUCCEEDED(guide->IsTroubleShootGuideAvailable(plat::com::Bstr(model)));
    FileUtil::CreateParentFolder(page_);
    UpdateXML();
    view_ = QStringLiteral("popup:alert.") + QString::number(CQVRAlertApp::Instance().nextWindow++);
    return 0;
}

// The page file of the state read now.
int CAlertWindow::UpdateXML()
{
    AlertWindowInfo info;
    exec_.GetXMLInfo(info);
    return info.WriteDocument(template_, page_);
}

// The page fetched anew in place.
int CAlertWindow::RefreshPage()
{
    auto window = window_;
    const std::wstring page = page_;
    queueOnGui([window, page] {
        if (*window)
            (*window)->Load(page);
    });
    return 1;
}

// The view made, shown and loaded on the GUI thread.
void CAlertWindow::Create()
{
    auto window = window_;
    const std::wstring page = page_;
    const QString view = view_;
    IDispatch* dispatch = &dispatch_;
    AlertThread* thread = thread_;
    queueOnGui([window, page, view, dispatch, thread] {
        auto* w = new AlertWindowView(view, dispatch, [thread] { thread->Post(WM_PAGE_EVENT, L"OnClose"); });
        *window = w;
        w->show();
        w->OnDocumentComplete(L"", 0, 0);
        w->Load(page);
    });
}

// Shown (queued).
void CAlertWindow::Show()
{
    auto window = window_;
    queueOnGui([window] {
        if (*window)
            (*window)->show();
    });
}

// Hidden (queued).
void CAlertWindow::Hide()
{
    auto window = window_;
    queueOnGui([window] {
        if (*window)
            (*window)->hide();
    });
}

// Destroyed on the GUI thread before the page object goes; the thread waits for it.
void CAlertWindow::Destroy()
{
    auto window = window_;
    RunOnGui([window] {
        if (*window)
            delete window->data();
        *window = nullptr;
    });
}

// Answers at once; the work goes to the window's thread.
int CAlertWindow::onExternalEvent(const wchar_t*, const wchar_t* event, const wchar_t* data, wchar_t* result)
{
    const std::wstring name = event != nullptr ? event : L"";
    if (name == L"UPDATE_STATUS") {
        std::wstring text;
        {
            std::lock_guard<std::mutex> l(textLock_);
            text = lastText_;
        }
        const std::size_t n = std::min<std::size_t>(text.size(), Dispatch::kResultChars - 1);
        std::wmemcpy(result, text.data(), n);
        result[n] = 0;
    }
    if (name == L"isTroubleShootAvailable") {
        const wchar_t* answer = guideAvailable_ ? L"true" : L"false";
        std::wmemcpy(result, answer, std::wcslen(answer) + 1);
    }
    if (name == L"ButtonOK")
        Hide();
    if (name == L"UPDATE_STATUS" || name == L"OnClose" || name == L"OnTroubleShoot" ||
        name == L"OnOrderSupply")
        thread_->Post(WM_PAGE_EVENT, name, data != nullptr ? data : L"");
    return 1;
}

// The page's event on the window's thread.
void CAlertWindow::RunPageEvent(const std::wstring& event, const std::wstring& data)
{
    if (event == L"UPDATE_STATUS") {
        std::wstring text = OnUpdateStatus();
        std::lock_guard<std::mutex> l(textLock_);
        lastText_ = std::move(text);
    } else if (event == L"OnClose") {
        OnClose();
    } else if (event == L"OnTroubleShoot") {
        OnTroubleShoot();
    } else if (event == L"OnOrderSupply") {
        OnOrderSupply(data);
    }
}

// Shown levels by the program's flags; an empty level always.
bool CAlertWindow::IsAlertLevelShown(const std::wstring& level)
{
    CQVRAlertApp& app = CQVRAlertApp::Instance();
    if (level.empty())
        return true;
    if (level.find(L"Warning") != std::wstring::npos)
        return app.showWarnings;
    if (level.find(L"Error") != std::wstring::npos)
        return app.showErrors;
    return app.showOther;
}

// The state read now; the job's end closes the window at the second check.
std::wstring CAlertWindow::OnUpdateStatus()
{
    FunctionTrace trace(L"CAlertWindow::OnUpdateStatus");
    std::wstring text;
    std::wstring level;
    unsigned char status[8] = {};
    if (!exec_.GetNewState(text, status, level))
        text = L"Cable Off";
    if (!exec_.isJobInJobTable()) {
        if (completed_ == 1) {
            thread_->Post(WM_THREAD_EXIT);
            completed_ = 0;
        } else {
            completed_ = 1;
        }
        return L"Print Job Completed";
    }
    if (std::memcmp(status, last_, sizeof last_) == 0 || !IsAlertLevelShown(level))
        return text;
    std::memcpy(last_, status, sizeof last_);
    Show();
    UpdateXML();
    RefreshPage();
    std::wstring caption;
    if (!Localize::Instance()->GetLocalizedString(L"Alert - " + text, caption))
        caption = L"Alert - " + text;
    auto window = window_;
    queueOnGui([window, caption] {
        if (*window)
            (*window)->setWindowTitle(QString::fromStdWString(caption));
    });
    return text;
}

// Hidden while the job is pending; else the window's thread ends.
void CAlertWindow::OnClose()
{
    FunctionTrace trace(L"CAlertWindow::OnClose");
    if (exec_.isJobInJobTable()) {
        Hide();
        return;
    }
    thread_->Post(WM_THREAD_EXIT);
}

// The help guide's page of the device's state.
void CAlertWindow::OnTroubleShoot()
{
    plat::com::ComPtr<IGuidepost2_CALDER> guide;
    if (guideAvailable_)
        guide = helpGuide();
    if (!guide)
        return;
    std::wstring text;
    std::wstring level;
    unsigned char status[8] = {};
    if (!exec_.GetNewState(text, status, level))
        return;
    if (SUCCEEDED(guide->Initialize(plat::com::Bstr(exec_.Device().modelName), status)))
        guide->Execute();
}

// The supplies program of the program folder.
void CAlertWindow::OnOrderSupply(const std::wstring& program)
{
    if (!program.empty())
        StartPageProgram(program, {});
}

} // namespace Alert
