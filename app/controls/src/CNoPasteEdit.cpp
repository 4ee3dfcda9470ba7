#include "controls/CNoPasteEdit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

// A line edit that takes no drops.
CNoPasteEdit::CNoPasteEdit(QWidget* parent) : QLineEdit(parent)
{
    setAcceptDrops(false);
}

// Swallows the paste keys (Ctrl+V, Shift+Insert and the platform's others); other keys as usual.
void CNoPasteEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// Shows no context menu, so there is no Paste command.
void CNoPasteEdit::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

// Swallows the middle button, which pastes the selection.
void CNoPasteEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

// Swallows the middle button's release, where the selection would be pasted.
void CNoPasteEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
