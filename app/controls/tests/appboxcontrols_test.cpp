// The application box's controls: the picture list, the button strip and the picture button.
#include "TestApp.h"
#include "screenshot.h"

#include "common/FileUtil.h"
#include "controls/CListBoxST.h"
#include "controls/CToolBarEx.h"
#include "kit/CButtonST.h"
#include "plat/path.h"

#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

namespace {

// The fields of an application-box entry the strip reads.
struct Entry {
    std::wstring name;
    std::wstring displayName;
    std::wstring icon;
    bool isQvrCommonApp = false;
    bool isUserAddedApp = false;
    bool isLocalized = false;
};

// A picture of one colour written as a bitmap into the data folder's sub-folder.
void writePicture(const std::filesystem::path& folder, const std::wstring& name, QColor colour)
{
    std::filesystem::create_directories(folder);
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixelColor(0, 0, Qt::black);
    ASSERT_TRUE(image.save(QString::fromStdString((folder / plat::toPath(name)).string()), "BMP"));
}

std::filesystem::path dataFolder()
{
    return plat::toPath(FileUtil::GetAllUsersFolder());
}

// The colour in the middle of a picture.
QColor middle(const QPixmap& picture)
{
    return picture.toImage().pixelColor(picture.width() / 2, picture.height() / 2);
}

TEST(ListBoxSTTest, CellsPicturesSelectionAndNoImageList)
{
    TestApp();
    std::vector<QIcon> icons;
    for (int i = 0; i < 12; ++i) {
        QPixmap p(32, 32);
        p.fill(QColor(10 * i, 100, 200));
        icons.emplace_back(p);
    }
    CListBoxST box;
    const int side = CListBoxST::IconSize();
    EXPECT_EQ(box.sizeHint({}, {}), QSize(side + 12, side + 4));

    const QRect cell(0, 0, side + 12, side + 4);
    const QPalette palette;
    auto draw = [&](int row, bool selected) {
        QImage image(cell.size(), QImage::Format_RGB32);
        image.fill(Qt::red);
        QPainter painter(&image);
        box.DrawItem(&painter, cell, row, selected, palette);
        return image;
    };
    // Without an image list only the background is drawn.
    QImage plain = draw(5, false);
    EXPECT_EQ(plain.pixelColor(cell.center()), palette.color(QPalette::Base));

    box.SetImageList(&icons);
    QImage fifth = draw(5, false);
    EXPECT_EQ(fifth.pixelColor(cell.center()), QColor(50, 100, 200));
    // Centred: the picture leaves 6 pixels left and right, 2 above and below.
    EXPECT_EQ(fifth.pixelColor(5, cell.center().y()), palette.color(QPalette::Base));
    EXPECT_EQ(fifth.pixelColor(6, cell.center().y()), QColor(50, 100, 200));
    EXPECT_EQ(fifth.pixelColor(cell.center().x(), 1), palette.color(QPalette::Base));
    EXPECT_EQ(fifth.pixelColor(cell.center().x(), 2), QColor(50, 100, 200));

    QImage selected = draw(5, true);
    EXPECT_EQ(selected.pixelColor(3, 3), CListBoxST::kSelectedBackground);
    // The focus frame runs along the edge.
    int framed = 0;
    for (int x = 0; x < cell.width(); ++x)
        framed += selected.pixelColor(x, 0) != CListBoxST::kSelectedBackground ? 1 : 0;
    EXPECT_GT(framed, cell.width() / 3);
    EXPECT_EQ(fifth.pixelColor(0, 0), palette.color(QPalette::Base));
    // The empty list's focus item: background only.
    QImage none = draw(-1, true);
    EXPECT_EQ(none.pixelColor(cell.center()), CListBoxST::kSelectedBackground);
}

class ToolBarExTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writePicture(dataFolder() / "UIScripts" / "images", L"order.bmp", QColor(0, 200, 0));
        writePicture(dataFolder() / "CommonApps" / "images", L"order.bmp", QColor(0, 0, 200));
        writePicture(dataFolder() / "CommonApps" / "images", L"mine.bmp", QColor(200, 0, 0));
    }
    // An entry kept for the test's length.
    const Entry* entry(Entry e)
    {
        entries.push_back(std::make_unique<Entry>(std::move(e)));
        return entries.back().get();
    }
    QApplication& app = TestApp();
    std::vector<std::unique_ptr<Entry>> entries;
    CToolBarEx bar;
};

TEST_F(ToolBarExTest, PageOfThreeMakesSixRecordsAndItsCommands)
{
    std::map<int, const Entry*> page{{0, entry({L"Order", L"Bestellen", L"order.bmp", true, false, true})},
                                     {1, entry({L"Mine", L"Mine", L"mine.bmp", false, true})},
                                     {2, entry({L"Other", L"Other", L"mine.bmp", false, true})}};
    bar.LoadToolBarImageList(page);
    ASSERT_EQ(bar.m_ToolBarInfo.size(), 6u);
    EXPECT_EQ(bar.m_nDefaultButtons, 6);
    ASSERT_EQ(bar.GetButtonCount(), 6);
    for (int i = 0; i < 6; ++i) {
        kit::TBBUTTON b;
        ASSERT_TRUE(bar.GetButton(i, b));
        EXPECT_EQ(b.fsStyle, i % 2 == 0 ? kit::TBSTYLE_BUTTON : kit::TBSTYLE_SEP) << i;
        EXPECT_EQ(bar.m_ToolBarInfo[i].tbinfo.idCommand, i % 2 == 0 ? 32797 + i / 2 : 0);
        EXPECT_TRUE(bar.m_ToolBarInfo[i].bInitiallyVisible);
    }
    // A localized built-in shows its translation; each kind takes its own folder.
    EXPECT_EQ(bar.ShownText(0), QStringLiteral("Bestellen"));
    EXPECT_EQ(bar.ShownText(2), QStringLiteral("Mine"));
    EXPECT_EQ(middle(bar.ButtonAt(0)->icon().pixmap(24, 24)), QColor(0, 200, 0));
    EXPECT_EQ(middle(bar.ButtonAt(2)->icon().pixmap(24, 24)), QColor(200, 0, 0));
    EXPECT_EQ(bar.toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(bar.PageMap().size(), 3u);

    int pressed = 0;
    bar.SetCommandHandler([&](int id) { pressed = id; });
    bar.ButtonAt(4)->click();
    EXPECT_EQ(pressed, 32799);
    bar.RemoveAllButtons();
    EXPECT_EQ(bar.GetButtonCount(), 0);
    EXPECT_TRUE(bar.RefreshButtonPresence());
    EXPECT_FALSE(bar.m_ToolBarInfo[0].bInitiallyVisible);
    EXPECT_TRUE(bar.m_ToolBarInfo[1].bInitiallyVisible);
}

TEST_F(ToolBarExTest, LongLabelsAreShortenedButTheTooltipTextIsWhole)
{
    const std::wstring twenty(20, L'a');
    const std::wstring twentyOne = L"abcdefghijklmnopqrstu";
    bar.LoadToolBarImageList(
        std::map<int, const Entry*>{{0, entry({twenty, twenty, L"mine.bmp", false, true})},
                                    {1, entry({twentyOne, twentyOne, L"mine.bmp", false, true})}});
    EXPECT_EQ(bar.ShownText(0).toStdWString(), twenty);
    EXPECT_EQ(bar.ShownText(2), QStringLiteral("abcdefghijklmnopq..."));
    std::wstring text;
    EXPECT_TRUE(bar.GetButtonText(32798, text));
    EXPECT_EQ(text, twentyOne);
    EXPECT_TRUE(bar.GetButtonText(40000, text));
    EXPECT_TRUE(text.empty());
}

TEST_F(ToolBarExTest, PicturesThatDoNotLoadOrLeaveTheFolderShowNone)
{
    // Files outside the images folder are never read.
    writePicture(dataFolder(), L"outside.bmp", QColor(9, 9, 9));
    bar.LoadToolBarImageList(std::map<int, const Entry*>{
        {0, entry({L"Gone", L"Gone", L"missing.bmp", false, true})},
        {1, entry({L"Mine", L"Mine", L"mine.bmp", false, true})},
        {2, entry({L"Gone too", L"Gone too", L"missing.bmp", false, true})},
        {3, entry({L"Up", L"Up", L"../../outside.bmp", false, true})},
        {4, entry({L"Abs", L"Abs",
                   QString::fromStdString((dataFolder() / "outside.bmp").string()).toStdWString(), false,
                   true})}});
    ASSERT_EQ(bar.ImageList().size(), 1u);
    EXPECT_TRUE(bar.ButtonAt(0)->icon().isNull());
    EXPECT_FALSE(bar.ButtonAt(2)->icon().isNull());
    // The entry after a good one does not take its picture.
    for (int i : {4, 6, 8}) {
        kit::TBBUTTON b;
        ASSERT_TRUE(bar.GetButton(i, b));
        EXPECT_EQ(b.iBitmap, -1) << i;
        EXPECT_TRUE(bar.ButtonAt(i)->icon().isNull()) << i;
    }
    EXPECT_TRUE(CToolBarEx::ImageFile(false, true, L"..").empty());
}

TEST_F(ToolBarExTest, SecondPageKeepsNoPictureOfTheFirst)
{
    bar.LoadToolBarImageList(
        std::map<int, const Entry*>{{0, entry({L"Mine", L"Mine", L"mine.bmp", false, true})},
                                    {1, entry({L"Ord", L"Ord", L"order.bmp", true})}});
    bar.RemoveAllButtons();
    bar.LoadToolBarImageList(
        std::map<int, const Entry*>{{0, entry({L"Gone", L"Gone", L"missing.bmp", false, true})}});
    EXPECT_TRUE(bar.ImageList().empty());
    EXPECT_EQ(bar.GetButtonCount(), 2);
    EXPECT_TRUE(bar.ButtonAt(0)->icon().isNull());
    EXPECT_EQ(bar.PageMap().size(), 1u);
}

TEST(ButtonSTTest, PicturesTransparentColoursAndTextColours)
{
    TestApp();
    QPixmap in(81, 20);
    in.fill(QColor(255, 0, 255));
    QPixmap out(81, 20);
    out.fill(QColor(30, 60, 90));
    CButtonST button;
    button.setText(QStringLiteral("Management"));
    button.SetBitmaps(in, QColor(255, 0, 255), out, Qt::black);
    button.SetAlign(CButtonST::ST_ALIGN_OVERLAP);
    for (int i :
         {CButtonST::BTNST_COLOR_FG_OUT, CButtonST::BTNST_COLOR_FG_FOCUS, CButtonST::BTNST_COLOR_FG_IN})
        EXPECT_TRUE(button.SetColor(i, Qt::white));
    EXPECT_FALSE(button.SetColor(CButtonST::BTNST_MAX_COLORS, Qt::white));
    button.SizeToContent();
    EXPECT_EQ(button.size(), QSize(81, 20));
    EXPECT_EQ(button.CurrentTextColor(), QColor(Qt::white));
    // The magenta of the pointer-over picture is transparent; black stays in the other.
    EXPECT_EQ(button.CurrentPicture().toImage().pixelColor(5, 5), QColor(30, 60, 90));
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), TestMouse());
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.IsHovered());
    EXPECT_EQ(button.CurrentPicture().toImage().pixelColor(5, 5).alpha(), 0);
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    button.click();
    EXPECT_EQ(clicks, 1);
}

} // namespace
