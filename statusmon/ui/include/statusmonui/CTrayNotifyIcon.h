// The status monitor's one icon in the notification area while its main dialog is hidden: its icon,
// tooltip, balloons and context menu (218), over QSystemTrayIcon, made at the first add. The icon
// reports to the notification window as that window's messages would: callback events (message
// 1124 with the icon's id and the event) and menu commands (32775, 32778), posted as Qt events.
// Each operation takes the icon's lock for its record and then reaches the tray icon on the GUI thread
// with copies, through a queue the GUI thread empties.
#pragma once

#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "statusmonui/GuiJobQueue.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CTrayNotifyIcon;

// A message of the tray icon to its notification window: the callback message (wParam the icon's
// id, lParam the event) or WM_COMMAND (wParam the command).
class TrayMessageEvent : public QEvent {
public:
    static const QEvent::Type kType;
    // The message with its two parameters.
    TrayMessageEvent(unsigned message, unsigned wParam, unsigned lParam)
        : QEvent(kType), message(message), wParam(wParam), lParam(lParam)
    {
    }
    const unsigned message;
    const unsigned wParam;
    const unsigned lParam;
};

// Takes the notification window's end for the icon: when the window goes, the icon is removed.
class CTrayIconHooker {
public:
    // Follows the window's top-level window; false without a window.
    bool Attach(CTrayNotifyIcon* icon, QWidget* window);
    void Detach();
    bool IsAttached() const { return !m_window.isNull(); }

private:
    CTrayNotifyIcon* m_icon = nullptr;
    QPointer<QWidget> m_window;
    QMetaObject::Connection m_connection;
};

class CTrayNotifyIcon {
public:
    // The events of the callback message and the commands of menu 218.
    static constexpr unsigned kCallbackMessage = 1124;
    static constexpr unsigned WM_COMMAND_TRAY = 0x111;
    static constexpr unsigned WM_RBUTTONUP_TRAY = 517;
    static constexpr unsigned WM_LBUTTONDBLCLK_TRAY = 515;
    static constexpr unsigned NIN_BALLOONTIMEOUT = 1028;
    static constexpr unsigned NIN_BALLOONUSERCLICK = 1029;
    static constexpr unsigned kShowCommand = 32775;
    static constexpr unsigned kExitCommand = 32778;
    // Balloon kinds: 0 warning, 1 error, 2 information, 3 none, 4 the user's icon.
    enum Kind { kWarning = 0, kError = 1, kInformation = 2, kNone = 3, kUserIcon = 4 };

    CTrayNotifyIcon() = default;
    virtual ~CTrayNotifyIcon();
    CTrayNotifyIcon(const CTrayNotifyIcon&) = delete;
    CTrayNotifyIcon& operator=(const CTrayNotifyIcon&) = delete;

    // The icon with its tooltip, menu and a first balloon (time-out in milliseconds); the created flag.
    bool AddIconWithBalloon(QWidget* window, unsigned id, const QString& tooltip, const QString& text,
                            const QString& title, int timeoutMs, int kind, const QIcon& icon,
                            unsigned callbackMessage, unsigned menuId, bool noSound);
    // A new balloon on the icon; false when it is not created.
    bool UpdateBalloon(const QString& text, const QString& title, int kind, int timeoutMs,
                       const QIcon& userIcon, bool noSound);
    bool ChangeIcon(const QIcon& icon);
    void HideIcon();
    void ShowIcon();
    void RemoveIcon();
    // The text of the menu entry at a position, its command kept.
    void RenameMenuItem(int position, const QString& text);
    // The callback message of the icon: 1 when it is the icon's.
    virtual int HandleTrayMessage(unsigned wParam, unsigned lParam);
    bool IsBalloonClicked() const { return m_bBalloonClicked; }
    bool IsBalloonClosed() const { return m_bBalloonClosed; }
    // An icon of the program's resources at 16 x 16.
    static QIcon LoadSmallIcon(int id);
    // This platform's notification area counts as a version-6 shell.
    static int ShellMajorVersion() { return 6; }
    static int NotifyDataSize()
    {
        return ShellMajorVersion() >= 6 ? 952 : ShellMajorVersion() == 5 ? 936 : 152;
    }

    // What the icon shows, for tests and the windows.
    bool IsCreated() const { return m_bCreated; }
    bool IsHidden() const { return m_bHidden; }
    QString Tooltip() const;
    QString BalloonText() const;
    QString BalloonTitle() const;
    int BalloonKind() const;
    int BalloonTimeout() const;
    QSystemTrayIcon* TrayIcon() const { return m_tray.get(); }
    QMenu* Menu() const { return m_menu.get(); }

private:
    // One balloon's texts, kind, time-out and icon.
    struct Balloon {
        QString text;
        QString title;
        int kind = kNone;
        int timeoutMs = 0;
        QIcon icon;
    };
    // Shows a balloon and starts its time-out (GUI thread).
    void showBalloon(const Balloon& balloon);
    // The record's balloon; the caller holds the lock.
    Balloon balloon() const;

    // Posts a message to the notification window.
    void post(unsigned message, unsigned wParam, unsigned lParam) const;

    mutable std::recursive_mutex m_lock;
    bool m_bCreated = false;
    bool m_bHidden = false;
    QPointer<QWidget> m_window;
    CTrayIconHooker m_hooker;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<QTimer> m_balloonTimer;
    GuiJobQueue m_gui;
    unsigned m_id = 0;
    unsigned m_callbackMessage = 0;
    QString m_tooltip;
    QString m_balloonText;
    QString m_balloonTitle;
    int m_balloonKind = kNone;
    int m_timeoutMs = 0;
    QIcon m_icon;
    QIcon m_balloonIcon;
    bool m_bBalloonClicked = false;
    bool m_bBalloonClosed = false;
};
