#include "kit/CButtonST.h"

#include <QPainter>

// A button with the palette's colours until told others.
CButtonST::CButtonST(QWidget* parent) : QPushButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setFlat(true);
    const QPalette p = palette();
    for (int i : {BTNST_COLOR_BK_IN, BTNST_COLOR_BK_OUT, BTNST_COLOR_BK_FOCUS})
        m_colors[i] = p.color(QPalette::Button);
    for (int i : {BTNST_COLOR_FG_IN, BTNST_COLOR_FG_OUT, BTNST_COLOR_FG_FOCUS})
        m_colors[i] = p.color(QPalette::ButtonText);
}

// Keeps both pictures without their transparent colours.
void CButtonST::SetBitmaps(const QPixmap& in, const QColor& transparentIn, const QPixmap& out,
                           const QColor& transparentOut)
{
    m_in = masked(in, transparentIn);
    m_out = masked(out, transparentOut);
    update();
}

// The picture with every pixel of the colour made transparent.
QPixmap CButtonST::masked(const QPixmap& picture, const QColor& transparent)
{
    if (picture.isNull())
        return picture;
    QPixmap copy = picture;
    copy.setMask(copy.createMaskFromColor(transparent, Qt::MaskInColor));
    return copy;
}

// Keeps the alignment.
void CButtonST::SetAlign(int align, bool repaint)
{
    m_align = align;
    if (repaint)
        update();
}

// Keeps one colour.
bool CButtonST::SetColor(int index, const QColor& colour, bool repaint)
{
    if (index < 0 || index >= BTNST_MAX_COLORS)
        return false;
    m_colors[index] = colour;
    if (repaint)
        update();
    return true;
}

// One colour; invalid for an unknown index.
QColor CButtonST::GetColor(int index) const
{
    return index >= 0 && index < BTNST_MAX_COLORS ? m_colors[index] : QColor();
}

// The size of the picture shown otherwise (or the one shown with the pointer in).
void CButtonST::SizeToContent()
{
    const QPixmap& picture = m_out.isNull() ? m_in : m_out;
    if (!picture.isNull())
        setFixedSize(picture.size());
}

// The pointer-over picture while hovered, else the other.
const QPixmap& CButtonST::CurrentPicture() const
{
    return m_hover && !m_in.isNull() ? m_in : m_out;
}

// Hovered, focused, then plain.
QColor CButtonST::CurrentTextColor() const
{
    if (m_hover)
        return m_colors[BTNST_COLOR_FG_IN];
    if (hasFocus())
        return m_colors[BTNST_COLOR_FG_FOCUS];
    return m_colors[BTNST_COLOR_FG_OUT];
}

// The picture, then the text: over it when overlapped, else beside or below it.
void CButtonST::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPixmap& picture = CurrentPicture();
    QRect textRect = rect();
    if (!picture.isNull()) {
        if (m_align == ST_ALIGN_OVERLAP) {
            painter.drawPixmap(QPoint((width() - picture.width()) / 2, (height() - picture.height()) / 2),
                               picture);
        } else if (m_align == ST_ALIGN_VERT) {
            painter.drawPixmap(QPoint((width() - picture.width()) / 2, 0), picture);
            textRect.setTop(picture.height());
        } else if (m_align == ST_ALIGN_HORIZ_RIGHT) {
            painter.drawPixmap(QPoint(width() - picture.width(), (height() - picture.height()) / 2), picture);
            textRect.setRight(width() - picture.width());
        } else {
            painter.drawPixmap(QPoint(0, (height() - picture.height()) / 2), picture);
            textRect.setLeft(picture.width());
        }
    }
    painter.setPen(CurrentTextColor());
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

// Shows the pointer-over picture.
void CButtonST::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QPushButton::enterEvent(event);
}

// Back to the other picture.
void CButtonST::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QPushButton::leaveEvent(event);
}
