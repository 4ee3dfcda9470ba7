// The sortable editable list as a user drives it: cell moves, the fax-number editor, F2, sorting,
// numbering and fitting the columns.
#include "CLVSortable.h"

#include "faxcommon/Beep.h"

#include "qvrtest/pumpuntil.h"
#include "qvrtest/qtapp.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

namespace {

struct ListTest : ::testing::Test {
    std::unique_ptr<CLVSortable<CLVEditable>> list;
    void SetUp() override
    {
        qvrtest::qtApp("mibophonebook_ui_tests");
        list = std::make_unique<CLVSortable<CLVEditable>>();
        list->resize(300, 200);
        list->InsertColumn(0, "#", 30);
        list->InsertColumn(1, "Name", 94);
        list->InsertColumn(2, "Fax Number", 84);
        list->SetColumnType(0, 0);
        list->SetColumnType(2, 3);
        list->show();
        list->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
        faxui::SetBeepHook([this] { ++beeps; });
    }
    void TearDown() override { faxui::SetBeepHook({}); }
    int beeps = 0;
    void rows(std::initializer_list<std::tuple<const char*, const char*, const char*, int>> cells)
    {
        list->setRowCount(0);
        for (auto [number, name, fax, value] : cells) {
            const int r = list->rowCount();
            list->insertRow(r);
            list->SetCellText(r, 0, number);
            list->SetCellText(r, 1, name);
            list->SetCellText(r, 2, fax);
            list->SetItemData(r, value);
        }
    }
    std::vector<QString> column(int c)
    {
        std::vector<QString> out;
        for (int r = 0; r < list->rowCount(); ++r)
            out.push_back(list->CellText(r, c));
        return out;
    }
    // Waits for the editor to open on a cell.
    bool editing(int row, int column)
    {
        return qvrtest::PumpUntil(
            [&] { return list->IsEditing() && list->CurrentRow() == row && list->CurrentColumn() == column; },
            5);
    }
};

} // namespace

TEST_F(ListTest, TabAndShiftTabWrapOverTheRowsSkippingTheNumberColumn)
{
    rows({{"1", "Ann", "1", 1}, {"2", "Bob", "2", 2}, {"3", "Cy", "3", 3}});
    ASSERT_TRUE(list->EditCell(2, 2));
    QTest::keyClick(list->Editor(), Qt::Key_Tab);
    ASSERT_TRUE(editing(0, 1));
    EXPECT_TRUE(list->selectionModel()->isRowSelected(0, QModelIndex()));
    QTest::keyClick(list->Editor(), Qt::Key_Tab);
    ASSERT_TRUE(editing(0, 2));
    QTest::keyClick(list->Editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(editing(0, 1));
    QTest::keyClick(list->Editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(editing(2, 2));
}

TEST_F(ListTest, FaxCellsRefuseTypedLettersTakePasteAndStopAt45)
{
    rows({{"1", "Ann", "", 1}});
    ASSERT_TRUE(list->EditCell(0, 2));
    CEditInList* editor = list->Editor();
    QTest::keyClicks(editor, "+49 (30) ab*#-1");
    EXPECT_EQ(editor->text(), "+49 (30) *#-1");
    EXPECT_EQ(beeps, 2);
    QGuiApplication::clipboard()->setText("xy");
    editor->paste();
    EXPECT_EQ(editor->text(), "+49 (30) *#-1xy");
    editor->clear();
    QTest::keyClicks(editor, QString(50, '5'));
    EXPECT_EQ(editor->text().size(), 45);
}

TEST_F(ListTest, F2EditsTheFocusedRowsFirstEditableCellAndNothingWithoutFocus)
{
    rows({{"1", "Ann", "1", 1}, {"2", "Bob", "2", 2}});
    list->setFocus();
    list->selectionModel()->clearCurrentIndex();
    QTest::keyClick(list.get(), Qt::Key_F2);
    EXPECT_FALSE(list->IsEditing());
    list->selectionModel()->setCurrentIndex(list->model()->index(1, 0), QItemSelectionModel::NoUpdate);
    QTest::keyClick(list.get(), Qt::Key_F2);
    EXPECT_TRUE(editing(1, 1));
}

TEST_F(ListTest, SortStatesMarkTheHeaderAndSevenZeroAndEightDoWhatTheySay)
{
    rows({{"1", "bob", "3", 1}, {"2", "Bob", "1", 2}, {"3", "Ann", "2", 3}, {"4", "zed", "4", -5}});
    QHeaderView* header = list->horizontalHeader();
    EXPECT_EQ(list->SetSortState(3), 1); // names ascending: a negative value first, capitals before small
    EXPECT_EQ(column(1), (std::vector<QString>{"zed", "Ann", "Bob", "bob"}));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    list->SetSortState(6); // fax numbers descending: the negative value last
    EXPECT_EQ(column(2), (std::vector<QString>{"3", "2", "1", "4"}));
    list->SetCellText(0, 2, "0");
    list->SetSortState(7); // again by the stored state
    EXPECT_EQ(column(2), (std::vector<QString>{"2", "1", "0", "4"}));
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    EXPECT_EQ(list->SetSortState(0), 1); // no mark, order kept
    EXPECT_FALSE(header->isSortIndicatorShown());
    EXPECT_EQ(column(2), (std::vector<QString>{"2", "1", "0", "4"}));
    EXPECT_EQ(list->SetSortState(8), 0);
    EXPECT_EQ(list->SortState(), 0);
    EXPECT_FALSE(header->isSortIndicatorShown());
}

TEST_F(ListTest, NumbersSortAsNumbersAndRenumberCountsDownWhenSortedByThemDescending)
{
    rows({{"9", "a", "1", 1}, {"10", "b", "1", 2}, {"2", "c", "1", 3}});
    list->selectRow(1); // the row "10" keeps its selection through the sort
    list->SetSortState(1);
    EXPECT_EQ(column(0), (std::vector<QString>{"2", "9", "10"}));
    EXPECT_TRUE(list->selectionModel()->isRowSelected(2, QModelIndex()));
    EXPECT_EQ(list->ItemData(2), 2);
    list->SetSortState(2);
    EXPECT_EQ(column(0), (std::vector<QString>{"10", "9", "2"}));
    list->Renumber();
    EXPECT_EQ(column(0), (std::vector<QString>{"3", "2", "1"}));
    list->SetSortState(3);
    list->Renumber();
    EXPECT_EQ(column(0), (std::vector<QString>{"1", "2", "3"}));
}

TEST_F(ListTest, FitColumnsShrinksTheLastColumnsFirstAndNoneBelowTen)
{
    list->resize(208 + 30, 200); // fits: 30 + 94 + 84 = 208, 10 spare
    list->FitColumns();
    EXPECT_EQ(list->columnWidth(0), 30);
    EXPECT_EQ(list->columnWidth(1), 94);
    EXPECT_EQ(list->columnWidth(2), 84);
    list->resize(150, 200); // 68 too wide: the fax column gives them
    list->FitColumns();
    EXPECT_EQ(list->columnWidth(2), 16);
    EXPECT_EQ(list->columnWidth(1), 94);
    list->resize(60, 200); // the last two at 10, the first gives the rest
    list->FitColumns();
    EXPECT_EQ(list->columnWidth(2), 10);
    EXPECT_EQ(list->columnWidth(1), 10);
    EXPECT_EQ(list->columnWidth(0), 30);
}
