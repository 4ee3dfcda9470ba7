// The double buffer, the image button, the gradient strips, the link and the splitter.
#include "TestApp.h"
#include "screenshot.h"

#include "controls/CBufferDC.h"
#include "controls/CJSplitterWndEx.h"
#include "controls/CJStatic.h"
#include "controls/CQVRImageButton.h"
#include "controls/CQVRLabel.h"
#include "controls/CQVRLinkCtrl.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QPdfWriter>
#include <QSplitterHandle>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using QVR::UI::CJSplitterWndEx;
using QVR::UI::CQVRLinkCtrl;

// A picture of one colour saved as a PNG file in the folder.
QString colourFile(const QTemporaryDir& dir, const char* name, QColor colour, QSize size = QSize(12, 8))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(QString::fromLatin1(name) + ".png");
    image.save(path);
    return path;
}

TEST(BufferDCTest, DrawingReachesTheTargetOnlyWhenTheBufferGoes)
{
    ScopedTestApp app;
    QImage target(40, 30, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    painter.setBackground(QColor(10, 20, 30));
    {
        CBufferDC dc(&painter, QRect(10, 5, 20, 10));
        EXPECT_TRUE(dc.IsBuffered());
        dc.Painter()->fillRect(QRect(12, 7, 2, 2), Qt::red);
        EXPECT_EQ(target.pixelColor(12, 7), QColor(Qt::white)); // not yet copied
    }
    painter.end();
    EXPECT_EQ(target.pixelColor(12, 7), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(20, 10), QColor(10, 20, 30)); // the background fill
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::white));    // outside the area
}

TEST(BufferDCTest, ClipBoxIsTheAreaWhenNoneIsGiven)
{
    ScopedTestApp app;
    QImage target(40, 30, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    painter.setClipRect(QRect(0, 0, 8, 8));
    painter.setBackground(Qt::blue);
    {
        CBufferDC dc(&painter);
        EXPECT_EQ(dc.Area(), QRect(0, 0, 8, 8));
    }
    painter.end();
    EXPECT_EQ(target.pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(20, 20), QColor(Qt::white));
}

TEST(BufferDCTest, PrintingTargetIsDrawnStraightOn)
{
    ScopedTestApp app;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&out);
    QPainter painter(&pdf);
    {
        CBufferDC dc(&painter, QRect(0, 0, 100, 100));
        EXPECT_FALSE(dc.IsBuffered());
        EXPECT_EQ(dc.Painter(), &painter);
    }
    EXPECT_TRUE(painter.isActive()); // the shared painter survives the buffer
    painter.end();
    EXPECT_TRUE(out.data().startsWith("%PDF"));
}

TEST(ImageButtonTest, FaceFollowsStateWithDisabledThenPressedThenHover)
{
    ScopedTestApp app;
    QTemporaryDir dir;
    CQVRImageButton button;
    EXPECT_EQ(button.CurrentFace(), CQVRImageButton::Face::Base); // draws as a plain button
    const QString normal = colourFile(dir, "n", Qt::green, QSize(30, 20));
    ASSERT_TRUE(button.LoadBitmaps(normal, colourFile(dir, "h", Qt::yellow), colourFile(dir, "p", Qt::red),
                                   colourFile(dir, "d", Qt::gray)));
    button.move(7, 9);
    button.SizeToBitmap();
    EXPECT_EQ(button.geometry(), QRect(7, 9, 30, 20));

    struct Case {
        bool enabled, down, hover;
        CQVRImageButton::Face face;
        QColor colour;
    } cases[] = {
        {true, false, false, CQVRImageButton::Face::Normal, Qt::green},
        {true, false, true, CQVRImageButton::Face::Hover, Qt::yellow},
        {true, true, true, CQVRImageButton::Face::Pressed, Qt::red},
        {false, true, true, CQVRImageButton::Face::Disabled, Qt::gray},
    };
    for (const Case& c : cases) {
        button.setEnabled(c.enabled);
        button.setDown(c.down);
        if (c.hover) {
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QApplication::sendEvent(&button, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&button, &leave);
        }
        EXPECT_EQ(button.IsHovered(), c.hover);
        EXPECT_EQ(button.CurrentFace(), c.face);
        EXPECT_EQ(button.grab().toImage().pixelColor(3, 3), c.colour);
    }
    button.setEnabled(true);
    button.setDown(false);
    EXPECT_TRUE(SaveScreenshot(button, "image-button"));
}

TEST(GradientStripTest, FillsFromStartColourToEndColourAndRoutesNoCommand)
{
    ScopedTestApp app;
    QVR::UI::Library::CQVRLabel strip;
    strip.resize(120, 40);
    QImage picture = strip.grab().toImage();
    EXPECT_EQ(picture.pixelColor(60, 0), QVR::UI::Library::CJStatic::kStart);
    EXPECT_EQ(picture.pixelColor(60, 39), QVR::UI::Library::CJStatic::kEnd);
    EXPECT_EQ(picture.pixelColor(0, 20), picture.pixelColor(119, 20)); // bands run across
    EXPECT_TRUE(strip.OnCmdMsg(32771, 0));
    EXPECT_TRUE(SaveScreenshot(strip, "gradient-strip"));
}

TEST(LinkCtrlTest, ClickSendsTheParentItsCommandUnlessDisabledOrDefault)
{
    ScopedTestApp app;
    CQVRLinkCtrl link(1203, QStringLiteral("Help"));
    link.resize(60, 20);
    std::vector<std::pair<int, int>> sent;
    link.SetCommandHandler([&](int id, int code) { sent.emplace_back(id, code); });

    link.click();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], std::make_pair(1203, 1));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // the wait cursor is gone again

    link.setEnabled(false);
    EXPECT_TRUE(link.OnClicked());
    link.click();
    link.setEnabled(true);
    link.SetDefaultClickProcess(true);
    EXPECT_FALSE(link.OnClicked());
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_TRUE(SaveScreenshot(link, "link-ctrl"));
}

// Presses the splitter's first bar, moves it to x (splitter coordinates) and lets go.
void dragBar(CJSplitterWndEx& splitter, int x)
{
    QSplitterHandle* bar = splitter.handle(1);
    const QPoint start = bar->rect().center();
    auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        QMouseEvent e(type, local, bar->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &e);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    const QPoint to = bar->mapFrom(&splitter, QPoint(x, start.y()));
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

TEST(SplitterTest, BarMovesOnlyInsideTheBandAndNotWhenLocked)
{
    ScopedTestApp app;
    CJSplitterWndEx splitter(Qt::Horizontal);
    splitter.setChildrenCollapsible(false);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.resize(800, 300);
    splitter.setSizes({276, 524});
    splitter.show();
    QApplication::processEvents();

    struct Case {
        int x;
        bool passes;
    } cases[] = {{220, false}, {221, true},  {300, true}, {355, true},
                 {356, false}, {100, false}, {500, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(splitter.PassesMove(QPoint(c.x, 5)), c.passes) << c.x;
        splitter.setSizes({276, 524});
        const int before = splitter.sizes()[0];
        dragBar(splitter, c.x);
        if (c.passes)
            EXPECT_NE(splitter.sizes()[0], before) << c.x;
        else
            EXPECT_EQ(splitter.sizes()[0], before) << c.x;
    }

    splitter.setSizes({276, 524});
    const int before = splitter.sizes()[0];
    splitter.SetLocked(1);
    dragBar(splitter, 300);
    EXPECT_EQ(splitter.sizes()[0], before);
    EXPECT_EQ(splitter.handle(1)->grab().toImage().pixelColor(0, 10), QColor(218, 218, 218));
    EXPECT_TRUE(SaveScreenshot(splitter, "splitter"));
}

} // namespace
