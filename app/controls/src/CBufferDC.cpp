#include "controls/CBufferDC.h"

#include <QPagedPaintDevice>

namespace {

// True for the devices that print: buffering them would lose their resolution.
bool isPrinting(QPainter* painter)
{
    QPaintDevice* device = painter->device();
    return device != nullptr &&
           (device->devType() == QInternal::Printer || dynamic_cast<QPagedPaintDevice*>(device) != nullptr);
}

} // namespace

// Prepares the buffer over the area and fills it with the target's background colour.
CBufferDC::CBufferDC(QPainter* target, const QRect& area) : m_target(target), m_buffered(!isPrinting(target))
{
    m_area = area;
    if (m_area.isEmpty())
        m_area = m_target->hasClipping()
                     ? m_target->clipBoundingRect().toAlignedRect()
                     : QRect(QPoint(0, 0), QSize(m_target->device()->width(), m_target->device()->height()));
    const QColor background = m_target->background().color();
    if (m_buffered) {
        const QRect device = m_target->transform().mapRect(m_area);
        m_buffer = QPixmap(device.size().expandedTo(QSize(1, 1)));
        m_bufferPainter = std::make_unique<QPainter>(&m_buffer);
        // Logical units of the target, with the area's top-left at the buffer's origin.
        QTransform t = m_target->transform();
        t.setMatrix(t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), 0, 0, t.m33());
        m_bufferPainter->setTransform(t);
        m_bufferPainter->translate(-m_area.topLeft());
        m_bufferPainter->fillRect(m_area, background);
    } else {
        m_target->fillRect(m_area, background);
    }
}

// Copies the buffer onto the target at the same place; a printing target keeps what it drew.
CBufferDC::~CBufferDC()
{
    if (!m_buffered)
        return;
    m_bufferPainter->end();
    m_target->save();
    const QRect device = m_target->transform().mapRect(m_area);
    m_target->resetTransform();
    m_target->drawPixmap(device.topLeft(), m_buffer);
    m_target->restore();
}

// The buffer's painter, or the target's when it prints.
QPainter* CBufferDC::Painter()
{
    return m_buffered ? m_bufferPainter.get() : m_target;
}
