#include "TavTray.h"

#include <QAction>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QIcon>
#include <QMenu>

#include <algorithm>

#include "launch/ProgramLaunch.h"
#include "plat/process.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "platbus/bus.h"
#include "tavbus/TavBusNames.h"

namespace {

// A tray record's fields (the alert system's layout).
struct TrayRecord {
    std::uint32_t type = 0;
    LONG iconId = 0;
    QString path;
    QString tooltip;
    std::wstring menuKey;
};

// A little-endian number of the record.
std::uint32_t number(const QByteArray& r, int at)
{
    return static_cast<std::uint8_t>(r[at]) | (static_cast<std::uint8_t>(r[at + 1]) << 8) |
           (static_cast<std::uint8_t>(r[at + 2]) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(r[at + 3])) << 24);
}

// A zero-ended UTF-16LE field.
std::wstring wide(const QByteArray& r, int at, int bytes)
{
    std::u16string units;
    for (int i = at; i + 1 < at + bytes && i + 1 < r.size(); i += 2) {
        char16_t u = static_cast<char16_t>(static_cast<std::uint8_t>(r[i]) |
                                           (static_cast<std::uint8_t>(r[i + 1]) << 8));
        if (u == 0)
            break;
        units.push_back(u);
    }
    return plat::fromUtf16(units);
}

// The 1332-byte record read; false for another size.
bool readRecord(const QByteArray& r, TrayRecord& out)
{
    if (r.size() != 1332)
        return false;
    out.type = number(r, 4);
    out.iconId = static_cast<LONG>(number(r, 12));
    out.path = QString::fromStdWString(wide(r, 20, 528));
    out.tooltip = QString::fromStdWString(wide(r, 548, 256));
    out.menuKey = wide(r, 804, 528);
    return true;
}

// The desktop's notification service.
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// The icon's message kind of a balloon's kind (the notification area's none, information,
// warning, error).
QSystemTrayIcon::MessageIcon messageIcon(ULONG kind)
{
    static const QSystemTrayIcon::MessageIcon kinds[] = {QSystemTrayIcon::NoIcon, QSystemTrayIcon::Information,
                                                         QSystemTrayIcon::Warning, QSystemTrayIcon::Critical};
    return kinds[kind < 4 ? kind : 0];
}

} // namespace

// No icon until the first refresh; the notification service's signals, whenever it runs.
TavTray::TavTray(const QDBusConnection& system, const QDBusConnection& session, Notify notify)
    : system_(system), session_(session), notify_(std::move(notify))
{
    session_.connect(kNotifications, kNotificationsPath, kNotifications, QStringLiteral("ActionInvoked"), this,
                     SLOT(notificationAction(uint, QString)));
    session_.connect(kNotifications, kNotificationsPath, kNotifications, QStringLiteral("NotificationClosed"),
                     this, SLOT(notificationClosed(uint, uint)));
}

TavTray::~TavTray() = default;

// The subkeys of the key, each an item with its "ItemID" and "ENU" name, in id order.
std::vector<TavTray::MenuItem> TavTray::ReadItems(const std::wstring& keyText, ULONG task, const CLSID& clsid)
{
    std::vector<MenuItem> items;
    if (keyText.empty())
        return items;
    HKEY root = HKEY_LOCAL_MACHINE;
    std::wstring key = keyText;
    if (keyText.rfind(L"HKEY", 0) == 0) {
        const std::size_t slash = keyText.find(L'\\');
        root = keyText.substr(0, slash) == L"HKEY_CURRENT_USER" ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
        key = slash == std::wstring::npos ? L"" : keyText.substr(slash + 1);
    }
    plat::RegKey k;
    if (key.empty() || k.open(root, key) != ERROR_SUCCESS)
        return items;
    for (const std::wstring& name : k.subKeyNames()) {
        plat::RegKey item;
        if (item.open(k.handle(), name) != ERROR_SUCCESS)
            continue;
        MenuItem m;
        m.task = task;
        const std::optional<GUID> own =
            plat::bus::parseGuid(QString::fromStdWString(item.getString(L"CLSID").value_or(L"")));
        m.clsid = own ? *own : clsid;
        m.itemId = item.getDword(L"ItemID").value_or(0);
        m.name = QString::fromStdWString(item.getString(L"ENU").value_or(name));
        m.action = plat::toLower(item.getString(L"Action").value_or(L""));
        m.file = item.getString(L"File").value_or(L"");
        m.parameters = item.getString(L"Parameters").value_or(L"");
        m.addTop = item.getDword(L"AddTop").value_or(0) != 0;
        items.push_back(m);
    }
    std::sort(items.begin(), items.end(),
              [](const MenuItem& a, const MenuItem& b) { return a.itemId < b.itemId; });
    return items;
}

// The file with the parameters split into arguments, from the file's folder; a desktop entry
// through the desktop.
bool TavTray::StartProgram(LONG iconId, const MenuItem& item)
{
    const std::filesystem::path file = plat::toUtf8(plat::trim(std::wstring_view(item.file)));
    std::vector<std::wstring> arguments;
    for (std::wstring& a : plat::splitCommandLine(item.parameters))
        if (!plat::trim(std::wstring_view(a)).empty())
            arguments.push_back(std::move(a));
    // A desktop entry starts its application as the entry says; a program gets the arguments.
    const bool started = !file.empty() && ProgramLaunch::IsProgram(file) &&
                         (file.extension() == ".desktop" ? ProgramLaunch::Launch(file)
                                                         : ProgramLaunch::Start(file, arguments, file.parent_path()));
    if (!started) {
        const QString why = whyNotStarted(file);
        plat::tracef("TavTray: the item's program %s did not start: %s", file.string().c_str(),
                     why.toUtf8().constData());
        ShowBalloon(iconId, kBalloonMinMs, 3, item.name,
                    QStringLiteral("%1 could not be started: %2.").arg(QString::fromStdString(file.string()), why));
    }
    return started;
}

// Why a program that did not start did not: no file named, the file missing, not a file, not one
// this user may run, or its start refused.
QString TavTray::whyNotStarted(const std::filesystem::path& file)
{
    std::error_code ec;
    if (file.empty())
        return QStringLiteral("the item names no file");
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status))
        return QStringLiteral("the file is missing");
    if (!std::filesystem::is_regular_file(status))
        return QStringLiteral("it is not a file");
    if (!ProgramLaunch::IsProgram(file))
        return QStringLiteral("the file is not executable");
    return QStringLiteral("the system refused to start it");
}

// The server's lines: icons first, then the menus that belong to them.
void TavTray::Refresh()
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        tavbus::ServerName(), QString::fromLatin1(tavbus::kServerPath),
        QString::fromLatin1(tavbus::kFaceRegistryInterface), QStringLiteral("TrayTasks"));
    HRESULT hr = S_OK;
    QDBusMessage reply = plat::bus::call(system_, m, hr);
    if (FAILED(hr))
        return;
    struct Task {
        ULONG id;
        TrayRecord record;
        CLSID clsid;
    };
    std::vector<Task> tasks;
    for (const QString& line : reply.arguments().value(0).toStringList()) {
        const QStringList parts = line.split(QLatin1Char(' '));
        std::optional<GUID> clsid = parts.size() == 3 ? plat::bus::parseGuid(parts[2]) : std::nullopt;
        Task t{parts.value(0).toUInt(), {}, {}};
        if (!clsid || !readRecord(QByteArray::fromHex(parts.value(1).toLatin1()), t.record))
            continue;
        t.clsid = *clsid;
        tasks.push_back(t);
    }
    std::map<LONG, Icon> fresh;
    for (const Task& t : tasks) {
        if (t.record.type != 0x50000)
            continue;
        Icon icon;
        auto old = icons_.find(t.record.iconId);
        if (old != icons_.end()) {
            icon.tray = std::move(old->second.tray);
            icon.balloon = old->second.balloon;
            icon.balloonMs = old->second.balloonMs;
            icon.notifications = std::move(old->second.notifications);
            icon.lastNotification = old->second.lastNotification;
        } else {
            icon.tray = std::make_unique<QSystemTrayIcon>();
        }
        icon.task = t.id;
        icon.clsid = t.clsid;
        icon.path = t.record.path;
        icon.tray->setIcon(QIcon(t.record.path));
        icon.tray->setToolTip(t.record.tooltip);
        // The menu tasks' items, those added to the top first, then the common entries (Exit).
        icon.items.clear();
        for (const Task& menu : tasks)
            if (menu.record.type == 0x50001 && menu.record.iconId == t.record.iconId) {
                std::vector<MenuItem> more = ReadItems(menu.record.menuKey, menu.id, menu.clsid);
                icon.items.insert(icon.items.end(), more.begin(), more.end());
            }
        std::stable_partition(icon.items.begin(), icon.items.end(), [](const MenuItem& m) { return m.addTop; });
        const std::vector<MenuItem> common = ReadItems(t.record.menuKey, 0, t.clsid);
        icon.items.insert(icon.items.end(), common.begin(), common.end());
        icon.menu = std::make_unique<QMenu>();
        for (const MenuItem& item : icon.items) {
            QAction* action = icon.menu->addAction(item.name);
            const LONG iconId = t.record.iconId;
            const ULONG itemId = item.itemId;
            QObject::connect(action, &QAction::triggered, this,
                             [this, iconId, itemId] { Choose(iconId, itemId); });
        }
        icon.tray->setContextMenu(icon.menu.get());
        const LONG iconId = t.record.iconId;
        // A kept icon has its connections already.
        QObject::disconnect(icon.tray.get(), nullptr, this, nullptr);
        QObject::connect(icon.tray.get(), &QSystemTrayIcon::messageClicked, this,
                         [this, iconId] { ClickBalloon(iconId); });
        QObject::connect(icon.tray.get(), &QSystemTrayIcon::activated, this,
                         [this, iconId](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::Trigger)
                                 Activate(iconId);
                         });
        icon.tray->show();
        fresh[t.record.iconId] = std::move(icon);
    }
    icons_ = std::move(fresh);
}

// showMessage at the icon, for the time asked within the notification area's bounds: at least
// 10 s, so a balloon can be read and clicked, and at most 30 s.
void TavTray::ShowBalloon(LONG iconId, ULONG timeoutMs, ULONG kind, const QString& title, const QString& text)
{
    auto it = icons_.find(iconId);
    if (it == icons_.end()) {
        Refresh();
        it = icons_.find(iconId);
        if (it == icons_.end())
            return;
    }
    it->second.balloon = title + QLatin1String(" | ") + text;
    it->second.balloonMs = std::clamp<ULONG>(timeoutMs, kBalloonMinMs, kBalloonMaxMs);
    if (!ShowNotification(iconId, kind, title, text))
        it->second.tray->showMessage(title, text, messageIcon(kind), static_cast<int>(it->second.balloonMs));
}

// Notify with the "default" action (what a click on the notification does), the icon's picture,
// the tooltip as the application's name and the urgency of the balloon's kind (an error critical).
bool TavTray::ShowNotification(LONG iconId, ULONG kind, const QString& title, const QString& text)
{
    if (plat::bus::nameOwner(session_, kNotifications).isEmpty())
        return false;
    Icon& icon = icons_.at(iconId);
    // A balloon replaces the icon's notification of its own kind and title only, so a notice of
    // another kind leaves an unread balloon of a device's problem up.
    const QString key = QString::number(kind) + QLatin1Char('|') + title;
    icon.lastNotification = key;
    const auto same = icon.notifications.find(key);
    const uint replaces = same != icon.notifications.end() ? same->second : 0;
    QDBusMessage m =
        QDBusMessage::createMethodCall(kNotifications, kNotificationsPath, kNotifications, QStringLiteral("Notify"));
    m.setArguments({icon.tray->toolTip(), replaces, icon.path, title, text,
                    QStringList{QStringLiteral("default"), title},
                    QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue<uchar>(kind == 3 ? 2 : 1)}},
                    static_cast<int>(icon.balloonMs)});
    auto* watcher = new QDBusPendingCallWatcher(session_.asyncCall(m, plat::bus::callTimeoutMs()), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                     [this, iconId, kind, key, title, text](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         const QDBusMessage reply = w->reply();
                         auto it = icons_.find(iconId);
                         if (it == icons_.end())
                             return;
                         if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("u")) {
                             it->second.notifications[key] = reply.arguments().first().toUInt();
                             return;
                         }
                         plat::trace("TavTray: the notification service refused the balloon");
                         it->second.notifications.erase(key);
                         it->second.tray->showMessage(title, text, messageIcon(kind),
                                                      static_cast<int>(it->second.balloonMs));
                     });
    return true;
}

// A click on an icon's notification is a click on its balloon.
void TavTray::notificationAction(uint id, const QString& action)
{
    if (id == 0 || action != QLatin1String("default"))
        return;
    for (const auto& [iconId, icon] : icons_)
        for (const auto& [key, shown] : icon.notifications)
            if (shown == id) {
                ClickBalloon(iconId);
                return;
            }
}

// The notification is no longer up.
void TavTray::notificationClosed(uint id, uint)
{
    if (id == 0)
        return;
    for (auto& [iconId, icon] : icons_)
        std::erase_if(icon.notifications, [id](const auto& shown) { return shown.second == id; });
}

// The balloon ends: the notification of the last one shown is closed (the icon's own message has no
// call for it: the next message replaces it).
void TavTray::HideBalloon(LONG iconId)
{
    auto it = icons_.find(iconId);
    if (it == icons_.end())
        return;
    it->second.balloon.clear();
    const auto last = it->second.notifications.find(it->second.lastNotification);
    if (last != it->second.notifications.end()) {
        QDBusMessage m = QDBusMessage::createMethodCall(kNotifications, kNotificationsPath, kNotifications,
                                                        QStringLiteral("CloseNotification"));
        m.setArguments({last->second});
        session_.asyncCall(m, plat::bus::callTimeoutMs());
        it->second.notifications.erase(last);
    }
}

// "icon <id> task=<n> tooltip=<text> menu=<name>,<name> balloon=<title | text>", with "shown=<ms> "
// before "balloon=" while one is up.
QStringList TavTray::State() const
{
    QStringList lines;
    for (const auto& [id, icon] : icons_) {
        QStringList names;
        for (const MenuItem& item : icon.items)
            names << item.name;
        const QString shown = icon.balloon.isEmpty() ? QString() : QStringLiteral("shown=%1 ").arg(icon.balloonMs);
        lines << QStringLiteral("icon %1 task=%2 tooltip=%3 menu=%4 %5balloon=%6")
                     .arg(id)
                     .arg(icon.task)
                     .arg(icon.tray->toolTip(), names.join(QLatin1Char(',')), shown, icon.balloon);
    }
    return lines;
}

// The server is told of the click and reports it to the class the balloon named.
bool TavTray::ClickBalloon(LONG iconId)
{
    auto it = icons_.find(iconId);
    if (it == icons_.end() || it->second.balloon.isEmpty())
        return false;
    QDBusMessage m = QDBusMessage::createMethodCall(
        tavbus::ServerName(), QString::fromLatin1(tavbus::kServerPath),
        QString::fromLatin1(tavbus::kFaceRegistryInterface), QStringLiteral("BalloonClicked"));
    m.setArguments({static_cast<int>(iconId)});
    HRESULT hr = S_OK;
    const QDBusMessage reply = plat::bus::call(system_, m, hr);
    if (SUCCEEDED(hr))
        hr = static_cast<HRESULT>(reply.arguments().value(0).toInt());
    if (FAILED(hr))
        plat::tracef("TavTray: the balloon's click was not taken (0x%08X)", static_cast<unsigned>(hr));
    return SUCCEEDED(hr);
}

// What the item registers: its program, the face's end, or its event to its class.
bool TavTray::Choose(LONG iconId, ULONG itemId)
{
    auto it = icons_.find(iconId);
    if (it == icons_.end())
        return false;
    for (const MenuItem& item : it->second.items) {
        if (item.itemId != itemId)
            continue;
        if (item.action == L"open")
            return StartProgram(iconId, item);
        if (item.action == L"exit") {
            // After the caller's answer: the loop ends, and the icons go with the face.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); },
                                      Qt::QueuedConnection);
            return true;
        }
        notify_(item.clsid, item.task ? item.task : it->second.task, itemId);
        return true;
    }
    return false;
}

// The first item added to the top.
bool TavTray::Activate(LONG iconId)
{
    auto it = icons_.find(iconId);
    if (it == icons_.end())
        return false;
    for (const MenuItem& item : it->second.items)
        if (item.addTop)
            return Choose(iconId, item.itemId);
    return false;
}
