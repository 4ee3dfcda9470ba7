// The tray of the face: the user's running tray icon tasks as QSystemTrayIcon, each with the menu
// its common-menu key and its menu tasks' keys hold, and the balloons shown at them. A chosen item
// does what its key registers: "open" starts its file with its parameters (as this user, from the
// file's folder), "exit" ends the face with its icons, and any other action becomes
// OnEventNotify(menu task, item id) to the item's class (else the menu task's action's). A left
// click on the icon chooses the item added to the top. A balloon is a desktop notification whose
// default action (a click on it) is told to the server, which reports it to the class the balloon
// named; without a notification service it is the icon's own message.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSystemTrayIcon>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plat/guid.h"
#include "plat/types.h"

class QMenu;

class TavTray : public QObject {
    Q_OBJECT
public:
    // Calls a class's OnEventNotify(task, value) as the face does.
    using Notify = std::function<void(const CLSID&, ULONG task, ULONG value)>;

    // The bounds of a balloon's time on the screen, as the notification area keeps them.
    static constexpr ULONG kBalloonMinMs = 10000;
    static constexpr ULONG kBalloonMaxMs = 30000;

    TavTray(const QDBusConnection& system, const QDBusConnection& session, Notify notify);
    ~TavTray() override;

    // Asks the server for the user's tray tasks and shows them.
    void Refresh();
    // A balloon at the icon (or its end), shown for the time asked within the bounds.
    void ShowBalloon(LONG iconId, ULONG timeoutMs, ULONG kind, const QString& title, const QString& text);
    void HideBalloon(LONG iconId);
    // What is set, one line per icon, for tests.
    QStringList State() const;
    // Chooses a menu item as a user would; false when the icon has no such item or its program
    // did not start.
    bool Choose(LONG iconId, ULONG itemId);
    // A left click on the icon: its item added to the top chosen; false without one.
    bool Activate(LONG iconId);
    // Clicks the icon's balloon as a user would; false when none is up or the server did not take it.
    bool ClickBalloon(LONG iconId);

public slots:
    // "TavSwitchToUACMode": the tray changed.
    void switched() { Refresh(); }

private slots:
    // The notification service's signals: an action of a notification, a notification closed.
    void notificationAction(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    struct MenuItem {
        ULONG task = 0; // the menu task (0 for the common entry)
        CLSID clsid{};  // the item's class, else the task's action's
        ULONG itemId = 0;
        QString name;
        std::wstring action;     // "open", "exit", "event", ...
        std::wstring file;       // the program an "open" item starts
        std::wstring parameters; // its arguments, as one command line
        bool addTop = false;     // the icon's left click chooses it
    };
    struct Icon {
        ULONG task = 0;
        CLSID clsid{};
        std::unique_ptr<QSystemTrayIcon> tray;
        std::unique_ptr<QMenu> menu;
        std::vector<MenuItem> items;
        QString path;
        QString balloon;
        ULONG balloonMs = 0;   // how long the balloon up is shown
        // The desktop notifications up, by the balloon's kind and title, and the last one's key.
        std::map<QString, uint> notifications;
        QString lastNotification;
    };
    // The items under a registry key text ("HKEY_CURRENT_USER\..." or a machine key).
    static std::vector<MenuItem> ReadItems(const std::wstring& keyText, ULONG task, const CLSID& clsid);
    // Starts an "open" item's program; false, told in a balloon at the icon with the reason, when
    // it did not start.
    bool StartProgram(LONG iconId, const MenuItem& item);
    static QString whyNotStarted(const std::filesystem::path& file);
    // The balloon as a desktop notification with a default action, replacing the icon's last one of
    // its kind and title; false without a notification service. A refused one becomes the icon's own message.
    bool ShowNotification(LONG iconId, ULONG kind, const QString& title, const QString& text);

    QDBusConnection system_;
    QDBusConnection session_;
    Notify notify_;
    std::map<LONG, Icon> icons_;
};
