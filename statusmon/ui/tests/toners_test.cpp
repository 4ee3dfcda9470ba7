// The toner gauges and their labels for colour and mono devices, hidden while printing and offline,
// and the toner-low reminder over ten hours of a fake clock.
#include "CMainDlg.h"

#include <gtest/gtest.h>

#include <QImage>

#include "StatusPort.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/qtapp.h"

namespace {

// A connected dialog of the toner kind showing the status bytes, painted once.
struct Gauges {
    explicit Gauges(int kind, std::initializer_list<std::uint8_t> status)
    {
        dlg.InitializeBmpButton();
        dlg.InitializeStaticCtrl();
        dlg.Engine().SetIsDisconnected(0);
        dlg.Engine().SetShowTonerLevel(1);
        dlg.SetTonerKind(kind);
        enginelab::StatusPort port;
        port.set(status);
        dlg.Engine().TakePortStatus(port, true);
        dlg.ShowPolledStatus();
        dlg.resize(495, 310);
        dlg.show();
        shot = dlg.grab().toImage();
    }
    CTransparentLabel* label(int id) { return static_cast<CTransparentLabel*>(dlg.Control(id)); }
    // The application object comes before the dialog.
    struct App {
        App() { qvrtest::qtApp("briselui_tests"); }
    } app;
    CMainDlg dlg;
    QImage shot;
};

} // namespace

// Levels 100 50 10 0 end at 420 334 265 248, the last two red; 11 is grey.
TEST(TonerGauges, ColourLevelsAndTexts)
{
    Gauges g(1, {0x01, 0, 1, 0, 100, 50, 10, 0});
    const int ends[4] = {420, 334, 265, 248};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g.dlg.GaugeRight(i), ends[i]) << i;
    EXPECT_EQ(g.label(1012)->Text(), QStringLiteral("100%"));
    EXPECT_EQ(g.label(1013)->Text(), QStringLiteral("50%"));
    EXPECT_EQ(g.label(1014)->Text(), QStringLiteral("10%"));
    EXPECT_EQ(g.label(1015)->Text(), QStringLiteral("0%"));
    EXPECT_EQ(g.label(1012)->TextColor(), QColor(125, 125, 125));
    EXPECT_EQ(g.label(1014)->TextColor(), QColor(255, 0, 0));
    EXPECT_EQ(g.label(1015)->TextColor(), QColor(255, 0, 0));
    EXPECT_EQ(CMainDlg::TonerTextColor(0.11), QColor(125, 125, 125));
    EXPECT_EQ(CMainDlg::TonerTextColor(0.10), QColor(255, 0, 0));
    EXPECT_EQ(QColor(g.shot.pixel(3 + 300, 26 + 140)), QColor(31, 150, 213)) << "cyan's gauge";
    EXPECT_EQ(QColor(g.shot.pixel(3 + 300, 26 + 160)), QColor(Qt::white)) << "magenta ends at 265";
    for (int id = 1008; id <= 1015; ++id)
        EXPECT_TRUE(g.label(id)->isVisible()) << id;
}

// Cyan at 255: its name and "Not Available" red at x 256, left-aligned; a mono device has one gauge
// and its not-available text right-aligned.
TEST(TonerGauges, NotAvailableAndMono)
{
    Gauges colour(1, {0x01, 0, 1, 0, 80, 255, 30, 40});
    EXPECT_EQ(colour.label(1013)->geometry(), QRect(3 + 256, 26 + 130, 120, 13));
    EXPECT_EQ(colour.label(1013)->TextColor(), QColor(255, 0, 0));
    EXPECT_EQ(colour.label(1009)->TextColor(), QColor(255, 0, 0));
    EXPECT_EQ(colour.dlg.GaugeRight(1), 248);
    EXPECT_EQ(colour.label(1012)->geometry(), QRect(3 + 420, 26 + 109, 30, 13));

    // Any level above 100 is no reading, as 255 is: not an empty cartridge.
    for (std::uint8_t level : {101, 200, 254}) {
        SCOPED_TRACE(int(level));
        Gauges out(1, {0x01, 0, 1, 0, 80, level, 30, 40});
        EXPECT_EQ(out.label(1013)->Text(), colour.label(1013)->Text());
        EXPECT_EQ(out.label(1013)->geometry(), QRect(3 + 256, 26 + 130, 120, 13));
        EXPECT_EQ(out.dlg.GaugeRight(1), 248);
        EXPECT_EQ(QColor(out.shot.pixel(3 + 300, 26 + 136)), QColor(colour.shot.pixel(3 + 300, 26 + 136)));
    }
    EXPECT_NE(colour.label(1013)->Text(), QStringLiteral("0%"));

    Gauges mono(2, {0x01, 0, 1, 0, 255, 0, 0, 0});
    EXPECT_TRUE(mono.label(1012)->isVisible());
    EXPECT_TRUE(mono.label(1008)->isVisible());
    for (int id : {1009, 1010, 1011, 1013, 1014, 1015})
        EXPECT_FALSE(mono.label(id)->isVisible()) << id;
}

// While a job prints every label is hidden and no gauge is drawn; offline nothing is drawn.
TEST(TonerGauges, PrintingAndOffline)
{
    Gauges printing(1, {0x01, 1, 5, 0, 100, 100, 100, 100});
    for (int id = 1008; id <= 1015; ++id)
        EXPECT_FALSE(printing.label(id)->isVisible()) << id;
    EXPECT_EQ(QColor(printing.shot.pixel(3 + 300, 26 + 115)), QColor(Qt::white));

    qvrtest::qtApp("briselui_tests");
    CMainDlg offline;
    offline.SetTonerKind(1);
    offline.resize(495, 310);
    offline.show();
    const QImage shot = offline.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(3 + 300, 26 + 115)), QColor(Qt::white));
}

// The paint events a window and its controls get.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget& window)
    {
        window.installEventFilter(this);
        for (QWidget* child : window.findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int paints = 0;
};

// Once painted, a connected window (gauges, labels and the paper table shown) asks for no further
// paint until its status changes: painting changes no control and sets no mask.
TEST(TonerGauges, APaintedConnectedWindowAsksForNoFurtherPaint)
{
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        Gauges g(kind, {0x01, 0, 1, 0, 80, 255, 30, 40});
        g.dlg.SetTrayCount(2);
        g.dlg.ResizeForTrayCount(2);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        PaintCounter counter(g.dlg);
        for (int i = 0; i < 100; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(counter.paints, 0);
        g.dlg.ShowPolledStatus();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_GT(counter.paints, 0) << "a status handed over is painted";
    }
}

// The first warning only starts the clock; 35999 s later nothing; 36000 s later the dialog and a
// new time.
TEST(TonerGauges, TonerLowReminder)
{
    qvrtest::ScopedFakeClock clock;
    qvrtest::qtApp("briselui_tests");
    CMainDlg dlg;
    dlg.Engine().SetLowTonerStatus(1);
    dlg.Engine().SetStatusClass(2);
    EXPECT_FALSE(dlg.TonerLowReminder());
    const auto start = static_cast<std::uint32_t>(clock->wallMs() / 1000);
    EXPECT_FALSE(dlg.IsTonerLowReminderDue(start + 35999));
    EXPECT_TRUE(dlg.IsTonerLowReminderDue(start + 36000));
    clock->advance(35999ull * 1000);
    EXPECT_FALSE(dlg.TonerLowReminder());
    clock->advance(1000);
    EXPECT_TRUE(dlg.TonerLowReminder());
    EXPECT_FALSE(dlg.TonerLowReminder()) << "the time was stored anew";
    dlg.Engine().SetStatusClass(4);
    clock->advance(40000ull * 1000);
    EXPECT_FALSE(dlg.TonerLowReminder()) << "an error is no toner-low warning";
}
