#include "statusmonui/CTransparentLabel.h"

#include <QPainter>

#include <algorithm>

// Nothing of its own behind it: the dialog shows through.
CTransparentLabel::CTransparentLabel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAutoFillBackground(false);
}

// Shown at the next paint; the same text asks for none.
void CTransparentLabel::SetText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

// Kept and shown when it changed.
void CTransparentLabel::SetTextColor(const QColor& color)
{
    if (color == m_crText)
        return;
    m_crText = color;
    update();
}

// Kept and shown when it changed.
void CTransparentLabel::SetFormat(int format)
{
    if (format == m_uFormat)
        return;
    m_uFormat = format;
    update();
}

// The resource's picture, or none.
void CTransparentLabel::SetBitmap(int id)
{
    m_hBitmap = id != 0 ? QPixmap(QStringLiteral(":/brisel/%1.bmp").arg(id)) : QPixmap();
    update();
}

// The picture as given.
void CTransparentLabel::SetPixmap(const QPixmap& picture)
{
    m_hBitmap = picture;
    update();
}

// The text in the label's rectangle, or the picture centred and squeezed into it.
void CTransparentLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_hBitmap.isNull()) {
        painter.setFont(font());
        painter.setPen(m_crText);
        painter.drawText(rect(), m_uFormat, m_text.left(598));
        return;
    }
    const int w = std::min(m_hBitmap.width(), width());
    const int h = std::min(m_hBitmap.height(), height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_hBitmap.hasAlphaChannel());
    painter.drawPixmap(QRect((width() - w) / 2, (height() - h) / 2, w, h), m_hBitmap);
}
