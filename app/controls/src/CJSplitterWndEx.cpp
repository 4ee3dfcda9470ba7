#include "controls/CJSplitterWndEx.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSplitterHandle>

namespace QVR::UI {

namespace {

// A bar filled in light grey that ignores drags outside the band and everything while locked.
class Handle : public QSplitterHandle {
public:
    Handle(Qt::Orientation o, CJSplitterWndEx* parent) : QSplitterHandle(o, parent), owner_(parent) {}

protected:
    // Light grey, no ridges.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(218, 218, 218));
    }

    // A locked bar takes no presses, so it cannot be dragged.
    void mousePressEvent(QMouseEvent* e) override
    {
        if (owner_->IsLocked() == 1) {
            e->ignore();
            return;
        }
        QSplitterHandle::mousePressEvent(e);
    }

    // Moves outside the band are dropped, which keeps the bar inside it.
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (owner_->IsLocked() == 1 || !owner_->PassesMove(mapTo(owner_, e->position().toPoint())))
            return;
        QSplitterHandle::mouseMoveEvent(e);
    }

    // No sizing cursor while locked.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Enter || e->type() == QEvent::HoverEnter)
            setCursor(owner_->IsLocked() == 1
                          ? Qt::ArrowCursor
                          : (orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor));
        return QSplitterHandle::event(e);
    }

private:
    CJSplitterWndEx* owner_;
};

} // namespace

// An unlocked splitter.
CJSplitterWndEx::CJSplitterWndEx(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
{
}

// Stores the lock.
void CJSplitterWndEx::SetLocked(int locked)
{
    m_locked = locked;
}

// The band is open at both ends.
bool CJSplitterWndEx::PassesMove(const QPoint& point) const
{
    return point.x() > kBandLow && point.x() < kBandHigh;
}

// The grey bar of each pane boundary.
QSplitterHandle* CJSplitterWndEx::createHandle()
{
    return new Handle(orientation(), this);
}

// A double one-pixel border in mid grey around the panes.
void CJSplitterWndEx::paintEvent(QPaintEvent* event)
{
    QSplitter::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(167, 167, 167));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

} // namespace QVR::UI
