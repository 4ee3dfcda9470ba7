#include "statusmonui/BitmapPainter.h"

#include <QBitmap>

#include <algorithm>

#include "statusmonui/DrawingRoutines.h"

// The block through a mask of every pixel but the transparent colour; then that colour is made
// black in the bitmap's block, as the copy leaves it.
void BitmapPainter::DrawTransparent(int left, int top, int width, int height, int sx, int sy) const
{
    if (width <= 0 || height <= 0 || bitmap.isNull())
        return;
    QImage block = bitmap.copy(sx, sy, width, height).toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = block.pixel(0, 0);
    QPixmap piece = QPixmap::fromImage(block);
    piece.setMask(piece.createMaskFromColor(QColor::fromRgb(transparent), Qt::MaskInColor));
    dest.drawPixmap(left, top, piece);

    for (int y = 0; y < block.height(); ++y)
        for (int x = 0; x < block.width(); ++x)
            if (block.pixel(x, y) == transparent)
                block.setPixel(x, y, qRgb(0, 0, 0));
    QPainter back(&bitmap);
    back.setCompositionMode(QPainter::CompositionMode_Source);
    back.drawImage(sx, sy, block);
}

// A block copied only when it meets the clip.
void BitmapPainter::piece(const QRect* clip, int x, int y, int w, int h, int sx, int sy) const
{
    if (w > 0 && h > 0 && RectTouchesClip(clip, x, y, w, h))
        dest.drawPixmap(x, y, bitmap, sx, sy, w, h);
}

// Centre pieces of the tile width, the last one cut to what is left.
void BitmapPainter::across(const QRect* clip, int left, int right, int border, int y, int h, int sy) const
{
    const int tw = bitmap.width() - 2 * border;
    if (tw <= 0)
        return;
    for (int x = left + border; x < right - border; x += tw)
        piece(clip, x, y, std::min(tw, right - border - x), h, border, sy);
}

// Corners and edges of `border` pixels, the centre tiled; height beyond one tile repeats the lowest
// rows of the centre in bands of the border (5 without one).
void BitmapPainter::DrawNineSlice(int left, int top, int right, int bottom, int border,
                                  const QRect* clip) const
{
    const int e = border;
    const int bw = bitmap.width();
    const int bh = bitmap.height();
    const int th = bh - 2 * e;
    if (bw <= 2 * e || th <= 0)
        return;
    if (e > 0) {
        piece(clip, left, top, e, e, 0, 0);
        across(clip, left, right, e, top, e, 0);
        piece(clip, right - e, top, e, e, bw - e, 0);
    }
    const int y0 = top + e;
    const int h = std::min(bottom - top - 2 * e, th);
    if (e > 0)
        piece(clip, left, y0, e, h, 0, e);
    across(clip, left, right, e, y0, h, e);
    if (e > 0)
        piece(clip, right - e, y0, e, h, bw - e, e);
    if (h == th) {
        const int step = e > 0 ? e : 5;
        for (int y = y0 + th; y < bottom - e; y += step) {
            const int rh = std::min(step, bottom - e - y);
            const int sy = bh - e - rh;
            if (e > 0)
                piece(clip, left, y, e, rh, 0, sy);
            across(clip, left, right, e, y, rh, sy);
            if (e > 0)
                piece(clip, right - e, y, e, rh, bw - e, sy);
        }
    }
    if (e > 0) {
        piece(clip, left, bottom - e, e, e, 0, bh - e);
        across(clip, left, right, e, bottom - e, e, bh - e);
        piece(clip, right - e, bottom - e, e, e, bw - e, bh - e);
    }
}
