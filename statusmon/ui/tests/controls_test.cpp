// The owner-drawn button and the transparent label under the offscreen platform.
#include "statusmonui/CBmpBtn.h"
#include "statusmonui/CTransparentLabel.h"

#include <gtest/gtest.h>

#include <QImage>

#include "qvrtest/qtapp.h"

namespace {

// The button's picture.
QImage picture(QWidget& w)
{
    w.show();
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The strip's normal image.
QImage normalImage()
{
    return QImage(QStringLiteral(":/brisel/202.bmp"))
        .convertToFormat(QImage::Format_RGB32)
        .copy(0, 0, 30, 24);
}

} // namespace

// The 4-pixel corners stay as they are at 80 x 20 and 75 x 20; the middle is tiled.
TEST(Controls, ButtonCornersAndTiles)
{
    qvrtest::qtApp("briselui_tests");
    const QImage face = normalImage();
    for (const int width : {80, 75}) {
        CBmpBtn button;
        ASSERT_EQ(button.Initialize(), 1);
        button.resize(width, 20);
        const QImage shot = picture(button);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(shot.pixel(x, y), face.pixel(x, y)) << width;
                EXPECT_EQ(shot.pixel(width - 4 + x, 20 - 4 + y), face.pixel(26 + x, 20 + y)) << width;
            }
        EXPECT_EQ(shot.pixel(30, 10), face.pixel(4 + 26 % 22, 10));
    }
}

// The caption's colour follows the image: light gives dark grey, dark (pushed) blue, disabled grey;
// an empty button text draws no caption whatever SetText gave.
TEST(Controls, CaptionColoursAndText)
{
    qvrtest::qtApp("briselui_tests");
    CBmpBtn button(202, 4, L"OK");
    button.Initialize();
    button.resize(80, 24);
    EXPECT_EQ(button.ImageIndex(), 0);
    EXPECT_EQ(button.CaptionColor(), QColor(46, 46, 46));
    button.setDown(true);
    EXPECT_EQ(button.ImageIndex(), 2);
    EXPECT_EQ(button.CaptionColor(), QColor(20, 81, 132));
    button.setDown(false);
    button.setEnabled(false);
    EXPECT_EQ(button.ImageIndex(), 3);
    EXPECT_EQ(button.CaptionColor(), QColor(195, 195, 195));
    button.setEnabled(true);

    const QImage bare = picture(button);
    button.setText(QStringLiteral("OK"));
    const QImage captioned = picture(button);
    EXPECT_NE(bare, captioned);
    button.setText(QString());
    button.SetText(L"Cancel");
    EXPECT_EQ(picture(button), bare);
}

// A picture larger than the label is squeezed into it; text draws in the label's colour.
TEST(Controls, TransparentLabel)
{
    qvrtest::qtApp("briselui_tests");
    QWidget parent;
    parent.setStyleSheet(QStringLiteral("background: white"));
    parent.resize(100, 50);
    CTransparentLabel label(&parent);
    label.setGeometry(10, 10, 40, 20);
    label.SetBitmap(203);
    parent.show();
    const QImage shot = parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage frame = QImage(QStringLiteral(":/brisel/203.bmp")).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(10, 10), frame.pixel(0, 0));
    EXPECT_EQ(shot.pixel(5, 5), qRgb(255, 255, 255)) << "the dialog around it";
    label.SetBitmap(0);
    label.SetText(QStringLiteral("Tray"));
    label.SetTextColor(QColor(255, 0, 0));
    EXPECT_EQ(label.TextColor(), QColor(255, 0, 0));
    const QImage text = parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int red = 0;
    for (int x = 10; x < 50; ++x)
        for (int y = 10; y < 30; ++y)
            red += qRed(text.pixel(x, y)) > 200 && qGreen(text.pixel(x, y)) < 100;
    EXPECT_GT(red, 5);
}
