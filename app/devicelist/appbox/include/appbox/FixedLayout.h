// The dialogs' fixed layouts: a table from control name to its place in client pixels.
#pragma once

#include <QSize>

#include <map>
#include <string>

class QWidget;

// A control's place: top, left, width, height.
struct ControlPlace {
    int top, left, width, height;
};

// Moves the control to its place; in a right-to-left dialog the place is mirrored.
void PlaceControl(QWidget& dialog, QWidget* control, const ControlPlace& place);
// Gives the dialog its fixed size and moves each direct child named in the table to its place.
void ApplyFixedLayout(QWidget& dialog, QSize size, const std::map<std::string, ControlPlace>& layout);
