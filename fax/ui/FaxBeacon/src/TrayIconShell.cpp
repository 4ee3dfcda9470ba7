// The desktop's notification area through QSystemTrayIcon.
#include "TrayIconShell.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace faxbeacon {
namespace {

// The desktop tells no balloon's hide: the balloon counts as gone once its time is up.
constexpr int kBalloonMs = 10000;

class DesktopTrayIcon final : public ITrayIconShell {
public:
    bool Add(Notify notify) override
    {
        notify_ = std::move(notify);
        icon_ = std::make_unique<QSystemTrayIcon>();
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { post(NIN_BALLOONTIMEOUT); });
        QObject::connect(icon_.get(), &QSystemTrayIcon::messageClicked, [this] {
            timer_->stop();
            post(NIN_BALLOONUSERCLICK);
        });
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
        icon_->showMessage(title, text, QSystemTrayIcon::NoIcon, kBalloonMs);
        timer_->start(kBalloonMs);
        post(NIN_BALLOONSHOW);
    }
    void Delete() override
    {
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
};

} // namespace

std::unique_ptr<ITrayIconShell> MakeDesktopTrayIcon()
{
    return std::make_unique<DesktopTrayIcon>();
}

} // namespace faxbeacon
