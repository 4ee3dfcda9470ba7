// The recipients page as a user works it: the number edit's filter and marks, what the device mode
// stores, the counter, leaving the page, the phonebook's selection and the journal through stand-ins
// of the libraries beside the driver.
#include "CFaxNumbersDlg.h"

#include <faxcommon/Beep.h>
#include <faxcommon/FaxNumbers.h>

#include "qvrtest/qtapp.h"

#include <plat/text.h>

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace faxdrv;

std::vector<std::wstring> Stored(const RORADOVURU& fax)
{
    return PhoneList(fax.szzPhones);
}

class NumbersPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        faxui::SetBeepHook([this] { ++beeps; });
        folder = fs::temp_directory_path() / ("numbers-page-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        CFaxNumbersDlg::SetLibraryFolderForTests(folder);
        std::memset(&context.devMode, 0, sizeof context.devMode);
        context.printerName = L"Fax Office";
    }
    void TearDown() override
    {
        CFaxNumbersDlg::SetLibraryFolderForTests({});
        faxui::SetBeepHook({});
        fs::remove_all(folder);
    }
    // Puts the stand-ins beside the page.
    void WithSiblings()
    {
        fs::create_symlink(STUB_PHONEBOOK, folder / "MiboPhonebook.so");
        fs::create_symlink(STUB_FAXDIALOGS, folder / "FaxDialogs.so");
    }
    template <class T> static T* child(QWidget& w, const char* id) { return w.findChild<T*>(id); }
    static void FocusRound(QWidget* edit)
    {
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(edit, &out);
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(edit, &in);
    }

    fs::path folder;
    PropertySheetContext context;
    int beeps = 0;
};

} // namespace

// The text and its numbers: comma runs separate, a leading one goes, blanks around a number go,
// characters not allowed are marked and dropped; each number checked in the lenient form.
TEST(NumberListText, TextsAndTheirNumbers)
{
    EXPECT_EQ(TextToPhones(L"123,,456"), (std::vector<std::wstring>{L"123", L"456"}));
    EXPECT_EQ(TextToPhones(L",,123"), (std::vector<std::wstring>{L"123"}));
    EXPECT_EQ(TextToPhones(L"123, 456, 789"), (std::vector<std::wstring>{L"123", L"456", L"789"}));
    EXPECT_EQ(MaskInvalidPhoneChars(L"12A3"), L"12?3");
    EXPECT_EQ(TextToPhones(MaskInvalidPhoneChars(L"12A3")), std::vector<std::wstring>{L"123"});
    struct Case {
        std::wstring text;
        bool valid;
    } cases[] = {
        {L"12", false},
        {std::wstring(45, L'1'), true},
        {std::wstring(46, L'1'), false},
        {L"(12) 345-678", true},
        {std::wstring(45, L'1') + L"(    )", false}, // 51 characters, 45 dialable
        {L"123,123", true},
        {L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidPhoneList(c.text), c.valid) << plat::toUtf8(c.text);
}

// Typing, pasting and focus rounds on the page; the counter and leaving the page; the ask radio and
// the notify box in the device mode's flags. A screenshot with a red mark.
TEST_F(NumbersPageTest, TheNumbersAsTheUserEntersThem)
{
    context.portConfigured = true;
    CFaxNumbersDlg page(&context);
    page.resize(460, 420);
    page.show();
    auto* edit = child<CEditPhoneT>(page, "222");
    auto* counter = child<QLabel>(page, "254");
    EXPECT_FALSE(page.HasPhonebook());
    EXPECT_FALSE(child<QPushButton>(page, "241")->isVisibleTo(&page)) << "no phonebook beside the driver";
    EXPECT_FALSE(child<QRadioButton>(page, "246")->isVisibleTo(&page));
    EXPECT_TRUE(child<QRadioButton>(page, "253")->isChecked()) << "an untouched part sends automatically";
    EXPECT_TRUE(child<QCheckBox>(page, "249")->isChecked());
    EXPECT_EQ(edit->placeholderText(), "Valid symbols are 0123456789*#+-");
    EXPECT_EQ(counter->text(), "...");
    EXPECT_FALSE(page.OnKillActive()) << "automatic with no numbers";
    EXPECT_EQ(beeps, 1);

    QTest::keyClicks(edit, "123,,45x6");
    EXPECT_EQ(edit->text(), "123,,456") << "a typed letter refused";
    EXPECT_EQ(Stored(context.devMode.fax), (std::vector<std::wstring>{L"123", L"456"}));
    EXPECT_EQ(counter->text(), "2/15");
    FocusRound(edit);
    EXPECT_EQ(edit->text(), "123,456");
    edit->setText(",789");
    FocusRound(edit);
    EXPECT_EQ(edit->text(), "789");

    // Pasted text is not filtered: the letter is marked, dropped from the stored list, and the page
    // cannot be left.
    edit->clear();
    edit->insert("12A3");
    EXPECT_EQ(Stored(context.devMode.fax), std::vector<std::wstring>{L"123"});
    EXPECT_FALSE(page.OnKillActive());
    const QImage shot = edit->grab().toImage();
    int red = 0;
    for (int x = 0; x < shot.width(); ++x)
        red += shot.pixelColor(x, shot.height() - 1) == QColor(255, 0, 0);
    EXPECT_GT(red, 0) << "a red mark under the letter";
    fs::create_directories(QVR_SCREENSHOTS);
    EXPECT_TRUE(page.grab().save(QVR_SCREENSHOTS "/faxdriverui-numbers-mark.png"));

    // 15 numbers pass, 16 do not; duplicates count.
    QStringList numbers;
    for (int i = 0; i < 15; ++i)
        numbers << QStringLiteral("555");
    edit->setText(numbers.join(','));
    EXPECT_EQ(counter->text(), "15/15");
    EXPECT_EQ(counter->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_FALSE(child<QPushButton>(page, "241")->isEnabled());
    EXPECT_TRUE(page.OnKillActive());
    edit->setText(numbers.join(',') + ",(12) 345-678");
    EXPECT_EQ(counter->text(), "16/15");
    EXPECT_EQ(counter->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_FALSE(page.OnKillActive());

    // Asking before sending empties the stored list while the edit keeps its text; back again stores it.
    edit->setText("123,456");
    child<QRadioButton>(page, "250")->click();
    EXPECT_TRUE(context.devMode.fax.dwFlags & FAXPARAM_ASK_BEFORE_SEND);
    EXPECT_TRUE(Stored(context.devMode.fax).empty());
    EXPECT_EQ(edit->text(), "123,456");
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_TRUE(page.OnKillActive());
    child<QRadioButton>(page, "253")->click();
    EXPECT_FALSE(context.devMode.fax.dwFlags & FAXPARAM_ASK_BEFORE_SEND);
    EXPECT_EQ(Stored(context.devMode.fax), (std::vector<std::wstring>{L"123", L"456"}));

    child<QCheckBox>(page, "249")->click();
    EXPECT_EQ(context.devMode.fax.dwFlags & FAXPARAM_NO_DELIVERY_NOTIFY, FAXPARAM_NO_DELIVERY_NOTIFY);

    // A text whose list does not fit keeps whole numbers and both terminators.
    QString full;
    for (int i = 0; i < 374; ++i)
        full += QStringLiteral("1,");
    full += QStringLiteral("1");
    ASSERT_EQ(full.size(), 749);
    edit->setText(full);
    EXPECT_EQ(Stored(context.devMode.fax).size(), 374u);
    EXPECT_EQ(context.devMode.fax.szzPhones[748], 0);
    EXPECT_EQ(context.devMode.fax.szzPhones[747], 0);
}

// With the phonebook and FaxDialogs beside the driver: "Add selected" appends the selected numbers
// and the reload shows them without blanks after the commas; more than 15 turn the counter red;
// Journal opens the sheet's printer's journal.
TEST_F(NumbersPageTest, PhonebookSelectionAndJournal)
{
    WithSiblings();
    const fs::path record = folder / "journal.txt";
    setenv("QVR_JOURNAL_RECORD", record.c_str(), 1);
    {
        CFaxNumbersDlg page(&context);
        page.show();
        ASSERT_TRUE(page.HasPhonebook());
        auto* edit = child<CEditPhoneT>(page, "222");
        auto* add = child<QPushButton>(page, "241");
        auto* list = page.findChild<QListWidget*>("PhonebookList");
        ASSERT_TRUE(list);
        EXPECT_TRUE(add->isVisibleTo(&page));
        EXPECT_FALSE(child<QRadioButton>(page, "246")->isEnabled()) << "no other address book here";
        EXPECT_TRUE(child<QRadioButton>(page, "246")->isChecked());
        list->clearSelection();
        list->item(1)->setSelected(true);
        list->item(3)->setSelected(true);
        edit->setText("123");
        add->click();
        EXPECT_EQ(edit->text(), "123,+49 (89) 100-02,+49 (89) 100-04");
        EXPECT_EQ(Stored(context.devMode.fax),
                  (std::vector<std::wstring>{L"123", L"+49 (89) 100-02", L"+49 (89) 100-04"}));
        EXPECT_EQ(edit->cursorPosition(), edit->text().size());
        EXPECT_TRUE(page.OnKillActive());
        // Twelve typed and five selected: all seventeen added.
        list->selectAll();
        edit->setText("111,222,333,444,555,666,777,888,999,121,131,141");
        add->click();
        EXPECT_EQ(Stored(context.devMode.fax).size(), 17u);
        EXPECT_EQ(child<QLabel>(page, "254")->text(), "17/15");
        EXPECT_EQ(child<QLabel>(page, "254")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        EXPECT_FALSE(add->isEnabled());
        EXPECT_FALSE(page.OnKillActive());
        child<QPushButton>(page, "251")->click();
    }
    std::ifstream in(record);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "Fax Office|parent");
    unsetenv("QVR_JOURNAL_RECORD");
}

// Without FaxDialogs beside the driver the Journal button does nothing.
TEST_F(NumbersPageTest, JournalWithoutFaxDialogsDoesNothing)
{
    CFaxNumbersDlg page(&context);
    child<QPushButton>(page, "251")->click();
    EXPECT_TRUE(fs::is_empty(folder));
}
