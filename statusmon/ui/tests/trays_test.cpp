// The paper tray table over the fixture document's tray order (Tray 1 to 4, MP Tray): the records
// in that order, the rows and their level pictures, the redraw only on a change, and the level
// picture's table.
#include "CMainDlg.h"
#include "statusmonui/TaskbarScreen.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "StatusPort.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"
#include "statusmon/ModuleFiles.h"

namespace {

// A main dialog whose tray reader answers the test's records.
class TrayDialog : public CMainDlg {
public:
    // Over the fixture document, or over it with only its first `trays` tray names.
    explicit TrayDialog(int trays = 5)
    {
        TaskbarScreen::SetForTests(
            TaskbarScreen{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), false, false});
        InitializeBmpButton();
        InitializeStaticCtrl();
        const std::filesystem::path doc = qvrtest::currentHome().tmp() / "received.xml";
        std::ifstream in(std::filesystem::path(BRISEL_FIXTURES) / "sm.xml");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        int have = 5;
        for (const char* name :
             {"<Tray4 NAME=\"Tray 4\"/>", "<MP NAME=\"MP Tray\"/>", "<Tray3 NAME=\"Tray 3\"/>"}) {
            if (have > trays && text.find(name) != std::string::npos) {
                text.erase(text.find(name), std::strlen(name));
                --have;
            }
        }
        std::ofstream(doc, std::ios::trunc) << text;
        enginelab::StatusPort port;
        port.set({0x01, 0, 1, 0, 50, 50, 50, 50});
        Engine().TakePortStatus(port, true);
        Engine().SetReceivedXml(plat::fromUtf8(doc.string()));
        Engine().LoadStatusFromXml();
        Engine().SetIsDisconnected(0);
    }
    ~TrayDialog() override { TaskbarScreen::SetForTests(std::nullopt); }
    Trays records{};
    bool fails = false;

protected:
    bool ReadTrays(int, Trays& read) override
    {
        read = records;
        return !fails;
    }
};

// A record of a tray.
PaperTrayInfo tray(const wchar_t* name, int level, int capacity = 250, const wchar_t* size = L"iso_a4")
{
    PaperTrayInfo t;
    t.trayName = name;
    t.level = level;
    t.capacity = capacity;
    t.paperSize = size;
    return t;
}

// The application object, before any widget.
struct App {
    App() { qvrtest::qtApp("briselui_tests"); }
};

} // namespace

// Whole percents as the unsigned arithmetic gives them: 51 of 250 is 20 %, still one segment; a
// capacity of 0 is empty.
TEST(PaperTrays, LevelPictures)
{
    struct Case {
        std::int64_t level, capacity;
        int bitmap;
    } cases[] = {{0, 250, 204},   {50, 250, 205}, {51, 250, 205}, {53, 250, 206}, {250, 250, 209},
                 {300, 250, 209}, {-3, 250, 209}, {100, -2, 204}, {77, 0, 204}};
    for (const Case& c : cases)
        EXPECT_EQ(CMainDlg::PaperLevelBitmap(static_cast<std::uint32_t>(c.level),
                                             static_cast<std::uint32_t>(c.capacity)),
                  c.bitmap)
            << c.level << " of " << c.capacity;
}

// The document's order over the reader's; rows at 268, 297, 326 ...; a name the list lacks is left
// out and leaves an empty row at the end.
TEST(PaperTrays, DocumentOrderAndRows)
{
    App app;
    TrayDialog dlg;
    ASSERT_EQ(dlg.Engine().GetHasTrayList(), 1);
    ASSERT_EQ(dlg.Engine().GetTrayCount(), 5);
    dlg.records = {tray(L"Tray 2", 100), tray(L"Tray 1", 200), tray(L"MP Tray", 10), tray(L"Side", 5),
                   tray(L"Tray 3", 0)};
    ASSERT_TRUE(dlg.CheckTrayPaperSupport());
    const auto& rows = dlg.CurrentTrays();
    EXPECT_EQ(rows[0].trayName, L"Tray 1");
    EXPECT_EQ(rows[1].trayName, L"Tray 2");
    EXPECT_EQ(rows[2].trayName, L"Tray 3");
    EXPECT_EQ(rows[3].trayName, L"MP Tray");
    EXPECT_EQ(rows[4].trayName, L"");
    EXPECT_EQ(dlg.GetWindowHeight(), 506);
    EXPECT_EQ(dlg.Control(1024)->geometry(), QRect(3 + 50, 26 + 268, 75, 20));
    EXPECT_EQ(dlg.Control(1025)->geometry(), QRect(3 + 50, 26 + 297, 75, 20));
    EXPECT_EQ(dlg.Control(1034)->geometry(), QRect(3 + 170, 26 + 326, 75, 20));
    EXPECT_EQ(static_cast<CTransparentLabel*>(dlg.Control(1032))->Text(), QStringLiteral("A4"));
    EXPECT_EQ(static_cast<CTransparentLabel*>(dlg.Control(1028))->Text(), QStringLiteral("250"));
    EXPECT_TRUE(dlg.Control(1017)->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.Control(1043)->isVisibleTo(&dlg));

    // Three trays' level pictures at y 265, 294 and 323.
    dlg.show();
    const QImage shot = dlg.grab().toImage();
    EXPECT_NE(QColor(shot.pixel(3 + 380, 26 + 265 + 10)), QColor(255, 0, 255)) << "magenta is left out";
    EXPECT_FALSE(dlg.DrawPaperTableHeaderCaptions(7));
    EXPECT_FALSE(dlg.DrawPaperTableRows(7, rows));
    EXPECT_FALSE(dlg.Control(1024)->isVisibleTo(&dlg));
}

// A tray whose readings the printer did not give is shown with its name and blank paper columns;
// the other trays keep theirs, before and after a refresh that reads them so.
TEST(PaperTrays, ATrayWithoutReadingsIsTheOnlyBlankRow)
{
    App app;
    TrayDialog dlg;
    dlg.records = {tray(L"Tray 1", 200), tray(L"Tray 2", 100), tray(L"Tray 3", 50)};
    ASSERT_TRUE(dlg.CheckTrayPaperSupport());
    dlg.records[1] = tray(L"Tray 2", PaperTrayInfo::kNotRead, PaperTrayInfo::kNotRead, L"");
    ASSERT_TRUE(dlg.UpdateTrayInfoDynamically());
    auto text = [&](int id) { return static_cast<CTransparentLabel*>(dlg.Control(id))->Text(); };
    EXPECT_EQ(dlg.CurrentTrays()[1].trayName, L"Tray 2");
    EXPECT_EQ(text(1028), QStringLiteral("250"));
    EXPECT_EQ(text(1032), QStringLiteral("A4"));
    EXPECT_TRUE(dlg.Control(1025)->isVisibleTo(&dlg));
    EXPECT_EQ(text(1029), QString());
    EXPECT_EQ(text(1033), QString());
    EXPECT_EQ(text(1030), QStringLiteral("250"));
    EXPECT_EQ(text(1034), QStringLiteral("A4"));
    // The level pictures of trays 1 and 3 are drawn (not the dialog's own background), tray 2's not.
    dlg.show();
    const QImage shot = dlg.grab().toImage();
    const QImage blank = [&] {
        TrayDialog none;
        none.records = {tray(L"Tray 1", 200), tray(L"Tray 2", 100), tray(L"Tray 3", 50)};
        none.CheckTrayPaperSupport();
        for (auto& r : none.records)
            r = tray(r.trayName.c_str(), PaperTrayInfo::kNotRead, PaperTrayInfo::kNotRead, L"");
        none.UpdateTrayInfoDynamically();
        none.show();
        return none.grab().toImage();
    }();
    ASSERT_EQ(shot.size(), blank.size());
    auto levelDrawn = [&](int row) {
        for (int x = 370; x < 460; ++x)
            for (int y = 265 + 29 * row; y < 265 + 29 * row + 15; ++y)
                if (shot.pixel(3 + x, 26 + y) != blank.pixel(3 + x, 26 + y))
                    return true;
        return false;
    };
    EXPECT_TRUE(levelDrawn(0));
    EXPECT_FALSE(levelDrawn(1));
    EXPECT_TRUE(levelDrawn(2));
}

// Unchanged trays are not redrawn; a level from 100 to 99 is, though its picture stays.
TEST(PaperTrays, RedrawOnlyOnAChange)
{
    App app;
    TrayDialog dlg;
    dlg.records = {tray(L"Tray 1", 100), tray(L"Tray 2", 100)};
    ASSERT_TRUE(dlg.CheckTrayPaperSupport());
    EXPECT_FALSE(dlg.UpdateTrayInfoDynamically());
    dlg.records[0].level = 99;
    EXPECT_TRUE(dlg.UpdateTrayInfoDynamically());
    EXPECT_FALSE(dlg.UpdateTrayInfoDynamically());
    dlg.fails = true;
    EXPECT_FALSE(dlg.CheckTrayPaperSupport());
    EXPECT_EQ(dlg.GetWindowHeight(), 310);
    EXPECT_FALSE(dlg.UpdateTrayInfoDynamically()) << "no reader after the failed read";

    dlg.fails = false;
    dlg.Engine().SetIsDisconnected(1);
    EXPECT_TRUE(dlg.CheckTrayPaperSupport());
    EXPECT_EQ(dlg.GetWindowHeight(), 310);
    EXPECT_FALSE(dlg.Control(1017)->isVisibleTo(&dlg));
}

// The main dialog with four toners and three trays, as a screenshot.
TEST(PaperTrays, MainDialogScreenshot)
{
    App app;
    const std::filesystem::path program = qvrtest::currentHome().tmp() / "program";
    std::filesystem::create_directories(program);
    std::ofstream(program / "Brisel.trs")
        << "[EN]\nBlack=Black\nCyan=Cyan\nMagenta=Magenta\nYellow=Yellow\nTray=Tray\nPaper Size=Paper Size\n"
           "Capacity=Capacity\nPaper Level=Paper Level\nTray 1=Tray 1\nTray 2=Tray 2\nTray 3=Tray 3\n"
           "Close=Close\nUser's Guide=User's Guide\nOrder Supplies=Order Supplies\nOption=Alert Settings\n"
           "* % value is estimated value=* % value is estimated value\n";
    SetModuleFilesForTests(plat::fromUtf8(program.string()), L"Brisel");
    TrayDialog dlg(3);
    ASSERT_EQ(dlg.Engine().GetTrayCount(), 3);
    ASSERT_EQ(dlg.Engine().SetLocalizedStringToControl(L"EN"), 1);
    dlg.SetControlCaptions();
    dlg.setWindowTitle(QStringLiteral("Calder Printer Status"));
    dlg.SetTonerKind(1);
    dlg.Engine().SetShowTonerLevel(1);
    dlg.ShowPolledStatus();
    dlg.records = {tray(L"Tray 1", 250), tray(L"Tray 2", 120, 500, L"na_letter"), tray(L"Tray 3", 20)};
    ASSERT_TRUE(dlg.CheckTrayPaperSupport());
    auto* status = static_cast<CTransparentLabel*>(dlg.Control(1004));
    status->SetText(QStringLiteral("Ready"));
    static_cast<CTransparentLabel*>(dlg.Control(1006))->SetText(QStringLiteral("QL-100"));
    static_cast<CTransparentLabel*>(dlg.Control(1007))->SetText(QStringLiteral("127.0.0.7"));
    dlg.show();
    dlg.repaint();
    const QImage shot = dlg.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(495, 448));
    const std::filesystem::path dir = QVR_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(shot.save(QString::fromStdString((dir / "brisel-main.png").string()), "PNG"));
    SetModuleFilesForTests(L"", L"");
}
