#include "CSystemTray.h"

#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "FrameParts.h"
#include "Oldwatch.h"

namespace oldwatch {

CSystemTray::CSystemTray() = default;

CSystemTray::~CSystemTray()
{
    RemoveIcon();
}

// A printer in the colour of its resource: 149 the idle one, 133 the large one, 134 busy, 147
// warning, 146 error.
QIcon CSystemTray::IconOf(int resource, int size)
{
    QColor colour(40, 90, 160);
    switch (resource) {
    case 134:
        colour = QColor(40, 140, 60);
        break;
    case 146:
        colour = QColor(190, 30, 30);
        break;
    case 147:
        colour = QColor(220, 150, 20);
        break;
    default:
        break;
    }
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = size / 16.0;
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1 * u, 5 * u, 14 * u, 7 * u), u, u);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4 * u, 2 * u, 8 * u, 4 * u));
    p.drawRect(QRectF(4 * u, 10 * u, 8 * u, 5 * u));
    return QIcon(picture);
}

int CSystemTray::Create(plat::HWND, UINT, const std::wstring& tooltip, int iconResource, int iconSize, UINT)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return 0;
    m_icon = std::make_unique<QSystemTrayIcon>(IconOf(iconResource, iconSize));
    m_icon->setToolTip(QString::fromStdWString(Cut(tooltip, 127)));
    m_icon->show();
    m_enabled = true;
    return 1;
}

int CSystemTray::SetTooltipText(const std::wstring& text)
{
    if (!m_enabled)
        return 0;
    m_icon->setToolTip(QString::fromStdWString(Cut(text, 127)));
    return 1;
}

int CSystemTray::SetMenuDefaultItem(UINT item, bool byPosition)
{
    m_defaultItem = item;
    m_defaultByPosition = byPosition;
    return 1;
}

void CSystemTray::RemoveIcon()
{
    if (!m_enabled)
        return;
    m_icon->hide();
    m_icon.reset();
    m_enabled = false;
}

// The tray icon; the job watch, the polling and the live update come with their own parts.
FrameParts DefaultFrameParts()
{
    FrameParts parts;
    parts.makeTray = [] { return std::make_unique<CSystemTray>(); };
    return parts;
}

} // namespace oldwatch
