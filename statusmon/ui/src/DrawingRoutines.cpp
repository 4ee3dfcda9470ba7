#include "statusmonui/DrawingRoutines.h"

#include <QImageReader>

#include "plat/text.h"

// The painter's direction before, then the one asked for.
std::uint32_t SetDcLayout(QPainter& painter, std::uint32_t layout)
{
    const std::uint32_t previous =
        painter.layoutDirection() == Qt::RightToLeft ? kLayoutRightToLeft : kLayoutLeftToRight;
    painter.setLayoutDirection(layout == kLayoutRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    return previous;
}

// No clip draws everything.
bool RectTouchesClip(const QRect* clip, int left, int top, int width, int height)
{
    return !clip || clip->intersects(QRect(left, top, width, height));
}

// Mirrored first, then moved, then tested.
bool RectTouchesRegion(const QRegion* region, int left, int top, int width, int height, const QPoint* offset,
                       int mirrorWidth)
{
    if (!region)
        return true;
    if (mirrorWidth != 0)
        left = mirrorWidth - left - width;
    QRect r(left, top, width, height);
    if (offset)
        r.translate(*offset);
    return region->intersects(r);
}

// Read by Qt's image readers and scaled to exactly the size asked for.
QPixmap LoadPictureFile(const std::wstring& path, int width, int height)
{
    QImageReader reader(QString::fromStdString(plat::toUtf8(path)));
    if (width <= 0 || height <= 0 || !reader.canRead())
        return {};
    reader.setScaledSize(QSize(width, height));
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    return QPixmap::fromImage(
        image.size() == QSize(width, height)
            ? image
            : image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
