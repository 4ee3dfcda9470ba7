// The drawing routines on images: clip and region tests, the transparent copy, the nine-slice fill
// and loading a picture at a size.
#include "statusmonui/BitmapPainter.h"
#include "statusmonui/DrawingRoutines.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>

#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"

namespace {

constexpr QRgb kBackground = 0xFF102030;

// A bitmap whose pixel colour tells where in it the pixel was: red = x, green = y.
QPixmap positions(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x, y, 200));
    return QPixmap::fromImage(image);
}

// The destination after one nine-slice fill of a 34 x 34 bitmap with border e.
QImage nineSlice(int left, int top, int right, int bottom, int e, const QRect* clip, int w = 60, int h = 60)
{
    qvrtest::qtApp("briselui_tests");
    QImage out(w, h, QImage::Format_RGB32);
    out.fill(kBackground);
    QPixmap source = positions(34, 34);
    {
        QPainter p(&out);
        BitmapPainter{p, source}.DrawNineSlice(left, top, right, bottom, e, clip);
    }
    return out;
}

// Where in the source bitmap a destination pixel came from; (-1, -1) when it was not drawn.
QPoint from(const QImage& image, int x, int y)
{
    const QRgb c = image.pixel(x, y);
    if (c == kBackground)
        return {-1, -1};
    return {qRed(c), qGreen(c)};
}

} // namespace

TEST(Drawing, ClipAndRegionTests)
{
    const QRect clip(0, 50, 10, 10);
    EXPECT_TRUE(RectTouchesClip(nullptr, 100, 100, 1, 1));
    EXPECT_TRUE(RectTouchesClip(&clip, 5, 55, 1, 1));
    EXPECT_FALSE(RectTouchesClip(&clip, 10, 50, 5, 5));
    EXPECT_TRUE(RectTouchesRegion(nullptr, 1000, 1000, 1, 1, nullptr, 0)) << "the whole window";
    const QRegion region(70, 0, 20, 10);
    EXPECT_TRUE(RectTouchesRegion(&region, 10, 0, 20, 10, nullptr, 100)) << "tested at left 70";
    EXPECT_FALSE(RectTouchesRegion(&region, 10, 0, 20, 10, nullptr, 0));
    const QPoint offset(60, 0);
    EXPECT_TRUE(RectTouchesRegion(&region, 10, 0, 20, 10, &offset, 0));

    qvrtest::qtApp("briselui_tests");
    QImage image(4, 4, QImage::Format_RGB32);
    QPainter p(&image);
    EXPECT_EQ(SetDcLayout(p, kLayoutRightToLeft), kLayoutLeftToRight);
    EXPECT_EQ(SetDcLayout(p, kLayoutLeftToRight), kLayoutRightToLeft);
}

// Corners, edges and the centre tile; taller than one tile repeats the centre's lowest rows.
TEST(Drawing, NineSliceFill)
{
    // 34 x 34 with border 3: tile 28 x 28; 40 x 40 at (0, 0).
    const QImage full = nineSlice(0, 0, 40, 40, 3, nullptr);
    EXPECT_EQ(from(full, 0, 0), QPoint(0, 0));
    EXPECT_EQ(from(full, 39, 0), QPoint(33, 0));
    EXPECT_EQ(from(full, 39, 39), QPoint(33, 33));
    EXPECT_EQ(from(full, 3, 3), QPoint(3, 3));
    EXPECT_EQ(from(full, 31, 3), QPoint(3, 3)) << "the second tile across starts again";
    EXPECT_EQ(from(full, 10, 31), QPoint(10, 28)) << "a band of 3 from the centre's lowest rows";
    EXPECT_EQ(from(full, 10, 36), QPoint(10, 30));

    // A clip on the bottom edge only: only the bottom row is drawn.
    const QRect bottom(0, 38, 40, 2);
    const QImage clipped = nineSlice(0, 0, 40, 40, 3, &bottom);
    EXPECT_EQ(from(clipped, 0, 10), QPoint(-1, -1));
    EXPECT_EQ(from(clipped, 10, 10), QPoint(-1, -1));
    EXPECT_EQ(from(clipped, 10, 38), QPoint(10, 32));

    // Shorter than the bitmap: the first band cut to the inner height, no further bands.
    const QImage shorter = nineSlice(0, 0, 40, 20, 3, nullptr);
    EXPECT_EQ(from(shorter, 10, 16), QPoint(10, 16));
    EXPECT_EQ(from(shorter, 10, 17), QPoint(10, 31)) << "the bottom row";
    EXPECT_EQ(from(shorter, 10, 25), QPoint(-1, -1));

    // Border 0: no corners or edges, the extra height in bands of 5.
    const QImage bare = nineSlice(0, 0, 40, 50, 0, nullptr);
    EXPECT_EQ(from(bare, 0, 0), QPoint(0, 0));
    EXPECT_EQ(from(bare, 35, 0), QPoint(1, 0));
    EXPECT_EQ(from(bare, 0, 34), QPoint(0, 29));
    EXPECT_EQ(from(bare, 0, 39), QPoint(0, 29)) << "a second band of 5";
}

// The block's first pixel's colour is left out, and black in the bitmap afterwards.
TEST(Drawing, TransparentCopy)
{
    qvrtest::qtApp("briselui_tests");
    QImage pic(4, 2, QImage::Format_RGB32);
    pic.fill(qRgb(0, 0, 0));
    pic.setPixel(1, 0, qRgb(255, 0, 0));
    pic.setPixel(2, 1, qRgb(0, 255, 0));
    pic.setPixel(0, 1, qRgb(9, 9, 9));
    QPixmap bitmap = QPixmap::fromImage(pic);
    QImage out(4, 2, QImage::Format_RGB32);
    out.fill(kBackground);
    {
        QPainter p(&out);
        BitmapPainter{p, bitmap}.DrawTransparent(0, 0, 4, 2, 0, 0);
    }
    EXPECT_EQ(out.pixel(0, 0), kBackground) << "black is the transparent colour";
    EXPECT_EQ(out.pixel(3, 1), kBackground);
    EXPECT_EQ(out.pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(2, 1), qRgb(0, 255, 0));

    // A block whose first pixel is red: red is left out and turns black in the bitmap.
    out.fill(kBackground);
    {
        QPainter p(&out);
        BitmapPainter{p, bitmap}.DrawTransparent(0, 0, 2, 1, 1, 0);
    }
    EXPECT_EQ(out.pixel(0, 0), kBackground);
    EXPECT_EQ(out.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(bitmap.toImage().pixel(1, 0), qRgb(0, 0, 0));
}

// Any size asked for, also the picture's own; nothing for a missing file or one that is no picture.
TEST(Drawing, LoadPictureFile)
{
    qvrtest::qtApp("briselui_tests");
    const std::filesystem::path file = qvrtest::currentHome().tmp() / "printer.png";
    ASSERT_TRUE(positions(184, 144).save(QString::fromStdString(file.string()), "PNG"));
    const std::wstring path = plat::fromUtf8(file.string());
    const QPixmap same = LoadPictureFile(path, 184, 144);
    ASSERT_FALSE(same.isNull());
    EXPECT_EQ(same.size(), QSize(184, 144));
    EXPECT_EQ(LoadPictureFile(path, 92, 72).size(), QSize(92, 72));
    EXPECT_TRUE(LoadPictureFile(path + L".missing", 10, 10).isNull());
    const std::filesystem::path text = qvrtest::currentHome().tmp() / "text.bmp";
    std::ofstream(text) << "not a picture";
    EXPECT_TRUE(LoadPictureFile(plat::fromUtf8(text.string()), 10, 10).isNull());
}
