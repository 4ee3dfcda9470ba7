// Drawing routines the status monitor's painting shares: the layout direction of a painter, the
// two tests that decide whether a piece needs drawing, and loading a picture file at a given size.
#pragma once

#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <string>

// Layouts of SetDcLayout: 0 left to right, 1 right to left.
inline constexpr std::uint32_t kLayoutLeftToRight = 0;
inline constexpr std::uint32_t kLayoutRightToLeft = 1;

// Sets the painter's layout (0 left to right, 1 right to left) and gives the one it had.
std::uint32_t SetDcLayout(QPainter& painter, std::uint32_t layout);
// True when there is no clip rectangle or it meets the rectangle.
bool RectTouchesClip(const QRect* clip, int left, int top, int width, int height);
// True when the region is the whole window (null) or holds part of the rectangle, mirrored within
// `mirrorWidth` when that is not 0 and moved by the offset when one is given.
bool RectTouchesRegion(const QRegion* region, int left, int top, int width, int height, const QPoint* offset,
                       int mirrorWidth);
// The picture of the file scaled to width x height; a null pixmap when it cannot be read.
QPixmap LoadPictureFile(const std::wstring& path, int width, int height);
