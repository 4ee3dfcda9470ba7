// Fax numbers, the number list and the list with in-place editing, driven by keys as a user does.
#include "faxcommon/Beep.h"
#include "faxcommon/CLVEditable.h"
#include "faxcommon/FaxNumbers.h"

#include <qvrtest/qtapp.h>

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(FaxNumbers, CheckTable)
{
    const std::wstring fiftyOne = L"12" + std::wstring(48, L' ') + L"3"; // three digits in 51 characters
    const std::wstring fifty = L"12" + std::wstring(47, L' ') + L"3";
    struct Case {
        const wchar_t* text;
        bool digitsOnly;
        bool valid;
    } cases[] = {
        {L"12", false, false},
        {L"123", false, true},
        {L"+49 (89) 123-45", false, true},
        {L"+49 (89) 123-45", true, false},
        {L"+49-89-123*#", true, true},
        {L"1234567890123456789012345678901234567890123456", false, false}, // 46 digits
        {L"123456789012345678901234567890123456789012345", false, true},   // 45 digits
        {fiftyOne.c_str(), false, false},
        {fifty.c_str(), false, true},
        {L"12a45", false, false},
        {L"a12345", false, false},
        {L"", false, false},
        {nullptr, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidFaxNumber(c.text, c.digitsOnly), c.valid) << (c.text ? std::wstring(c.text) : L"(null)").size();
}

TEST(FaxNumbers, ListKeepsOrderAndStopsAtTheFirstThatDoesNotFit)
{
    wchar_t buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), L'x');
    WriteNumberList({L"1111", L"2222"}, buffer, 10);
    EXPECT_EQ(std::wstring(buffer, 7), std::wstring(L"1111\0\0\0", 7));
    EXPECT_EQ(buffer[7], L'x'); // nothing beyond the list

    WriteNumberList({}, buffer, 10);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0);

    // A number too long for what is left ends the list even when a later one would fit.
    WriteNumberList({L"12", L"123456789", L"3"}, buffer, 10);
    EXPECT_EQ(ParseNumberList(buffer), (std::vector<std::wstring>{L"12"}));

    const wchar_t list[] = L"555\0" L"123\0" L"555\0\0" L"999\0";
    EXPECT_EQ(ParseNumberList(list), (std::vector<std::wstring>{L"555", L"123", L"555"}));
    EXPECT_TRUE(ParseNumberList(nullptr).empty());
}

// A dialog with a default button and a three-row list of phone numbers; the notifications it sent.
struct QtAppFirst {
    QtAppFirst() { qvrtest::qtApp(); }
};

class EditableListTest : public ::testing::Test, QtAppFirst {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&dialog);
        list = new CLVEditable(&dialog);
        list->setObjectName(QStringLiteral("1015"));
        list->InsertColumn(0, QStringLiteral("Fax number"), 200);
        list->SetColumnType(0, 3);
        for (const char* n : {"111", "222", "333"}) {
            const int r = list->rowCount();
            list->insertRow(r);
            list->setItem(r, 0, new QTableWidgetItem(QString::fromLatin1(n)));
        }
        layout->addWidget(list);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        layout->addWidget(ok);
        QObject::connect(list, &CLVEditable::beginEdit, [this](const LvEditNotify& n) { begins.push_back(n); });
        QObject::connect(list, &CLVEditable::endEdit, [this](const LvEditNotify& n) { ends.push_back(n); });
        faxui::SetBeepHook([this] { ++beeps; });
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    void TearDown() override { faxui::SetBeepHook({}); }

    // Lets the posted notifications run.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // The key to the widget that has the focus, as the keyboard sends it.
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, key, modifiers);
        Settle();
    }

    QDialog dialog;
    CLVEditable* list = nullptr;
    std::vector<LvEditNotify> begins, ends;
    int beeps = 0;
};

TEST_F(EditableListTest, EnterReportsTheTextOnlyWhenItChanged)
{
    ASSERT_TRUE(list->EditCell(1, 0));
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0].item, 1);
    EXPECT_EQ(begins[0].controlId, 1015);
    ASSERT_NE(list->Editor(), nullptr);
    EXPECT_EQ(list->Editor()->selectedText(), QStringLiteral("222"));
    Key(Qt::Key_Return);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].code, LVEN_ENDEDIT);
    EXPECT_EQ(ends[0].item, 1);
    EXPECT_FALSE(ends[0].hasText);
    EXPECT_TRUE(dialog.isVisible()) << "Enter in the editor must not press the default button";

    list->EditCell(1, 0);
    QTest::keyClicks(list->Editor(), "+49 (89) 1-2");
    Key(Qt::Key_Return);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_TRUE(ends[1].hasText);
    EXPECT_EQ(ends[1].text, QStringLiteral("+49 (89) 1-2"));
    EXPECT_EQ(ends[1].textLength, 12);
    EXPECT_EQ(list->item(1, 0)->text(), QStringLiteral("222")) << "the owner writes the cell, not the list";
    EXPECT_EQ(beeps, 0);
}

TEST_F(EditableListTest, LeavingTheEditorCommits)
{
    list->EditCell(0, 0);
    QTest::keyClicks(list->Editor(), "5");
    dialog.findChild<QPushButton*>()->setFocus(Qt::MouseFocusReason);
    Settle();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].hasText);
    EXPECT_EQ(ends[0].text, QStringLiteral("5"));
    EXPECT_FALSE(list->IsEditing());
}

TEST_F(EditableListTest, EscapeCancelsAndALetterBeeps)
{
    list->EditCell(0, 0);
    QTest::keyClicks(list->Editor(), "9a");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(list->Editor()->text(), QStringLiteral("9"));
    Key(Qt::Key_Escape);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FALSE(ends[0].hasText);
    EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("111"));
    EXPECT_FALSE(list->IsEditing());
    EXPECT_TRUE(dialog.isVisible()) << "Escape in the editor must not close the dialog";
}

TEST_F(EditableListTest, TabWrapsToTheFirstRowAndShiftTabBack)
{
    list->EditCell(2, 0);
    Key(Qt::Key_Tab);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].item, 2);
    ASSERT_EQ(begins.size(), 2u);
    EXPECT_EQ(begins[1].item, 0);
    EXPECT_TRUE(list->IsEditing());
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(list->selectionModel()->isRowSelected(0, QModelIndex()));
    EXPECT_TRUE(dialog.isVisible());

    // The owner refusing the left cell right after the move leaves the new edit running.
    CEditInList* editor = list->Editor();
    list->ReopenEdit();
    EXPECT_EQ(list->Editor(), editor);
    EXPECT_EQ(list->CurrentRow(), 0);

    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].item, 0);
    EXPECT_EQ(list->CurrentRow(), 2);
    EXPECT_TRUE(list->IsEditing());

    // Shift+Right moves as Tab does.
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(list->CurrentRow(), 0);
}

TEST_F(EditableListTest, ReopenEditAfterARefusalEditsTheCellAgain)
{
    QObject::connect(list, &CLVEditable::endEdit, [this](const LvEditNotify& n) {
        if (n.hasText && n.text.size() < 3)
            list->ReopenEdit();
    });
    list->EditCell(1, 0);
    QTest::keyClicks(list->Editor(), "12");
    Key(Qt::Key_Return);
    ASSERT_EQ(begins.size(), 2u);
    EXPECT_EQ(begins[1].item, 1);
    EXPECT_TRUE(list->IsEditing());

    // F2 edits the focused row's first editable column.
    Key(Qt::Key_Escape);
    list->setCurrentCell(2, 0);
    list->setFocus();
    Key(Qt::Key_F2);
    EXPECT_TRUE(list->IsEditing());
    EXPECT_EQ(list->CurrentRow(), 2);
}
