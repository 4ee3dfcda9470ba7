// Flicker-free drawing: paints go into an off-screen picture that is copied onto the target when
// the object goes out of scope. Over a printing device it draws straight onto the target.
#pragma once

#include <QPainter>
#include <QPixmap>
#include <QRect>

#include <memory>

class CBufferDC {
public:
    // Begins buffered drawing over `area` (the target's clip box, or its whole device, when empty).
    explicit CBufferDC(QPainter* target, const QRect& area = QRect());
    ~CBufferDC();
    CBufferDC(const CBufferDC&) = delete;
    CBufferDC& operator=(const CBufferDC&) = delete;

    // Where drawing goes: the buffer, or the target itself when it prints.
    QPainter* Painter();
    // True unless the target is a printing device.
    bool IsBuffered() const { return m_buffered; }
    // The area drawn over, in the target's logical units.
    QRect Area() const { return m_area; }

private:
    QPixmap m_buffer;
    std::unique_ptr<QPainter> m_bufferPainter;
    QPainter* m_target;
    QRect m_area;
    bool m_buffered;
};
