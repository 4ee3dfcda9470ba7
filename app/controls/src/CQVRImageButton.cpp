#include "controls/CQVRImageButton.h"

#include <QPainter>

// An empty button that draws as a plain one until its pictures are loaded.
CQVRImageButton::CQVRImageButton(QWidget* parent) : QPushButton(parent)
{
    setAttribute(Qt::WA_Hover);
}

// Keeps the four pictures and the normal one's size.
bool CQVRImageButton::LoadBitmaps(const QString& normal, const QString& hover, const QString& pressed,
                                  const QString& disabled)
{
    m_normal = QPixmap(normal);
    m_hoverBitmap = QPixmap(hover);
    m_pressed = QPixmap(pressed);
    m_disabled = QPixmap(disabled);
    m_loaded = 1;
    m_width = m_normal.width();
    m_height = m_normal.height();
    return true;
}

// Takes the pictures' size, keeping the position.
void CQVRImageButton::SizeToBitmap()
{
    resize(m_width, m_height);
}

// Disabled wins over pressed, pressed over hover.
CQVRImageButton::Face CQVRImageButton::CurrentFace() const
{
    if (m_loaded != 1)
        return Face::Base;
    if (!isEnabled())
        return Face::Disabled;
    if (isDown())
        return Face::Pressed;
    if (m_hover)
        return Face::Hover;
    return Face::Normal;
}

// Draws the picture of the current state at the top-left; a plain button before loading.
void CQVRImageButton::paintEvent(QPaintEvent* event)
{
    const QPixmap* picture = nullptr;
    switch (CurrentFace()) {
    case Face::Base:
        QPushButton::paintEvent(event);
        return;
    case Face::Disabled:
        picture = &m_disabled;
        break;
    case Face::Pressed:
        picture = &m_pressed;
        break;
    case Face::Hover:
        picture = &m_hoverBitmap;
        break;
    case Face::Normal:
        picture = &m_normal;
        break;
    }
    QPainter painter(this);
    painter.drawPixmap(QRect(0, 0, m_width, m_height), *picture, QRect(0, 0, m_width, m_height));
}

// The mouse rests over the button.
void CQVRImageButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QPushButton::enterEvent(event);
}

// The mouse has left.
void CQVRImageButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QPushButton::leaveEvent(event);
}
