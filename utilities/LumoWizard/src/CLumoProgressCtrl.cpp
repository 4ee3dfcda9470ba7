#include "CLumoProgressCtrl.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace lumo {

CLumoProgressCtrl::CLumoProgressCtrl(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CLumoProgressCtrl::SetRange(std::uint32_t packed)
{
    SetRange32(static_cast<int>(packed & 0xFFFF), static_cast<int>(packed >> 16));
}

void CLumoProgressCtrl::SetRange32(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    update();
}

void CLumoProgressCtrl::SetPos(int position)
{
    m_position = position;
    update();
}

void CLumoProgressCtrl::SetMarquee(bool on)
{
    m_marquee = on;
    update();
}

void CLumoProgressCtrl::SetText(const QString& text)
{
    m_text = text;
    update();
}

double CLumoProgressCtrl::Fraction() const
{
    if (m_maximum == m_minimum)
        return 0.0;
    return static_cast<double>(m_position - m_minimum) / static_cast<double>(m_maximum - m_minimum);
}

QString CLumoProgressCtrl::ShownText() const
{
    return m_text + QStringLiteral(" - %1%").arg(static_cast<int>(Fraction() * 100 + 0.5));
}

void CLumoProgressCtrl::paintEvent(QPaintEvent*)
{
    if (!m_font) {
        QFont f = font();
        f.setPointSize(10);
        f.setWeight(QFont::Normal);
        m_font = f;
    }
    const QRect client = rect();
    const int left = client.left();
    const int right = left + client.width();
    const double fraction = Fraction();
    QPainter p(this);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(client), 3, 3);
    p.setClipPath(outline);

    // The areas: white before the bar (marquee only), the bar, white after it.
    int barLeft = left;
    int barRight = left + static_cast<int>(fraction * client.width());
    if (m_marquee) {
        const int block = (client.width() * kBlockPercent + 50) / 100;
        barLeft = std::max(left, barRight - block);
        barRight = std::min(right, barRight);
    }
    barRight = std::clamp(barRight, left, right);
    barLeft = std::clamp(barLeft, left, barRight);
    const QRect before(left, client.top(), barLeft - left, client.height());
    const QRect bar(barLeft, client.top(), barRight - barLeft, client.height());
    const QRect after(barRight, client.top(), right - barRight, client.height());
    p.fillRect(before, QColor(kBackground));
    p.fillRect(after, QColor(kBackground));
    p.fillRect(bar, QColor(kBar));

    p.setFont(*m_font);
    const QRect textRect(left + 20, client.top(), client.width() - 20, client.height());
    const QString text = ShownText();
    const std::pair<QRect, QRgb> parts[] = {{before, kBar}, {bar, kBackground}, {after, kBar}};
    for (const auto& [area, colour] : parts) {
        if (area.isEmpty())
            continue;
        p.save();
        p.setClipRect(area, Qt::IntersectClip);
        p.setPen(QColor(colour));
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
        p.restore();
    }
}

} // namespace lumo
