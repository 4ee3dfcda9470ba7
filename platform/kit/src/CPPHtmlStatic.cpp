#include "kit/CPPHtmlStatic.h"

#include <QPainter>

// An empty, unframed strip.
CPPHtmlStatic::CPPHtmlStatic(QWidget* parent) : QWidget(parent) {}

// Keeps the brush and the frame's thickness.
void CPPHtmlStatic::SetFrameBrush(const QBrush& brush, int width, int height)
{
    m_brush = brush;
    m_frameWidth = width;
    m_frameHeight = height;
    update();
}

// A one-colour frame.
void CPPHtmlStatic::SetFrameColor(const QColor& colour, int width, int height)
{
    SetFrameBrush(QBrush(colour), width, height);
}

// The frame goes round the whole strip from now on.
void CPPHtmlStatic::SetFrameRect()
{
    m_framed = true;
    update();
}

// The four edges of the frame in its brush.
void CPPHtmlStatic::paintEvent(QPaintEvent*)
{
    if (!m_framed || m_brush.style() == Qt::NoBrush)
        return;
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), m_frameHeight), m_brush);
    painter.fillRect(QRect(r.left(), r.bottom() + 1 - m_frameHeight, r.width(), m_frameHeight), m_brush);
    painter.fillRect(QRect(r.left(), r.top(), m_frameWidth, r.height()), m_brush);
    painter.fillRect(QRect(r.right() + 1 - m_frameWidth, r.top(), m_frameWidth, r.height()), m_brush);
}
