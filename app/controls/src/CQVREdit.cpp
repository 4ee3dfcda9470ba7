#include "controls/CQVREdit.h"

#include <QPalette>

// An edit with the owner's colours.
CQVREdit::CQVREdit(QWidget* parent) : QLineEdit(parent) {}

// Replaces the background colour of every state; the text colour stays.
void CQVREdit::SetBackgroundColor(const QColor& colour)
{
    colour_ = colour;
    QPalette p = palette();
    p.setColor(QPalette::Base, colour);
    setPalette(p);
}
