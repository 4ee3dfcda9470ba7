#include "statusmonui/CFrameButton.h"

#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QWhatsThis>
#include <QWidget>

#include "statusmonui/BitmapPainter.h"

namespace {

// A bitmap of the program's resources by its number.
QPixmap resourceBitmap(int id)
{
    return QPixmap(QStringLiteral(":/brisel/%1.bmp").arg(id));
}

} // namespace

// Bound to the frame's capture.
void CFrameButton::Setup(unsigned message, int bitmap, int altBitmap, unsigned* capture)
{
    m_uiMsg = message;
    m_nBitmap = bitmap;
    m_nAltBitmap = altBitmap;
    m_capture = capture;
}

// Pressed only while the frame's capture is held.
int CFrameButton::State() const
{
    if (m_capture && *m_capture != 0 && m_bHover && m_bPressed)
        return 2;
    return m_bHover ? 1 : 0;
}

// A release over the button that was pressed over it is one click.
bool CFrameButton::Track(QWidget& window, QPoint p, QPoint offset, bool leftDown, bool overWindow)
{
    const int before = State();
    const bool wasPressed = m_bPressed;
    m_bHover = overWindow && m_rc.contains(p + offset);
    m_bPressed = leftDown;
    if (!m_bPressed) {
        if (m_bHover && *m_capture == 0) {
            *m_capture = m_uiMsg;
        } else if (m_bHover && *m_capture != 0 && wasPressed) {
            Act(window);
        } else if (!m_bHover && *m_capture == m_uiMsg) {
            *m_capture = 0;
        }
    }
    return State() != before;
}

// The button's message, posted as the window would get it.
void CFrameButton::Act(QWidget& window)
{
    QWidget* w = &window;
    switch (m_uiMsg) {
    case WM_HELP_FRAME:
        QWhatsThis::enterWhatsThisMode();
        break;
    case WM_MINFRAME:
        QMetaObject::invokeMethod(
            w, [w] { w->showMinimized(); }, Qt::QueuedConnection);
        break;
    case WM_MAXRESFRAME:
        ToggleMaximize(window);
        break;
    default:
        QMetaObject::invokeMethod(
            w, [w] { w->close(); }, Qt::QueuedConnection);
        break;
    }
}

// Maximised, or back to its size.
void CFrameButton::ToggleMaximize(QWidget& window)
{
    if (m_uiMsg != WM_MAXRESFRAME)
        return;
    QWidget* w = &window;
    if (!m_bMaximize)
        QMetaObject::invokeMethod(
            w, [w] { w->showMaximized(); }, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(
            w, [w] { w->showNormal(); }, Qt::QueuedConnection);
    m_bMaximize = !m_bMaximize;
    window.update(m_rc);
}

// The state's cell of the strip.
void CFrameButton::Draw(QPainter& painter) const
{
    if (m_rc.isEmpty())
        return;
    QPixmap strip = resourceBitmap(m_bMaximize && m_nAltBitmap ? m_nAltBitmap : m_nBitmap);
    if (strip.isNull())
        return;
    BitmapPainter{painter, strip}.DrawTransparent(m_rc.left(), m_rc.top(), m_rc.width(), m_rc.height(),
                                                  State() * m_rc.width(), 0);
}
