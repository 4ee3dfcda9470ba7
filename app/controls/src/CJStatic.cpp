#include "controls/CJStatic.h"

#include <QLinearGradient>
#include <QPainter>

namespace QVR::UI::Library {

// A strip that paints all of itself, so no background is erased first.
CJStatic::CJStatic(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Fills the whole strip from the start colour at the top to the end colour at the bottom.
void CJStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Pixel centres, so the first and last rows carry the two colours exactly.
    QLinearGradient gradient(0, 0.5, 0, height() > 1 ? height() - 0.5 : 1);
    gradient.setColorAt(0, kStart);
    gradient.setColorAt(1, kEnd);
    painter.fillRect(rect(), gradient);
}

} // namespace QVR::UI::Library
