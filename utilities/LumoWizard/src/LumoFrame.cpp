#include "LumoFrame.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace lumo {

QPixmap Picture(int id)
{
    auto blank = [](int w, int h) {
        QPixmap p(w, h);
        p.fill(Qt::transparent);
        return p;
    };
    const QColor ink = (id % 2 == 1 && id >= 220 && id <= 225) ? QColor(0xA0, 0xA0, 0xA0) : QColor(0x2C, 0x6E, 0xB5);
    if (id == 203) {
        QPixmap p = blank(2, 32);
        QPainter g(&p);
        g.fillRect(0, 0, 1, 32, QColor(0xC8, 0xC8, 0xC8));
        g.fillRect(1, 0, 1, 32, Qt::white);
        return p;
    }
    if (id == 204) {
        QPixmap p = blank(228, 22);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setBrush(QColor(0x2C, 0x6E, 0xB5));
        g.setPen(Qt::NoPen);
        g.drawEllipse(1, 1, 20, 20);
        QFont f = g.font();
        f.setPixelSize(16);
        f.setBold(true);
        g.setFont(f);
        g.setPen(QColor(0x5A, 0x5A, 0x5A));
        g.drawText(QRect(28, 0, 200, 22), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Lumora"));
        return p;
    }
    if (id >= 220 && id <= 225) {
        QPixmap p = blank(24, 24);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(ink, 2));
        g.setBrush(Qt::NoBrush);
        if (id <= 221) { // a house
            g.drawPolyline(QPolygon({QPoint(4, 12), QPoint(12, 4), QPoint(20, 12)}));
            g.drawRect(7, 12, 10, 8);
        } else if (id <= 223) { // an i in a circle
            g.drawEllipse(3, 3, 18, 18);
            g.drawLine(12, 10, 12, 17);
            g.drawPoint(12, 7);
        } else { // a question mark in a circle
            g.drawEllipse(3, 3, 18, 18);
            g.drawArc(8, 6, 8, 7, 0, 180 * 16);
            g.drawLine(16, 9, 12, 14);
            g.drawPoint(12, 17);
        }
        return p;
    }
    if (id == 206 || id == 207) { // the pressed and the hot button backgrounds
        QPixmap p = blank(170, 170);
        QPainter g(&p);
        QLinearGradient shade(0, 0, 0, 170);
        shade.setColorAt(0, id == 206 ? QColor(0x4A, 0x8A, 0xD0) : QColor(0xE4, 0xF0, 0xFB));
        shade.setColorAt(1, id == 206 ? QColor(0x1E, 0x5A, 0xA0) : QColor(0xC8, 0xE0, 0xF7));
        g.fillRect(p.rect(), shade);
        return p;
    }
    if (id >= 208 && id <= 219) { // the functions' pictures, normal and disabled
        QPixmap p = blank(128, 128);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        const bool disabled = id % 2 == 1;
        const QColor shades[] = {QColor(0x2C, 0x6E, 0xB5), QColor(0x3A, 0x9A, 0x5B), QColor(0xD9, 0x7B, 0x29),
                                 QColor(0x8E, 0x44, 0xAD), QColor(0xC0, 0x39, 0x2B), QColor(0x60, 0x60, 0x60)};
        g.setPen(Qt::NoPen);
        g.setBrush(disabled ? QColor(0xC8, 0xC8, 0xC8) : shades[(id - 208) / 2]);
        g.drawRoundedRect(24, 24, 80, 80, 14, 14);
        g.setBrush(Qt::white);
        g.drawRect(40, 48 + ((id - 208) / 2) * 4, 48, 8);
        return p;
    }
    if (id == 650) { // the product collage
        QPixmap p = blank(165, 150);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0x2C, 0x6E, 0xB5));
        g.drawRoundedRect(10, 30, 90, 70, 8, 8);
        g.setBrush(QColor(0x7F, 0xB2, 0xE5));
        g.drawRoundedRect(60, 60, 95, 80, 8, 8);
        g.setBrush(Qt::white);
        g.drawRect(75, 75, 50, 6);
        g.drawRect(75, 90, 65, 6);
        return p;
    }
    if (id == 651) { // the product name lettering
        QPixmap p = blank(117, 65);
        QPainter g(&p);
        QFont f = g.font();
        f.setPixelSize(24);
        f.setBold(true);
        g.setFont(f);
        g.setPen(QColor(0x2C, 0x6E, 0xB5));
        g.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("Lumora"));
        return p;
    }
    if (id == 226 || id == 227) {
        QPixmap p = blank(18, 18);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(id == 226 ? QColor(0x22, 0xB1, 0x4C) : QColor(0xA0, 0xA0, 0xA0));
        g.drawEllipse(3, 3, 12, 12);
        return p;
    }
    return {};
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap p(size, size);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(0x2C, 0x6E, 0xB5));
        g.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
        g.setBrush(Qt::white);
        const qreal s = size / 16.0;
        g.drawRect(QRectF(4 * s, 4 * s, 8 * s, 1.5 * s));
        g.drawRect(QRectF(4 * s, 7.25 * s, 8 * s, 1.5 * s));
        g.drawRect(QRectF(4 * s, 10.5 * s, 5 * s, 1.5 * s));
        g.end();
        icon.addPixmap(p);
    }
    return icon;
}

void OwnerDrawnStatic::paintEvent(QPaintEvent*)
{
    // Drawn off screen, then copied.
    QPixmap buffer(size());
    {
        QPainter g(&buffer);
        m_paint(g, rect());
    }
    QPainter(this).drawPixmap(0, 0, buffer);
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    g.fillRect(rect(), m_face());
    const QPixmap picture = Picture(m_picture + (isEnabled() ? 0 : 1));
    QPoint at((width() - 24) / 2, (height() - 24) / 2);
    if (isDown() && isEnabled())
        at += QPoint(1, 1);
    g.drawPixmap(at, picture);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &g, this);
    }
}

QString CutAtWord(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis = QStringLiteral("...");
    QString cut = text;
    while (!cut.isEmpty()) {
        const int blank = cut.lastIndexOf(QLatin1Char(' '));
        cut = blank > 0 ? cut.left(blank).trimmed() : QString();
        if (metrics.horizontalAdvance(cut + ellipsis) <= width)
            return cut + ellipsis;
    }
    return metrics.elidedText(text, Qt::ElideRight, width);
}

} // namespace lumo
