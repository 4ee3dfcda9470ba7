// The wizard's progress bar: bar, white rest, percentage and marquee block, from its picture.
#include "CLumoProgressCtrl.h"
#include "WizardLab.h"

#include <QImage>

#include <gtest/gtest.h>

using lumo::CLumoProgressCtrl;

namespace {

// The colour along the middle row at x, away from the text (which lies from x 20 on).
QRgb at(const QImage& image, int x)
{
    return image.pixel(x, 2) & 0xFFFFFF;
}

QImage picture(CLumoProgressCtrl& bar)
{
    bar.resize(200, 20);
    return bar.grab().toImage();
}

constexpr QRgb kBar = CLumoProgressCtrl::kBar & 0xFFFFFF;
constexpr QRgb kWhite = CLumoProgressCtrl::kBackground & 0xFFFFFF;

} // namespace

TEST(Progress, BarShareAndPercentage)
{
    lumotest::Lab lab;
    struct Case {
        int minimum, maximum, position;
        const char* shown;
        int barEnd; // first x past the bar
    };
    const Case cases[] = {
        {0, 100, 50, " - 50%", 100},
        {0, 100, 100, " - 100%", 200},
        {0, 1000, 250, " - 25%", 50},
        {0, 200, 1, " - 1%", 1}, // a half percent counts upward
        {5, 5, 5, " - 0%", 0},   // an empty range draws nothing of the bar
    };
    for (const Case& c : cases) {
        CLumoProgressCtrl bar;
        bar.SetRange32(c.minimum, c.maximum);
        bar.SetPos(c.position);
        EXPECT_EQ(bar.ShownText(), c.shown) << c.position;
        const QImage image = picture(bar);
        if (c.barEnd > 4) {
            EXPECT_EQ(at(image, c.barEnd - 2), kBar) << c.position;
        }
        if (c.barEnd < 196) {
            EXPECT_EQ(at(image, c.barEnd + 2), kWhite) << c.position;
        }
    }
    CLumoProgressCtrl packed;
    packed.SetRange(0x00C80000u); // 0 to 200
    packed.SetPos(100);
    EXPECT_EQ(packed.ShownText(), " - 50%");
    CLumoProgressCtrl half;
    half.SetPos(50);
    lumotest::screenshot(&half, "lumowizard_progress_50");
}

TEST(Progress, MarqueeBlockAtBothEdges)
{
    lumotest::Lab lab;
    CLumoProgressCtrl bar;
    bar.SetMarquee(true);
    bar.SetPos(10); // the block would start left of the edge
    QImage image = picture(bar);
    EXPECT_EQ(at(image, 3), kBar);
    EXPECT_EQ(at(image, 22), kWhite);
    bar.SetPos(100); // the block ends at the right edge
    image = picture(bar);
    EXPECT_EQ(at(image, 150), kWhite);
    EXPECT_EQ(at(image, 165), kBar);
    EXPECT_EQ(at(image, 196), kBar);
    bar.SetPos(50);
    image = picture(bar);
    EXPECT_EQ(at(image, 55), kWhite);
    EXPECT_EQ(at(image, 80), kBar);
    EXPECT_EQ(at(image, 110), kWhite);
}

TEST(Progress, TextIsWhiteOnTheBarAndBlueBeyond)
{
    lumotest::Lab lab;
    CLumoProgressCtrl bar;
    bar.SetText("Scanning page 1");
    bar.SetPos(50);
    bar.resize(400, 20);
    const QImage image = bar.grab().toImage();
    bool whiteOnBar = false, blueBeyond = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 20; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            if (x < 200 && c != kBar)
                whiteOnBar = true; // the text's pixels lighten the bar
            if (x >= 200 && c != kWhite)
                blueBeyond = true;
        }
    EXPECT_TRUE(whiteOnBar);
    EXPECT_TRUE(blueBeyond);
}
