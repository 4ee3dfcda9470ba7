// The notification area as the tray window sees it: one icon with its image, tooltip, balloons and
// menu, whose events come back as the icon's callback events (mouse messages and NIN_ codes). The
// desktop's form is a QSystemTrayIcon (a StatusNotifierItem on a desktop bus); tests put in their own.
#pragma once

#include <plat/types.h>

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>

class QMenu;

namespace faxbeacon {

// The icon events of the callback message.
inline constexpr UINT WM_MOUSEMOVE = 0x200, WM_LBUTTONDOWN = 0x201, WM_LBUTTONUP = 0x202,
                      WM_LBUTTONDBLCLK = 0x203, WM_RBUTTONUP = 0x205, WM_MBUTTONUP = 0x208,
                      WM_MBUTTONDBLCLK = 0x209, WM_XBUTTONDOWN = 0x20B, WM_XBUTTONDBLCLK = 0x20D,
                      WM_CONTEXTMENU = 0x7B;
inline constexpr UINT NIN_SELECT = 0x400, NIN_KEYSELECT = 0x401, NIN_BALLOONSHOW = 0x402,
                      NIN_BALLOONHIDE = 0x403, NIN_BALLOONTIMEOUT = 0x404, NIN_BALLOONUSERCLICK = 0x405;

class ITrayIconShell {
public:
    // Called for each event of the icon, on the GUI thread.
    using Notify = std::function<void(UINT event)>;

    virtual ~ITrayIconShell() = default;
    // Shows the icon; false when there is no notification area.
    virtual bool Add(Notify notify) = 0;
    virtual void SetIcon(const QIcon& icon) = 0;
    virtual void SetTip(const QString& tip) = 0;
    // The menu the desktop shows for the icon itself (it stays the caller's); while there is one the
    // desktop reports no WM_CONTEXTMENU.
    virtual void SetMenu(QMenu* menu) = 0;
    // A balloon: its show is reported as NIN_BALLOONSHOW, its end as NIN_BALLOONTIMEOUT or
    // NIN_BALLOONUSERCLICK.
    virtual void ShowBalloon(const QString& title, const QString& text) = 0;
    virtual void Delete() = 0;
};

// The desktop's notification area.
std::unique_ptr<ITrayIconShell> MakeDesktopTrayIcon();

} // namespace faxbeacon
