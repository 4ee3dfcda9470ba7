// Where the manager's icon sits on the screen: the icon is shown as a dark square for a moment and
// the pixels of the notification area are searched for it. Here there is no taskbar window, so the
// area is the 40 by 20 bottom-right corner of the primary screen, read through an X11 grab; where
// the screen cannot be read (offscreen, Wayland) the search fails and the area's estimate is given.
#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <functional>

#include "FrameParts.h"

namespace oldwatch {

class CTrayIconPosition {
public:
    // Shows the marker in the icon's place.
    using ShowMarker = std::function<void()>;
    // Reads an area of the screen; a null image when it cannot.
    using Grab = std::function<QImage(const QRect& area)>;

    CTrayIconPosition();

    // The icon to mark and its id.
    void InitializePositionTracking(ShowMarker showMarker, int iconId);
    // -1 when not set up; 1 with the found point (a search at most once in the precision's
    // interval: 1 60 s, 2 30 s, 3 10 s; 0 is the default 3); 0 with the area's estimate.
    int GetTrayIconPosition(TrayPoint& point, int precision = 0);

    // The area searched and the screen's reader (the primary screen's grab unless set).
    static QRect NotifyArea();
    void SetGrab(Grab grab) { m_grab = std::move(grab); }
    // Searches an image of the area whose top-left is `origin`; true with the point.
    static bool Search(const QImage& image, const QPoint& origin, TrayPoint& point);

private:
    ShowMarker m_showMarker;
    int m_iconId = -1;
    Grab m_grab;
    bool m_searched = false;
    std::uint64_t m_lastSearchMs = 0;
    TrayPoint m_found;
};

} // namespace oldwatch
