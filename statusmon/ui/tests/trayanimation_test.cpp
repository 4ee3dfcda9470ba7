// The caption between the dialog and the notification area: where the area is taken to be, the
// flight's two ends both ways, and the caption gone after it.
#include "statusmonui/TrayAnimation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "qvrtest/qtapp.h"

TEST(TrayAnimation, NotifyAreaTable)
{
    const QRect screen(0, 0, 1920, 1080);
    const struct {
        const char* what;
        QRect available;
        QRect notifyArea;
        QRect expected;
    } cases[] = {
        {"the tray's own rectangle", QRect(0, 0, 1920, 1040), QRect(1800, 1045, 24, 24),
         QRect(1800, 1045, 24, 24)},
        {"the bottom taskbar's corner", QRect(0, 0, 1920, 1040), {}, QRect(1900, 1060, 20, 20)},
        {"the top taskbar's corner", QRect(0, 40, 1920, 1040), {}, QRect(1900, 20, 20, 20)},
        {"no taskbar", screen, {}, QRect(1880, 1060, 40, 20)},
    };
    for (const auto& c : cases) {
        TaskbarScreen s;
        s.geometry = screen;
        s.available = c.available;
        EXPECT_EQ(GetTrayNotifyRect(s, c.notifyArea), c.expected) << c.what;
    }
}

TEST(TrayAnimation, CaptionFliesBothWaysAndGoes)
{
    qvrtest::qtApp("briselui_tests");
    TaskbarScreen s;
    s.geometry = QRect(0, 0, 1280, 800);
    s.available = QRect(0, 0, 1280, 760);
    TaskbarScreen::SetForTests(s);
    QWidget window;
    window.setGeometry(100, 120, 500, 300);
    window.show();

    QPointer<QVariantAnimation> toTray = AnimateToTray(&window);
    ASSERT_TRUE(toTray);
    EXPECT_EQ(toTray->startValue().toRect(), window.frameGeometry());
    EXPECT_EQ(toTray->endValue().toRect(), QRect(1260, 780, 20, 20));
    QPointer<QWidget> caption = qobject_cast<QWidget*>(toTray->parent());
    ASSERT_TRUE(caption);
    EXPECT_TRUE(caption->isVisible());
    EXPECT_FALSE(caption->isActiveWindow());

    window.hide();
    QPointer<QVariantAnimation> fromTray = AnimateFromTray(&window, QRect(1200, 770, 22, 22));
    ASSERT_TRUE(fromTray);
    EXPECT_EQ(fromTray->startValue().toRect(), QRect(1200, 770, 22, 22));
    EXPECT_EQ(fromTray->endValue().toRect(), window.normalGeometry());

    QElapsedTimer t;
    t.start();
    while ((caption || fromTray) && t.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(caption) << "the caption closes when it lands";
    EXPECT_FALSE(fromTray);
    TaskbarScreen::SetForTests(std::nullopt);
}
