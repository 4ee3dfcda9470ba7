// A popup window of a bridge view: its place in the primary screen's corner and what its loaded
// page says of its title and size.
#pragma once

#include <QString>
#include <string>

class QWidget;

// Moves the window so its right and bottom edges lie the gaps inside the primary screen's.
void PlaceAtScreenCorner(QWidget* window, int rightGap, int bottomGap);
// The title and body size a view's loaded page reports; false when it does not answer.
bool ReadDocumentInfo(const QString& view, std::wstring& title, int& width, int& height);
