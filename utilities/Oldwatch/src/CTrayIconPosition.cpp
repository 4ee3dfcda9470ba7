#include "CTrayIconPosition.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include "plat/clock.h"

namespace oldwatch {

namespace {

// The screen read only where it can be: X11.
QImage grabScreen(const QRect& area)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return {};
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

bool dark(const QImage& image, int x, int y)
{
    if (y < 0 || y >= image.height() || x < 0 || x >= image.width())
        return false;
    const QRgb p = image.pixel(x, y);
    return qRed(p) <= 3 && qGreen(p) <= 3 && qBlue(p) <= 3;
}

} // namespace

CTrayIconPosition::CTrayIconPosition() : m_grab(grabScreen) {}

void CTrayIconPosition::InitializePositionTracking(ShowMarker showMarker, int iconId)
{
    m_showMarker = std::move(showMarker);
    m_iconId = iconId;
}

QRect CTrayIconPosition::NotifyArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect all = screen != nullptr ? screen->geometry() : QRect(0, 0, 0, 0);
    return QRect(all.right() + 1 - 40, all.bottom() + 1 - 20, 40, 20);
}

// Rows from three above the bottom upward, each from the left: more than eight dark columns in a
// row (with the rows two above and two below dark too) mark the icon.
bool CTrayIconPosition::Search(const QImage& image, const QPoint& origin, TrayPoint& point)
{
    if (image.isNull())
        return false;
    const int height = image.height(), width = image.width();
    for (int row = height - 3; row > 0; --row) {
        int count = 0;
        for (int column = 0; column < width; ++column) {
            if (dark(image, column, row) && dark(image, column, row - 2) && dark(image, column, row + 2)) {
                if (++count > 8) {
                    point = {origin.x() + column - 1, origin.y() + row - 6};
                    return true;
                }
            } else {
                count = 0;
            }
        }
    }
    return false;
}

int CTrayIconPosition::GetTrayIconPosition(TrayPoint& point, int precision)
{
    if (!m_showMarker || m_iconId == -1)
        return -1;
    if (precision == 0)
        precision = 3;
    const std::uint64_t now = plat::tickMs();
    const std::uint64_t elapsed = (now > m_lastSearchMs ? now - m_lastSearchMs : m_lastSearchMs - now) / 1000;
    const std::uint64_t interval = precision == 1 ? 60 : precision == 2 ? 30 : 10;
    if (!m_searched || elapsed > interval) {
        const QRect area = NotifyArea();
        m_showMarker();
        QCoreApplication::processEvents();
        TrayPoint found;
        if (!Search(m_grab(area), area.topLeft(), found)) {
            point = {area.left() + 6, area.center().y()};
            return 0;
        }
        m_found = found;
        m_searched = true;
        m_lastSearchMs = now;
    }
    point = m_found;
    return 1;
}

} // namespace oldwatch
