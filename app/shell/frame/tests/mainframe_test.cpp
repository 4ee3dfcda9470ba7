// The main frame's rows and its window placement in UIData.xml.
#include "CMainFrame.h"
#include "CRightView.h"
#include "UIManager.h"
#include "ViewHost.h"
#include "controls/DialogHook.h"
#include "controls/QVRMessageBox.h"
#include "plat/path.h"

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QSplitter>
#include <QSplitterHandle>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <tuple>

namespace {

// The one Qt application of the test program, on the offscreen platform with two screens: a
// 2560 x 1440 desktop and, right of it, a 1000 x 800 one.
void ensureQt()
{
    static int argc = 1;
    static char name[] = "mainframe_tests";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() != nullptr)
        return;
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=" QVR_TWO_SCREENS));
    new QApplication(argc, argv);
}

// The window-state file of the test's home.
std::filesystem::path stateFile()
{
    return plat::toPath(CMainFrame::WindowStateFile());
}

// Writes the window-state file as given.
void writeState(const std::string& text)
{
    std::ofstream(stateFile(), std::ios::binary) << text;
}

// The window-state file's text; empty when missing.
std::string readState()
{
    std::ifstream in(stateFile(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The window state of a first start.
const char* const kDefaultState = "<appstates><advanced_postion left=\"655\" right=\"1905\" bottom=\"1345\" "
                                  "top=\"95\" Maximise=\"0\"/></appstates>";

// A pane of the frame by its object name.
QWidget* pane(CMainFrame& frame, const char* name)
{
    QWidget* w = frame.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Drags a splitter bar by the given distance with the left button.
void drag(QSplitterHandle* handle, QPoint by)
{
    const QPoint from = handle->rect().center();
    const QPoint to = from + by;
    QMouseEvent press(QEvent::MouseButtonPress, from, handle->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    QApplication::sendEvent(handle, &move);
    QApplication::sendEvent(handle, &release);
    QApplication::processEvents();
}

// The header and application-box rows hold 100 px and the middle row the rest.
void expectRows(CMainFrame& frame)
{
    QSplitter* outer = frame.OuterSplitter();
    EXPECT_EQ(pane(frame, "CHeaderView")->height(), 100);
    EXPECT_EQ(pane(frame, "CCommonFormView")->height(), 100);
    EXPECT_EQ(frame.InnerSplitter()->height(), outer->height() - 200 - 2 * outer->handleWidth());
    EXPECT_EQ(outer->height(), frame.height());
}

class MainFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureQt();
        g_startMaximised = 0;
    }
};

} // namespace

// First start: 1250 x 1250 centred on the desktop; closing writes that rectangle, not maximised.
TEST_F(MainFrame, FirstStartOpensAtDefaultsAndWritesTheFile)
{
    ASSERT_FALSE(std::filesystem::exists(stateFile()));
    CMainFrame frame;
    frame.show();
    QApplication::processEvents();
    EXPECT_EQ(frame.pos(), QPoint(655, 95));
    EXPECT_EQ(frame.size(), QSize(1250, 1250));
    EXPECT_FALSE(frame.isMaximized());
    EXPECT_EQ(frame.minimumSize(), QSize(1024, 600));
    frame.close();
    EXPECT_NE(readState().find(kDefaultState), std::string::npos) << readState();
}

// What the next start makes of the file: the saved rectangle and Maximise, or the defaults.
TEST_F(MainFrame, SavedPlacementIsRestored)
{
    struct Case {
        const char* name;
        std::string file;
        QPoint pos;
        QSize size;
        int maximise;
    };
    const std::string head = "<?xml version=\"1.0\"?>\n<appstates><advanced_postion ";
    const Case cases[] = {
        {"saved",
         head + "left=\"100\" right=\"1300\" bottom=\"950\" top=\"50\" Maximise=\"0\"/></appstates>",
         {100, 50},
         {1200, 900},
         0},
        {"any order",
         head + "Maximise=\"0\" top=\"20\" bottom=\"720\" left=\"-30\" right=\"1070\"/></appstates>",
         {-30, 20},
         {1100, 700},
         0},
        {"maximised",
         head + "left=\"0\" right=\"1280\" bottom=\"1024\" top=\"0\" Maximise=\"1\"/></appstates>",
         {0, 0},
         {1280, 1024},
         1},
        {"no number is 0",
         head + "left=\"x\" right=\"1100\" bottom=\"700\" top=\"0\" Maximise=\"0\"/></appstates>",
         {0, 0},
         {1100, 700},
         0},
        {"zero width is 1250",
         head + "left=\"5\" right=\"5\" bottom=\"700\" top=\"0\"/></appstates>",
         {5, 0},
         {1250, 700},
         0},
        {"under the minimum keeps Maximise",
         head + "left=\"10\" right=\"810\" bottom=\"510\" top=\"10\" Maximise=\"1\"/></appstates>",
         {655, 95},
         {1250, 1250},
         1},
        {"does not parse", head + "left=\"100\" right=\"1300\"", {655, 95}, {1250, 1250}, 0},
        {"another root",
         "<other><advanced_postion left=\"100\" right=\"1300\" bottom=\"950\" top=\"50\"/></other>",
         {655, 95},
         {1250, 1250},
         0},
        {"overflowing sides",
         head + "left=\"2147483000\" right=\"99999999999\" bottom=\"900\" top=\"0\"/></appstates>",
         {655, 95},
         {1250, 1250},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_startMaximised = 0;
        writeState(c.file);
        CMainFrame frame;
        EXPECT_EQ(g_startMaximised, c.maximise);
        EXPECT_EQ(frame.isMaximized(), c.maximise == 1);
        frame.setWindowState(Qt::WindowNoState);
        EXPECT_EQ(frame.pos(), c.pos);
        EXPECT_EQ(frame.size(), c.size);
    }
}

// A frame saved larger than the screen it lies on is shrunk into that screen's available area with
// its frame's margins (2 pixels offscreen), its minimum too, and writes that rectangle back.
TEST_F(MainFrame, FrameFitsTheSmallScreenItLiesOn)
{
    writeState("<appstates><advanced_postion left=\"2600\" right=\"3850\" bottom=\"1290\" top=\"40\" "
               "Maximise=\"0\"/></appstates>");
    {
        CMainFrame frame;
        frame.show();
        QApplication::processEvents();
        ASSERT_NE(frame.screen(), nullptr);
        EXPECT_EQ(frame.screen()->name(), QStringLiteral("small"));
        const QRect available = frame.screen()->availableGeometry();
        EXPECT_EQ(available, QRect(2560, 0, 1000, 800));
        EXPECT_EQ(frame.frameGeometry(), available);
        EXPECT_EQ(frame.minimumSize(), QSize(996, 600));
        frame.close();
    }
    // The rectangle written: the frame's corner and the window's size inside it.
    const CMainFrame::SavedRect inside{2560, 0, 3556, 796};
    EXPECT_NE(readState().find("left=\"" + std::to_string(inside.left) + "\" right=\"" +
                               std::to_string(inside.right) + "\" bottom=\"" + std::to_string(inside.bottom) +
                               "\" top=\"" + std::to_string(inside.top) + "\""),
              std::string::npos)
        << readState();
}

// The frame's rectangle on an available area: the default centred, a saved one kept where it fits,
// anything larger shrunk and moved into the area.
TEST(MainFrameFit, NoLargerThanTheAvailableArea)
{
    struct Case {
        const char* name;
        QRect wanted;
        QRect available;
        bool centre;
        QRect placed;
    };
    const Case cases[] = {
        {"default on a small screen", {0, 0, 1250, 1250}, {0, 0, 1000, 800}, true, {0, 0, 1000, 800}},
        {"default above a task bar", {0, 0, 1250, 1250}, {0, 0, 1920, 1160}, true, {335, 0, 1250, 1160}},
        {"default below a top panel", {0, 0, 1250, 1250}, {0, 24, 1280, 1000}, true, {15, 24, 1250, 1000}},
        {"default where it fits", {0, 0, 1250, 1250}, {0, 0, 2560, 1440}, true, {655, 95, 1250, 1250}},
        {"saved where it fits", {-30, 20, 1100, 700}, {0, 0, 2560, 1440}, false, {-30, 20, 1100, 700}},
        {"saved taller", {500, 300, 1250, 1250}, {0, 0, 1280, 1024}, false, {30, 0, 1250, 1024}},
        {"no area", {5, 5, 1250, 1250}, {}, true, {5, 5, 1250, 1250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CMainFrame::FitToArea(c.wanted, c.available, c.centre), c.placed);
    }
}

// Closing maximised writes Maximise "1"; the next frame shows maximised and, restored, on the rectangle.
TEST_F(MainFrame, MaximisedCloseIsRestoredMaximised)
{
    {
        CMainFrame frame;
        frame.showMaximized();
        QApplication::processEvents();
        ASSERT_TRUE(frame.isMaximized());
        frame.close();
    }
    const std::string saved = readState();
    EXPECT_NE(saved.find("Maximise=\"1\""), std::string::npos) << saved;
    CMainFrame again;
    again.show();
    QApplication::processEvents();
    EXPECT_TRUE(again.isMaximized());
    EXPECT_EQ(g_startMaximised, 1);
}

// Saving rewrites the window state and keeps whatever else the file holds; a broken file is replaced.
TEST_F(MainFrame, SavingKeepsTheRestOfTheFile)
{
    writeState("<appstates><home a=\"1\"/><advanced_postion extra=\"k\" left=\"100\" right=\"1300\" "
               "bottom=\"950\" top=\"50\" Maximise=\"1\"/></appstates>");
    {
        CMainFrame frame;
        frame.setWindowState(Qt::WindowNoState);
        frame.show();
        frame.move(40, 60);
        QApplication::processEvents();
        frame.close();
    }
    const std::string saved = readState();
    EXPECT_NE(saved.find("<home a=\"1\"/>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<advanced_postion extra=\"k\" left=\"40\" right=\"1240\" bottom=\"960\" top=\"60\" "
                         "Maximise=\"0\"/>"),
              std::string::npos)
        << saved;

    for (const char* broken : {"<appstates><advanced_postion", "<other/>"}) {
        SCOPED_TRACE(broken);
        g_startMaximised = 0;
        writeState(broken);
        CMainFrame frame;
        frame.close();
        EXPECT_NE(readState().find(kDefaultState), std::string::npos) << readState();
    }
}

// The rows keep their heights on every resize, the list its width; only the list's bar moves.
TEST_F(MainFrame, RowsAndBars)
{
    CMainFrame frame;
    frame.show();
    QApplication::processEvents();
    QSplitter* inner = frame.InnerSplitter();
    expectRows(frame);
    EXPECT_EQ(pane(frame, "CDemoPrinterListView")->width(), 276);
    EXPECT_EQ(pane(frame, "CRightView")->width(), 1250 - 276 - inner->handleWidth());
    EXPECT_EQ(pane(frame, "59648"), frame.OuterSplitter());
    EXPECT_EQ(pane(frame, "59664"), inner);

    frame.resize(1600, 900);
    QApplication::processEvents();
    expectRows(frame);
    EXPECT_EQ(pane(frame, "CDemoPrinterListView")->width(), 276);
    EXPECT_EQ(pane(frame, "CRightView")->width(), 1600 - 276 - inner->handleWidth());

    frame.resize(300, 200);
    QApplication::processEvents();
    EXPECT_EQ(frame.size(), QSize(1024, 600));
    expectRows(frame);

    std::filesystem::path file = std::filesystem::path(QVR_SCREENSHOT_DIR) / "mainframe.png";
    std::filesystem::create_directories(file.parent_path());
    QPixmap picture = frame.grab();
    EXPECT_EQ(picture.size(), QSize(1024, 600));
    EXPECT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));

    drag(frame.OuterSplitter()->handle(1), {0, 80});
    drag(frame.OuterSplitter()->handle(2), {0, -80});
    expectRows(frame);
    drag(inner->handle(1), {60, 0});
    EXPECT_EQ(pane(frame, "CDemoPrinterListView")->width(), 336);
}

// "app:" links of the screen pane: exact names; anything else asks the user about it.
TEST(RightView, AppCommandsMatchExactly)
{
    ensureQt();
    std::vector<std::pair<QString, QString>> boxes;
    DialogHook<QVRMessageBox>::Set([&boxes](QVRMessageBox& box) {
        boxes.emplace_back(box.windowTitle(), box.text());
        return 1;
    });
    QMainWindow window;
    auto* view = new CRightView;
    window.setCentralWidget(view);
    window.show();
    view->OnAppCmd(QStringLiteral("Beep"));
    EXPECT_TRUE(boxes.empty());
    view->OnAppCmd(QStringLiteral("beep"));
    view->OnAppCmd(QStringLiteral("minimise"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], std::make_pair(QStringLiteral("Unexpected Command"), QStringLiteral("beep")));
    EXPECT_EQ(boxes[1].second, QStringLiteral("minimise"));
    EXPECT_FALSE(window.isMinimized());
    view->OnAppCmd(QStringLiteral("Minimise"));
    EXPECT_TRUE(window.isMinimized());
    DialogHook<QVRMessageBox>::Set({});
}

// The screen's page takes the pane's width, as at the frame's default size (1250 less the list's
// 276 pixels), wider and narrower: no horizontal scroll bar of the pane's own.
TEST(RightView, ThePageTakesThePanesWidth)
{
    ensureQt();
    QMainWindow window;
    auto* view = new CRightView;
    window.setCentralWidget(view);
    for (int width : {974, 1324, 600}) {
        window.resize(width, 700);
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(view->width(), width);
        EXPECT_EQ(view->Content()->width(), width);
        EXPECT_EQ(view->Content()->mapTo(view, QPoint(0, 0)), QPoint(0, 0));
    }
}

// The screen pane that ends takes its view out of the UI manager, in whichever mode it was kept:
// script calls, navigation and the size asked for afterwards find no view.
TEST(RightView, AnEndedPaneIsNoLongerReached)
{
    ensureQt();
    ViewHost* host = ViewHost::Instance();
    ASSERT_TRUE(host->Start(std::filesystem::temp_directory_path(), {}));
    UIManager* ui = UIManager::Instance();
    for (bool switched : {false, true}) {
        SCOPED_TRACE(switched ? "ended in the home mode" : "ended in its own mode");
        ui->EnterUIMode(1);
        auto view = std::make_unique<CRightView>();
        ASSERT_NE(view->View(), nullptr);
        ASSERT_EQ(ui->GetHtmlView(), view->View());
        if (switched) {
            ui->LeaveUIMode(1);
            ui->EnterUIMode(2);
        }
        view.reset();
        ui->EnterUIMode(1);
        EXPECT_EQ(ui->GetHtmlView(), nullptr);
        VARIANT result;
        EXPECT_EQ(ui->callJavaScript(L"refresh", nullptr, &result, L"main"), FALSE);
        EXPECT_EQ(ui->NaviageToUrl(L"about:blank"), 0);
        EXPECT_EQ(ui->GetWindowSize(), L"0,0");
        ui->RepaintHtmlView();
    }
    ViewHost::DestroyInstance();
}

// The program's web views go only to their own view's bridge addresses.
TEST(ViewHost, WebViewsStayOnTheirViewsAddresses)
{
    ensureQt();
    ViewHost host;
    ASSERT_TRUE(host.Start(std::filesystem::temp_directory_path(), {}));
    const QString base = host.Server()->BaseUrl();
    const QString otherPort = QStringLiteral("http://127.0.0.1:%1/").arg(host.Server()->Port() + 1) +
                              base.section(QLatin1Char('/'), 3, 3) + QStringLiteral("/main/a.html");
    const std::vector<std::tuple<QString, QString, bool>> cases = {
        {"main", base + "main/start.html", true},
        {"main", base + "main/file/tmp/x.xml", true},
        {"popup:a", base + "popup:a/page.html", true},
        {"popup:a", base + "popup%3Aa/page.html", true},
        {"main", base + "header/header.html", false},
        {"main", base + "mainx/start.html", false},
        {"main", base + "main", false},
        {"popup:a", base + "popup:ab/page.html", false},
        {"main", otherPort, false},
        {"main", "http://localhost:" + QString::number(host.Server()->Port()) + "/main/a.html", false},
        {"main", "app:Beep", false},
        {"main", "https://example.com/", false},
        {"main", "data:text/html,hi", false},
    };
    for (const auto& [view, url, allowed] : cases)
        EXPECT_EQ(host.IsViewUrl(view, QUrl(url)), allowed) << view.toStdString() << " " << url.toStdString();
}
