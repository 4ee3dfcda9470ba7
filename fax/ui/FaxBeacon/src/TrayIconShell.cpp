// The desktop's notification area through QSystemTrayIcon.
#include "TrayIconShell.h"

#include <platbus/bus.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>

namespace faxbeacon {
namespace {

// The desktop tells no balloon's hide: the balloon counts as gone once its time is up.
constexpr int kBalloonMs = 10000;
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// The balloons as the desktop's notifications, each with the "default" action (what a click on it
// does), so a click on one is the balloon's click: the icon's own message offers none.
class BalloonNotifier final : public QObject {
    Q_OBJECT
public:
    explicit BalloonNotifier(std::function<void()> clicked) : clicked_(std::move(clicked))
    {
        session_.connect(kNotifications, kNotificationsPath, kNotifications, QStringLiteral("ActionInvoked"),
                         this, SLOT(actionInvoked(uint, QString)));
    }
    // False without the notification service: the caller shows the icon's own message.
    bool Show(const QString& appName, const QString& title, const QString& text, int ms)
    {
        if (!session_.isConnected() || plat::bus::nameOwner(session_, kNotifications).isEmpty())
            return false;
        QDBusMessage m = QDBusMessage::createMethodCall(kNotifications, kNotificationsPath, kNotifications,
                                                        QStringLiteral("Notify"));
        m.setArguments({appName, shown_, QString(), title, text,
                        QStringList{QStringLiteral("default"), title}, QVariantMap{}, ms});
        auto* watcher = new QDBusPendingCallWatcher(session_.asyncCall(m, plat::bus::callTimeoutMs()), this);
        QObject::connect(
            watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusMessage reply = w->reply();
                if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("u"))
                    shown_ = reply.arguments().first().toUInt();
            });
        return true;
    }

private Q_SLOTS:
    void actionInvoked(uint id, const QString& action)
    {
        if (id != 0 && id == shown_ && action == QLatin1String("default") && clicked_)
            clicked_();
    }

private:
    std::function<void()> clicked_;
    QDBusConnection session_ = QDBusConnection::sessionBus();
    uint shown_ = 0; // the notification shown last, replaced by the next
};

class DesktopTrayIcon final : public ITrayIconShell {
public:
    bool Add(Notify notify) override
    {
        notify_ = std::move(notify);
        icon_ = std::make_unique<QSystemTrayIcon>();
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { post(NIN_BALLOONTIMEOUT); });
        const auto clicked = [this] {
            timer_->stop();
            post(NIN_BALLOONUSERCLICK);
        };
        QObject::connect(icon_.get(), &QSystemTrayIcon::messageClicked, clicked);
        notifier_ = std::make_unique<BalloonNotifier>(clicked);
        QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             switch (reason) {
                             case QSystemTrayIcon::Context:
                                 // The desktop shows the icon's own menu itself.
                                 if (!icon_->contextMenu())
                                     post(WM_CONTEXTMENU);
                                 break;
                             case QSystemTrayIcon::DoubleClick:
                                 post(WM_LBUTTONDBLCLK);
                                 break;
                             case QSystemTrayIcon::Trigger:
                                 post(WM_LBUTTONUP);
                                 break;
                             case QSystemTrayIcon::MiddleClick:
                                 post(WM_MBUTTONUP);
                                 break;
                             default:
                                 break;
                             }
                         });
        icon_->show();
        return QSystemTrayIcon::isSystemTrayAvailable();
    }
    void SetIcon(const QIcon& icon) override
    {
        if (icon_)
            icon_->setIcon(icon);
    }
    void SetTip(const QString& tip) override
    {
        if (icon_)
            icon_->setToolTip(tip);
    }
    void SetMenu(QMenu* menu) override
    {
        if (icon_)
            icon_->setContextMenu(menu);
    }
    void ShowBalloon(const QString& title, const QString& text) override
    {
        if (!icon_)
            return;
        if (!notifier_ || !notifier_->Show(icon_->toolTip(), title, text, kBalloonMs))
            icon_->showMessage(title, text, QSystemTrayIcon::NoIcon, kBalloonMs);
        timer_->start(kBalloonMs);
        post(NIN_BALLOONSHOW);
    }
    void Delete() override
    {
        notifier_.reset();
        timer_.reset();
        if (icon_)
            icon_->hide();
        icon_.reset();
    }

private:
    void post(UINT event)
    {
        if (notify_)
            notify_(event);
    }

    Notify notify_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<QTimer> timer_;
    std::unique_ptr<BalloonNotifier> notifier_;
};

} // namespace

std::unique_ptr<ITrayIconShell> MakeDesktopTrayIcon()
{
    return std::make_unique<DesktopTrayIcon>();
}

} // namespace faxbeacon

#include "TrayIconShell.moc"
