// The program's notification-area icon on the desktop's tray.
#include "TrayIconWindow.h"

#include "TavS2PCLog.h"

#include <launch/OpenerWatch.h>
#include <plat/text.h>

#include <QIcon>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>

namespace s2pcfax {
namespace {

constexpr std::size_t kPathChars = 259;
constexpr std::size_t kTipChars = 127;
constexpr std::size_t kInfoChars = 255;
constexpr std::size_t kInfoTitleChars = 63;
// The balloon time-out passed with each balloon, in the platform's unit, and the shortest time a
// balloon stays.
constexpr UINT kBalloonTimeOut = 30;
constexpr int kMinimumBalloonMs = 10000;

// The text cut to at most `chars` characters, never inside a surrogate pair.
QString cut(const std::wstring& text, std::size_t chars)
{
    QString q = QString::fromStdWString(text);
    if (static_cast<std::size_t>(q.size()) > chars) {
        qsizetype n = static_cast<qsizetype>(chars);
        if (n > 0 && q.at(n - 1).isHighSurrogate())
            --n;
        q.truncate(n);
    }
    return q;
}

const char* notifyName(UINT event)
{
    switch (event) {
    case CTrayIconWnd::NIN_BALLOONHIDE: return "NIN_BALLOONHIDE";
    case CTrayIconWnd::NIN_BALLOONSHOW: return "NIN_BALLOONSHOW";
    case CTrayIconWnd::NIN_BALLOONTIMEOUT: return "NIN_BALLOONTIMEOUT";
    case CTrayIconWnd::NIN_BALLOONUSERCLICK: return "NIN_BALLOONUSERCLICK";
    case CTrayIconWnd::NIN_KEYSELECT: return "NIN_KEYSELECT";
    case CTrayIconWnd::NIN_SELECT: return "NIN_SELECT";
    default: return "UNKMOWN NOTIFY";
    }
}

const char* mouseName(UINT event)
{
    static const char* const kNames[] = {"WM_MOUSEMOVE",   "WM_LBUTTONDOWN", "WM_LBUTTONUP",     "WM_LBUTTONDBLCLK",
                                         "WM_RBUTTONDOWN", "WM_RBUTTONUP",   "WM_RBUTTONDBLCLK", "WM_MBUTTONDOWN",
                                         "WM_MBUTTONUP",   "WM_MBUTTONDBLCLK"};
    if (event >= 0x200 && event <= 0x209)
        return kNames[event - 0x200];
    if (event == CTrayIconWnd::WM_CONTEXTMENU)
        return "WM_CONTEXTMENU";
    return "UNKMOWN MESSAGE";
}

} // namespace

CTrayIconWnd::CTrayIconWnd(const std::wstring& name) : m_szName(name.substr(0, kPathChars)) {}

CTrayIconWnd::~CTrayIconWnd()
{
    destroy();
}

UINT CTrayIconWnd::TrayNotifyMessage()
{
    static const UINT message = plat::registerWindowMessage(L"ShellTrayIconNotify");
    return message;
}

void CTrayIconWnd::SetFolderPath(const std::wstring& path)
{
    m_szFolder = path.substr(0, kPathChars);
}

void CTrayIconWnd::ShowStatusMessage(const std::wstring& text)
{
    S2PC_TRACE("Show status message is:\n%s", plat::toUtf8(text).c_str());
    ModifyTrayIcon(kIconId, NIF_INFO, &text, kBalloonTimeOut, &m_szName, nullptr, 0, 0, false, NIIF_INFO);
}

bool CTrayIconWnd::handleMessage(UINT message, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT& result)
{
    if (message == plat::WM_CREATE) {
        result = OnCreate();
        return true;
    }
    if (message == plat::WM_DESTROY) {
        result = OnDestroy();
        return true;
    }
    if (message == TrayNotifyMessage()) {
        OnShellTrayIconNotify(static_cast<UINT>(wParam), static_cast<UINT>(lParam));
        result = 0;
        return true;
    }
    return false;
}

plat::LRESULT CTrayIconWnd::OnCreate()
{
    if (!AddTrayIcon(kIconId))
        S2PC_TRACE("[TavS2PC] AddTrayIcon is fail\n");
    ModifyTrayIcon(kIconId, NIF_ICON | NIF_TIP, nullptr, 0, nullptr, &m_szName, 0, 0, true, NIIF_INFO);
    return 0;
}

plat::LRESULT CTrayIconWnd::OnDestroy()
{
    DeleteTrayIcon(kIconId);
    return 0;
}

// The platform's icon and balloon events become the callback message, handled in this thread's pump.
bool CTrayIconWnd::AddTrayIcon(UINT /*id*/)
{
    tray_ = std::make_unique<QSystemTrayIcon>();
    balloonTimer_ = std::make_unique<QTimer>();
    balloonTimer_->setSingleShot(true);
    QObject::connect(balloonTimer_.get(), &QTimer::timeout, [this] { Notify(NIN_BALLOONTIMEOUT); });
    QObject::connect(tray_.get(), &QSystemTrayIcon::messageClicked, [this] {
        balloonTimer_->stop();
        Notify(NIN_BALLOONUSERCLICK);
    });
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Context: Notify(WM_CONTEXTMENU); break;
        case QSystemTrayIcon::DoubleClick: Notify(0x203); break;
        case QSystemTrayIcon::Trigger: Notify(0x202); break;
        case QSystemTrayIcon::MiddleClick: Notify(0x208); break;
        default: break;
        }
    });
    tray_->show();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool CTrayIconWnd::ModifyTrayIcon(UINT /*id*/, UINT flags, const std::wstring* info, UINT timeout,
                                  const std::wstring* infoTitle, const std::wstring* tip, DWORD /*state*/,
                                  DWORD /*stateMask*/, bool icon, DWORD infoFlags)
{
    if (!tray_)
        return false;
    flags &= ~NIF_MESSAGE;
    if (flags & NIF_ICON) {
        const QIcon picture(QStringLiteral(":/tavs2pcfax/faxtray.png"));
        if (icon && !picture.isNull())
            tray_->setIcon(picture);
    }
    if ((flags & NIF_TIP) && tip)
        tray_->setToolTip(cut(*tip, kTipChars));
    if (flags & NIF_INFO) {
        const QString text = info ? cut(*info, kInfoChars) : QString();
        const QString title = infoTitle ? cut(*infoTitle, kInfoTitleChars) : QString();
        const int ms = std::max(static_cast<int>(timeout), kMinimumBalloonMs);
        tray_->showMessage(title, text,
                           (infoFlags & 0x3) == NIIF_INFO ? QSystemTrayIcon::Information : QSystemTrayIcon::NoIcon, ms);
        balloonTimer_->start(ms);
        Notify(NIN_BALLOONSHOW);
    }
    return true;
}

void CTrayIconWnd::DeleteTrayIcon(UINT /*id*/)
{
    balloonTimer_.reset();
    if (tray_)
        tray_->hide();
    tray_.reset();
}

void CTrayIconWnd::Notify(UINT event)
{
    plat::postMessage(handle(), TrayNotifyMessage(), kIconId, static_cast<plat::LPARAM>(event));
}

void CTrayIconWnd::OnShellTrayIconNotify(UINT id, UINT event)
{
    if ((event >= 0x200 && event <= 0x209) || (event >= 0x20B && event <= 0x20D)) {
        OnTrayMouse(id, event); // the right-button-up menu of the oldest platform does not apply here
    } else if (event == WM_CONTEXTMENU) {
        OnTrayContextMenu(id);
    } else if (event >= NIN_SELECT && event <= NIN_BALLOONUSERCLICK) {
        OnTrayNotify(id, event);
    }
}

void CTrayIconWnd::OnTrayNotify(UINT /*id*/, UINT event)
{
    S2PC_TRACE("%s(%s)\n", "CTrayIconWnd::OnTrayNotify", notifyName(event));
    if (event == NIN_BALLOONHIDE || event == NIN_BALLOONTIMEOUT || event == NIN_BALLOONUSERCLICK)
        m_bBalloonVisible = false;
    else if (event == NIN_BALLOONSHOW)
        m_bBalloonVisible = true;
    if (event == NIN_BALLOONUSERCLICK) {
        S2PC_TRACE("[TavS2PC] NIN_BALLOONUSERCLICK ( %s)\n", plat::toUtf8(m_szFolder).c_str());
        // The icon answers at once; a folder the desktop's opener could not open is told in a
        // balloon of the icon, while the icon is there.
        if (!m_szFolder.empty() &&
            !OpenerWatch::Open(plat::toUtf8(m_szFolder), tray_.get(),
                               [this](const std::wstring& text) { ShowStatusMessage(text); }))
            ShowStatusMessage(OpenerWatch::FailureText(m_szFolder));
    }
}

void CTrayIconWnd::OnTrayMouse(UINT /*id*/, UINT event)
{
    S2PC_TRACE("%s(%s)\n", "CTrayIconWnd::OnTrayMouse", mouseName(event));
}

void CTrayIconWnd::OnTrayContextMenu(UINT /*id*/) {}

} // namespace s2pcfax
