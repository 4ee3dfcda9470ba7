// The dialogs' own frame under the offscreen platform: the nine-slice border from bitmap 203, the
// cut corners, the close button's press and release, the icon area's double click and the caption
// text; the settings dialog in its frame as a screenshot.
#include "statusmonui/CFrameDlgT.h"
#include "statusmonui/CSettingsDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointingDevice>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "qvrtest/qtapp.h"

namespace {

// An application object for one test that sends mouse events: destroyed with the test, before the
// exit handlers remove the input devices those events brought. None is made when one exists.
class ScopedApp {
public:
    ScopedApp()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (QApplication::instance() == nullptr)
            app_ = std::make_unique<QApplication>(argc_, argv_);
    }

private:
    int argc_ = 1;
    char name_[15] = "briselui_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// A frameless window in the program's frame, counting its closes.
class Framed : public QWidget, public CFrameDlgT<Framed> {
public:
    Framed() : CFrameDlgT<Framed>(203, 203, 210, 0, 0, 0, 0) { InitFrame(); }
    bool event(QEvent* e) override
    {
        const bool handled = QWidget::event(e);
        return FrameEvent(e) || handled;
    }
    void closeEvent(QCloseEvent* e) override
    {
        ++closes;
        QWidget::closeEvent(e);
    }
    int closes = 0;
};

// The frame bitmap.
QImage frameBitmap()
{
    return QImage(QStringLiteral(":/brisel/203.bmp")).convertToFormat(QImage::Format_RGB32);
}

// The window's picture, painted with the whole frame.
QImage picture(QWidget& w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A mouse of the test's own, destroyed before the test's application object.
struct TestMouse {
    QPointingDevice device{QStringLiteral("frame test mouse"),
                           1,
                           QInputDevice::DeviceType::Mouse,
                           QPointingDevice::PointerType::Generic,
                           QInputDevice::Capability::Position,
                           1,
                           3};
    QWidget* w = nullptr;
    // A mouse event at a window point with the buttons held.
    void operator()(QEvent::Type type, QPoint at, Qt::MouseButtons held)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier, &device);
        QApplication::sendEvent(w, &e);
    }
};

} // namespace

// A 40 x 30 window is the bitmap itself; a wider one repeats the 34-pixel top tile, cut to fit;
// the corners are cut by the mask.
TEST(Frame, NineSlicesAndCorners)
{
    qvrtest::qtApp("briselui_tests");
    const QImage bitmap = frameBitmap();
    ASSERT_EQ(bitmap.size(), QSize(40, 30));
    Framed small;
    small.resize(40, 30);
    small.show();
    const QImage one = picture(small);
    for (const QPoint p : {QPoint(0, 5), QPoint(10, 10), QPoint(39, 25), QPoint(2, 28), QPoint(20, 29)})
        EXPECT_EQ(one.pixel(p), bitmap.pixel(p)) << p.x() << "," << p.y();

    Framed wide;
    wide.resize(100, 60);
    wide.show();
    const QImage w = picture(wide);
    EXPECT_EQ(w.pixel(3 + 34 + 5, 3), bitmap.pixel(3 + 5, 3)) << "the second top tile";
    EXPECT_EQ(w.pixel(3 + 68 + 20, 10), bitmap.pixel(3 + 20, 10)) << "the third, cut";
    EXPECT_EQ(w.pixel(99, 40), bitmap.pixel(39, 26)) << "the right edge's one row, repeated";
    EXPECT_EQ(w.pixel(50, 58), bitmap.pixel(3 + 50 - 37, 28));
    EXPECT_EQ(wide.Outline().size(), 20);
    EXPECT_FALSE(wide.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(wide.mask().contains(QPoint(99, 59)));
    EXPECT_TRUE(wide.mask().contains(QPoint(3, 1)));
    EXPECT_EQ(wide.CloseButton().m_rc, QRect(76, 6, 16, 14));
}

// Pressed and released over the close button: one close, at the release. Pressed on it and released
// elsewhere, or pressed elsewhere and released on it: none.
TEST(Frame, CloseButtonClicks)
{
    ScopedApp app;
    Framed w;
    w.resize(200, 100);
    w.show();
    TestMouse mouse{{}, &w};
    const QPoint on = w.CloseButton().m_rc.center();
    const QPoint off(100, 60);
    mouse(QEvent::MouseMove, on, Qt::NoButton);
    EXPECT_EQ(w.Capture(), WM_CLOSE_FRAME);
    mouse(QEvent::MouseButtonPress, on, Qt::LeftButton);
    EXPECT_EQ(w.CloseButton().State(), 2);
    QApplication::processEvents();
    EXPECT_EQ(w.closes, 0);
    mouse(QEvent::MouseButtonRelease, on, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_EQ(w.closes, 1);

    w.show();
    mouse(QEvent::MouseButtonPress, on, Qt::LeftButton);
    mouse(QEvent::MouseMove, off, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, off, Qt::NoButton);
    EXPECT_EQ(w.Capture(), 0u) << "moving off released the capture";
    mouse(QEvent::MouseButtonPress, off, Qt::LeftButton);
    mouse(QEvent::MouseMove, on, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, on, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_EQ(w.closes, 1);
}

// A double click at client x 0 or 1 in the caption closes; elsewhere nothing happens.
TEST(Frame, IconAreaDoubleClick)
{
    ScopedApp app;
    Framed w;
    w.resize(200, 100);
    w.show();
    TestMouse mouse{{}, &w};
    for (const QPoint at : {QPoint(60, 10), QPoint(3, 2), QPoint(50, 50), QPoint(5, 10)})
        mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    EXPECT_EQ(w.closes, 0);
    mouse(QEvent::MouseButtonDblClick, QPoint(4, 10), Qt::LeftButton);
    EXPECT_EQ(w.closes, 1);
    w.show();
    mouse(QEvent::MouseButtonDblClick, QPoint(3, 20), Qt::LeftButton);
    EXPECT_EQ(w.closes, 2);
}

// The caption text is drawn only when the window has one; the settings dialog in its frame.
TEST(Frame, CaptionTextAndTheSettingsDialog)
{
    qvrtest::qtApp("briselui_tests");
    Framed w;
    w.resize(200, 60);
    w.show();
    const QImage bare = picture(w);
    w.setWindowTitle(QStringLiteral("Printer Status"));
    const QImage titled = picture(w);
    int white = 0;
    for (int x = 15; x < 120; ++x)
        for (int y = 7; y < 22; ++y)
            white += titled.pixel(x, y) != bare.pixel(x, y);
    EXPECT_GT(white, 20);
    EXPECT_EQ(titled.pixel(150, 3), bare.pixel(150, 3));

    CSettingsDlg dlg;
    dlg.setWindowTitle(QStringLiteral("Option"));
    dlg.resize(330, 200);
    dlg.show();
    EXPECT_EQ(dlg.contentsRect(), QRect(3, 26, 324, 171));
    const std::filesystem::path dir = QVR_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(dlg.grab().save(QString::fromStdString((dir / "brisel-settings-frame.png").string()), "PNG"));
}
