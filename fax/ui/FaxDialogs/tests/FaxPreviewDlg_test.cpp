// The fax preview driven as a user: pages of a fax file, the page buttons and the typed page, the
// layout of pages of two sizes, and the ways the dialog ends.
#include "CFaxPreviewDlg.h"
#include "FaxDialogsTestSupport.h"
#include "FaxPageFiles.h"
#include "plat/path.h"

#include <plat/folders.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <fstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class FaxPreviewDlgTest : public ::testing::Test {
protected:
    void SetUp() override { qvrtest::qtApp(); }
    void TearDown() override { DialogHook<CFaxPreviewDlg>::Set({}); }

    // A fax file of pages of these sizes.
    fs::path Pages(const std::vector<QSize>& sizes)
    {
        const fs::path file = plat::tempDir() / ("fax" + std::to_string(files_++) + ".tif");
        EXPECT_TRUE(faxtest::WriteFaxPages(file, sizes));
        return file;
    }
    // Runs the preview of the file with the hook as its user: the dialog's result.
    int Run(const fs::path& file, bool send, std::function<int(CFaxPreviewDlg&)> user)
    {
        DialogHook<CFaxPreviewDlg>::Set([user](CFaxPreviewDlg& d) {
            d.show();
            faxtest::Settle();
            return user(d);
        });
        CFaxPreviewDlg dlg(plat::toWide(file), send);
        return dlg.DoModal();
    }
    template <class W> static W* Child(CFaxPreviewDlg& d, int id) { return d.findChild<W*>(QString::number(id)); }
    static QString Edit(CFaxPreviewDlg& d) { return Child<QLineEdit>(d, 1045)->text(); }
    static bool Enabled(CFaxPreviewDlg& d, int id) { return Child<QWidget>(d, id)->isEnabled(); }
    // Types into the page edit and lets its timer run out.
    static void Type(CFaxPreviewDlg& d, const QString& text)
    {
        auto* edit = Child<QLineEdit>(d, 1045);
        edit->clear();
        if (!text.isEmpty())
            QTest::keyClicks(edit, text);
        EXPECT_TRUE(d.PageTimer().isActive());
        EXPECT_EQ(d.PageTimer().interval(), 500);
        d.OnPageEditTimer(1);
    }

    int files_ = 0;
};

} // namespace

TEST_F(FaxPreviewDlgTest, OnePageHasNothingToMoveTo)
{
    EXPECT_EQ(Run(Pages({{1678, 2292}}), true, [](CFaxPreviewDlg& d) {
                  EXPECT_EQ(Child<QLabel>(d, 1077)->text(), "/ 1");
                  EXPECT_EQ(Edit(d), "1");
                  EXPECT_FALSE(Enabled(d, 1044));
                  EXPECT_FALSE(Enabled(d, 1046));
                  EXPECT_FALSE(Enabled(d, 1045));
                  EXPECT_TRUE(Enabled(d, 1039));
                  EXPECT_FALSE(d.View()->PageCache().isNull());
                  EXPECT_EQ(d.View()->RenderedSize(), QSize(1678, 2292));
                  faxtest::Screenshot(d, "fax-preview");
                  Child<QPushButton>(d, 1039)->click();
                  return d.result();
              }),
              1039);
}

TEST_F(FaxPreviewDlgTest, ThreePagesByTheButtonsAndTheFocus)
{
    Run(Pages({{400, 500}, {400, 500}, {400, 500}}), false, [](CFaxPreviewDlg& d) {
        EXPECT_EQ(Child<QLabel>(d, 1077)->text(), "/ 3");
        EXPECT_FALSE(Enabled(d, 1044));
        EXPECT_TRUE(Enabled(d, 1046));
        EXPECT_TRUE(Enabled(d, 1045));
        EXPECT_FALSE(Enabled(d, 1039)); // no sending from here
        const QImage first = d.View()->PageCache();
        Child<QPushButton>(d, 1046)->click();
        EXPECT_EQ(Edit(d), "2");
        EXPECT_NE(d.View()->PageCache(), first);
        Child<QPushButton>(d, 1046)->click();
        EXPECT_EQ(d.CurrentPage(), 2);
        EXPECT_EQ(Edit(d), "3");
        EXPECT_FALSE(Enabled(d, 1046));
        EXPECT_EQ(d.focusWidget(), Child<QWidget>(d, 1044));
        Child<QPushButton>(d, 1044)->click();
        Child<QPushButton>(d, 1044)->click();
        EXPECT_EQ(d.CurrentPage(), 0);
        EXPECT_FALSE(Enabled(d, 1044));
        EXPECT_EQ(d.focusWidget(), Child<QWidget>(d, 1046));
        EXPECT_EQ(d.View()->PageCache(), first);
        return d.result();
    });
}

TEST_F(FaxPreviewDlgTest, TypedPageAfterHalfASecondAndWhatIsPutBack)
{
    Run(Pages({{400, 500}, {400, 500}, {400, 500}}), false, [](CFaxPreviewDlg& d) {
        // A real wait: the page changes once the typing has rested for 500 ms.
        auto* edit = Child<QLineEdit>(d, 1045);
        edit->selectAll();
        QTest::keyClicks(edit, "2");
        QTest::qWait(200);
        EXPECT_EQ(d.CurrentPage(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.CurrentPage() == 1; }, 2000));
        EXPECT_TRUE(Enabled(d, 1044));
        EXPECT_TRUE(Enabled(d, 1046));
        for (const char* typed : {"0", "9", "ab", ""}) {
            Type(d, QString::fromUtf8(typed));
            EXPECT_EQ(Edit(d), "2") << typed;
            EXPECT_EQ(d.CurrentPage(), 1) << typed;
        }
        Type(d, "3");
        EXPECT_EQ(d.CurrentPage(), 2);
        EXPECT_FALSE(Enabled(d, 1046));
        // Another timer's tick changes nothing.
        edit->setText("1");
        d.OnPageEditTimer(2);
        EXPECT_EQ(d.CurrentPage(), 2);
        return d.result();
    });
}

TEST_F(FaxPreviewDlgTest, PagesOfTwoSizesAreScaledAsTheLargest)
{
    Run(Pages({{800, 1000}, {800, 500}}), false, [](CFaxPreviewDlg& d) {
        EXPECT_EQ(d.View()->ReferenceSize(), QSize(800, 1000));
        const QRect full = d.View()->DisplayRect();
        Child<QPushButton>(d, 1046)->click();
        const QRect half = d.View()->DisplayRect();
        EXPECT_EQ(half.width(), full.width());
        EXPECT_NEAR(half.height(), full.height() / 2, 1);
        return d.result();
    });
    // The layout's integer division: a box of the reference aspect in the client, centred.
    EXPECT_EQ(FaxPageDisplayRect(QRect(0, 0, 300, 300), {100, 200}, {100, 200}), QRect(75, 0, 150, 300));
    EXPECT_EQ(FaxPageDisplayRect(QRect(0, 0, 301, 1000), {100, 100}, {100, 200}), QRect(0, 349, 301, 301));
    EXPECT_EQ(FaxPageDisplayRect(QRect(0, 0, 200, 200), {50, 50}, {100, 100}), QRect(50, 50, 100, 100));
    EXPECT_TRUE(FaxPageDisplayRect(QRect(0, 0, 200, 200), {0, 50}, {100, 100}).isEmpty());
    EXPECT_TRUE(FaxPageDisplayRect(QRect(), {50, 50}, {100, 100}).isEmpty());
}

TEST_F(FaxPreviewDlgTest, WiderDialogKeepsThePageRowAroundItsCentre)
{
    Run(Pages({{400, 500}, {400, 500}}), false, [](CFaxPreviewDlg& d) {
        const QSize opened = d.size();
        EXPECT_EQ(d.minimumSize(), opened);
        d.resize(opened.width() + 201, opened.height() + 50);
        faxtest::Settle();
        const int w = d.width();
        const QRect edit = Child<QWidget>(d, 1045)->geometry(), total = Child<QWidget>(d, 1077)->geometry();
        const QRect prev = Child<QWidget>(d, 1044)->geometry(), next = Child<QWidget>(d, 1046)->geometry();
        EXPECT_EQ(edit.left() + edit.width(), w / 2);
        EXPECT_EQ(total.left(), w / 2 + 4);
        EXPECT_EQ(prev.left(), edit.left() - prev.width() * 3 / 2);
        EXPECT_EQ(next.left() + next.width(), total.left() + total.width() + next.width() * 3 / 2);
        EXPECT_EQ(d.View()->geometry(), Child<QWidget>(d, 1048)->geometry());
        EXPECT_GT(d.View()->width(), 400);
        return d.result();
    });
}

TEST_F(FaxPreviewDlgTest, EscDoesNothingCloseAndTheCloseBoxCancel)
{
    const fs::path file = Pages({{400, 500}});
    EXPECT_EQ(Run(file, true, [](CFaxPreviewDlg& d) {
                  QTest::keyClick(&d, Qt::Key_Escape);
                  EXPECT_TRUE(d.isVisible());
                  Child<QPushButton>(d, 1040)->click();
                  return d.result();
              }),
              2);
    EXPECT_EQ(Run(file, true, [](CFaxPreviewDlg& d) {
                  d.close();
                  return d.result();
              }),
              2);
}

TEST_F(FaxPreviewDlgTest, MissingOrUnreadableFileShowsNoPages)
{
    const fs::path text = plat::tempDir() / "note.tif";
    std::ofstream(text) << "not a picture";
    for (const fs::path& file : {plat::tempDir() / "missing.tif", text})
        Run(file, false, [&](CFaxPreviewDlg& d) {
            EXPECT_EQ(Child<QLabel>(d, 1077)->text(), "/ 0") << file;
            EXPECT_EQ(Edit(d), "1");
            EXPECT_FALSE(Enabled(d, 1044));
            EXPECT_FALSE(Enabled(d, 1046));
            EXPECT_FALSE(Enabled(d, 1045));
            EXPECT_TRUE(d.View()->PageCache().isNull());
            d.OnNextPage();
            EXPECT_EQ(d.CurrentPage(), 0);
            return d.result();
        });
}

TEST_F(FaxPreviewDlgTest, HelpShowsThePreviewTopic)
{
    std::vector<std::wstring> pages;
    faxui::SetHelpHook([&](const std::wstring& page) {
        pages.push_back(page);
        return true;
    });
    Run(Pages({{400, 500}}), false, [](CFaxPreviewDlg& d) {
        Child<QPushButton>(d, 9)->click();
        return d.result();
    });
    faxui::SetHelpHook({});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(plat::toPath(pages[0]).filename(), "ravidezu_preview.htm");
    EXPECT_TRUE(fs::exists(plat::toPath(pages[0])));
}
