// A destination painter and a source bitmap, paired for one drawing call: a copy that leaves out
// the bitmap's transparent colour, and a nine-slice fill.
#pragma once

#include <QPainter>
#include <QPixmap>
#include <QRect>

struct BitmapPainter {
    QPainter& dest;
    QPixmap& bitmap;

    // Copies the block at (sx, sy) to (left, top), leaving out the pixels of the block's first
    // pixel's colour; those pixels of the bitmap's block become black.
    void DrawTransparent(int left, int top, int width, int height, int sx, int sy) const;
    // Fills left..right, top..bottom (exclusive) with the bitmap cut into corners and edges of
    // `border` pixels around a centre tile; only the pieces that meet the clip are drawn.
    void DrawNineSlice(int left, int top, int right, int bottom, int border, const QRect* clip) const;

private:
    // One copy of a bitmap block when it meets the clip.
    void piece(const QRect* clip, int x, int y, int w, int h, int sx, int sy) const;
    // A row of centre pieces across, at y of height h from source row sy.
    void across(const QRect* clip, int left, int right, int border, int y, int h, int sy) const;
};
