#include "statusmonui/CTrayNotifyIcon.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include <chrono>

#include "controls/GuiThread.h"

const QEvent::Type TrayMessageEvent::kType = static_cast<QEvent::Type>(QEvent::registerEventType());

namespace {

// The capacities of the record's texts, terminator included.
constexpr int kTooltipLength = 128;
constexpr int kBalloonTextLength = 256;
constexpr int kBalloonTitleLength = 64;

// Qt's balloon icon of a kind; kind 4 shows the user's icon.
QSystemTrayIcon::MessageIcon messageIcon(int kind)
{
    switch (kind) {
    case CTrayNotifyIcon::kWarning:
        return QSystemTrayIcon::Warning;
    case CTrayNotifyIcon::kError:
        return QSystemTrayIcon::Critical;
    case CTrayNotifyIcon::kInformation:
        return QSystemTrayIcon::Information;
    default:
        return QSystemTrayIcon::NoIcon;
    }
}

// A kind the record knows; others leave the previous one.
bool knownKind(int kind)
{
    return kind >= CTrayNotifyIcon::kWarning && kind <= CTrayNotifyIcon::kUserIcon;
}

} // namespace

// The window's top-level window, or the window itself; its end removes the icon.
bool CTrayIconHooker::Attach(CTrayNotifyIcon* icon, QWidget* window)
{
    if (!window)
        return false;
    m_icon = icon;
    m_window = window->window() ? window->window() : window;
    m_connection = QObject::connect(m_window.data(), &QObject::destroyed, [this] {
        if (m_icon)
            m_icon->RemoveIcon();
    });
    return true;
}

// The window's end no longer reaches the icon.
void CTrayIconHooker::Detach()
{
    QObject::disconnect(m_connection);
    m_window.clear();
}

// The icon goes with the object.
CTrayNotifyIcon::~CTrayNotifyIcon()
{
    RemoveIcon();
    m_gui.Run([this] {
        m_balloonTimer.reset();
        m_tray.reset();
        m_menu.reset();
    });
}

// Menu 218, the icon on the window, and its first balloon.
bool CTrayNotifyIcon::AddIconWithBalloon(QWidget* window, unsigned id, const QString& tooltip,
                                         const QString& text, const QString& title, int timeoutMs, int kind,
                                         const QIcon& icon, unsigned callbackMessage, unsigned menuId,
                                         bool /*noSound*/)
{
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if ((menuId == 0 ? id : menuId) != 218 || !m_hooker.Attach(this, window))
        return false;
    m_window = window;
    m_id = id;
    m_callbackMessage = callbackMessage;
    m_tooltip = tooltip.left(kTooltipLength - 1);
    m_balloonText = text.left(kBalloonTextLength - 1);
    m_balloonTitle = title.left(kBalloonTitleLength - 1);
    m_timeoutMs = timeoutMs;
    if (knownKind(kind))
        m_balloonKind = kind;
    m_icon = icon;
    const bool made = RunOnGuiThread([this] {
        m_menu = std::make_unique<QMenu>();
        QAction* show = m_menu->addAction(QStringLiteral("Veltor Printer Status"));
        show->setData(kShowCommand);
        m_menu->addSeparator();
        m_menu->addAction(QStringLiteral("E&xit"))->setData(kExitCommand);
        m_menu->setDefaultAction(show);
        QObject::connect(m_menu.get(), &QMenu::triggered,
                         [this](QAction* a) { post(WM_COMMAND_TRAY, a->data().toUInt(), 0); });
        m_tray = std::make_unique<QSystemTrayIcon>(m_icon);
        m_tray->setToolTip(m_tooltip);
        m_tray->setContextMenu(m_menu.get());
        QObject::connect(m_tray.get(), &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason r) {
                             if (r == QSystemTrayIcon::DoubleClick)
                                 post(m_callbackMessage, m_id, WM_LBUTTONDBLCLK_TRAY);
                             else if (r == QSystemTrayIcon::Context)
                                 post(m_callbackMessage, m_id, WM_RBUTTONUP_TRAY);
                         });
        QObject::connect(m_tray.get(), &QSystemTrayIcon::messageClicked,
                         [this] { post(m_callbackMessage, m_id, NIN_BALLOONUSERCLICK); });
        m_balloonTimer = std::make_unique<QTimer>();
        m_balloonTimer->setSingleShot(true);
        QObject::connect(m_balloonTimer.get(), &QTimer::timeout,
                         [this] { post(m_callbackMessage, m_id, NIN_BALLOONTIMEOUT); });
        m_gui.Start();
        m_tray->show();
        showBalloon(balloon());
    });
    m_bCreated = made;
    return m_bCreated;
}

// A balloon, closed by its time-out. GUI thread only.
void CTrayNotifyIcon::showBalloon(const Balloon& b)
{
    if (!m_tray)
        return;
    if (b.kind == kUserIcon)
        m_tray->showMessage(b.title, b.text, b.icon, b.timeoutMs);
    else
        m_tray->showMessage(b.title, b.text, messageIcon(b.kind), b.timeoutMs);
    m_balloonTimer->start(std::max(0, b.timeoutMs));
}

// The record's balloon, copied for the GUI thread. The caller holds the lock.
CTrayNotifyIcon::Balloon CTrayNotifyIcon::balloon() const
{
    return {m_balloonText, m_balloonTitle, m_balloonKind, m_timeoutMs, m_balloonIcon};
}

// A new balloon on the existing icon; the tray icon itself is unchanged.
bool CTrayNotifyIcon::UpdateBalloon(const QString& text, const QString& title, int kind, int timeoutMs,
                                    const QIcon& userIcon, bool /*noSound*/)
{
    Balloon b;
    {
        std::lock_guard<std::recursive_mutex> l(m_lock);
        if (!m_bCreated)
            return false;
        m_balloonText = text.left(kBalloonTextLength - 1);
        m_balloonTitle = title.left(kBalloonTitleLength - 1);
        m_timeoutMs = timeoutMs;
        if (knownKind(kind)) {
            m_balloonKind = kind;
            if (kind == kUserIcon)
                m_balloonIcon = userIcon;
        }
        b = balloon();
    }
    return m_gui.Run([this, b] { showBalloon(b); });
}

// The icon the tray shows.
bool CTrayNotifyIcon::ChangeIcon(const QIcon& icon)
{
    {
        std::lock_guard<std::recursive_mutex> l(m_lock);
        if (!m_bCreated)
            return false;
        m_icon = icon;
    }
    return m_gui.Run([this, icon] { m_tray->setIcon(icon); });
}

// Hidden, as a version-6 shell hides it.
void CTrayNotifyIcon::HideIcon()
{
    bool created = false;
    {
        std::lock_guard<std::recursive_mutex> l(m_lock);
        if (m_bHidden)
            return;
        m_bHidden = true;
        created = m_bCreated;
    }
    if (created)
        m_gui.Run([this] { m_tray->hide(); });
}

// Shown again.
void CTrayNotifyIcon::ShowIcon()
{
    bool created = false;
    {
        std::lock_guard<std::recursive_mutex> l(m_lock);
        if (!m_bHidden)
            return;
        m_bHidden = false;
        created = m_bCreated;
    }
    if (created)
        m_gui.Run([this] { m_tray->show(); });
}

// Off the tray, and the window's end no longer watched; the hidden flag stays.
void CTrayNotifyIcon::RemoveIcon()
{
    {
        std::lock_guard<std::recursive_mutex> l(m_lock);
        if (!m_bCreated)
            return;
        m_bCreated = false;
        m_hooker.Detach();
    }
    m_gui.Run([this] {
        if (m_tray)
            m_tray->hide();
        if (m_balloonTimer)
            m_balloonTimer->stop();
    });
}

// The entry at the position keeps its command.
void CTrayNotifyIcon::RenameMenuItem(int position, const QString& text)
{
    m_gui.Run([this, position, text] {
        if (!m_menu || position < 0 || position >= m_menu->actions().size())
            return;
        m_menu->actions().at(position)->setText(text);
    });
}

// A right-button release opens the menu at the pointer, a double click sends its default command,
// a balloon's click or time-out sets its flag; 1 for every message of the icon.
int CTrayNotifyIcon::HandleTrayMessage(unsigned wParam, unsigned lParam)
{
    std::lock_guard<std::recursive_mutex> l(m_lock);
    if (wParam != m_id)
        return 0;
    switch (lParam) {
    case WM_RBUTTONUP_TRAY:
        if (m_menu && m_window) {
            m_window->activateWindow();
            m_menu->popup(QCursor::pos());
        }
        break;
    case WM_LBUTTONDBLCLK_TRAY:
        if (m_menu && m_menu->defaultAction()) {
            if (m_window)
                m_window->activateWindow();
            post(WM_COMMAND_TRAY, m_menu->defaultAction()->data().toUInt(), 0);
        }
        break;
    case NIN_BALLOONUSERCLICK:
        m_bBalloonClicked = true;
        break;
    case NIN_BALLOONTIMEOUT:
        m_bBalloonClosed = true;
        break;
    default:
        break;
    }
    return 1;
}

// The message as an event of the window, handled in its own turn.
void CTrayNotifyIcon::post(unsigned message, unsigned wParam, unsigned lParam) const
{
    if (m_window)
        QCoreApplication::postEvent(m_window.data(), new TrayMessageEvent(message, wParam, lParam));
}

// The resource's picture at 16 x 16.
QIcon CTrayNotifyIcon::LoadSmallIcon(int id)
{
    const QPixmap picture(QStringLiteral(":/brisel/%1.png").arg(id));
    if (picture.isNull())
        return {};
    return QIcon(picture.width() == 16 && picture.height() == 16 ? picture : picture.scaled(16, 16));
}

// The record's texts and kind.
QString CTrayNotifyIcon::Tooltip() const
{
    std::lock_guard<std::recursive_mutex> l(m_lock);
    return m_tooltip;
}

// The last balloon's text.
QString CTrayNotifyIcon::BalloonText() const
{
    std::lock_guard<std::recursive_mutex> l(m_lock);
    return m_balloonText;
}

// The last balloon's title.
QString CTrayNotifyIcon::BalloonTitle() const
{
    std::lock_guard<std::recursive_mutex> l(m_lock);
    return m_balloonTitle;
}

// The last balloon's kind.
int CTrayNotifyIcon::BalloonKind() const
{
    std::lock_guard<std::recursive_mutex> l(m_lock);
    return m_balloonKind;
}

// The last balloon's time-out in milliseconds.
int CTrayNotifyIcon::BalloonTimeout() const
{
    std::lock_guard<std::recursive_mutex> l(m_lock);
    return m_timeoutMs;
}
