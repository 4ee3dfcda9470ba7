// The program's answers to its own dialogs under the browser-test setting: every dialog of the UI
// manager's table runs its real modal loop and is cancelled, or confirmed with the reply the
// environment names for its id, so the call that opened it ends.
#include "BrowserTestAnswers.h"
#include "UIManager.h"

#include "plat/path.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define ANSWERS_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define ANSWERS_LEAK_CHECK 1
#endif
#endif
#ifdef ANSWERS_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Qt keeps the font faces a shown dialog first loads for the process, past the leak check (a bare
// dialog shows it): a field shown once at the start loads them, uncounted.
void LoadFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
#ifdef ANSWERS_LEAK_CHECK
    __lsan_disable();
#endif
    {
        QDialog warm;
        (new QVBoxLayout(&warm))->addWidget(new QLineEdit(&warm));
        warm.show();
        QCoreApplication::processEvents();
    }
#ifdef ANSWERS_LEAK_CHECK
    __lsan_enable();
#endif
}

struct Answers : ::testing::Test {
    void SetUp() override
    {
        qvrtest::qtApp("browser_answers_tests");
        LoadFonts();
        AnswerDialogsForBrowserTests();
    }
    // What the dialogs left to delete later goes now: no loop runs after the test.
    void TearDown() override
    {
        UIManager::DestroyInstance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The table's call; a dialog still open after 10 s is a fault, and is rejected so the test ends.
    int Show(const wchar_t* id, const wchar_t* data, wchar_t* result)
    {
        bool stuck = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                stuck = true;
                open->reject();
            }
        });
        watchdog.start(10000);
        const int answer = UIManager::Instance()->showModalDlg(id, data, result);
        EXPECT_FALSE(stuck) << "nothing answered " << plat::toUtf8(id);
        return answer;
    }
    qvrtest::TempHome home;
};

TEST_F(Answers, EveryDialogOfTheTableIsCancelled)
{
    struct Case {
        const wchar_t* id;
        const wchar_t* data;
        int answer;
        const wchar_t* result; // nullptr: not looked at
    };
    const Case cases[] = {
        {L"FILE_OPEN", L"<dlgdata><title>Pick</title></dlgdata>", 0, L"untouched"},
        {L"FOLDER_OPEN", L"<dlgdata><title>Select Folder</title></dlgdata>", 0, L"untouched"},
        {L"WEX_CALENDER", L"", 1, nullptr},
        {L"AUTHENTICATE_DLG", L"<dlgdata><authtype>SCANTOPC4PIN</authtype></dlgdata>", 1, L""},
        {L"APPLIST_DLG", L"<applications/>", 0, L"untouched"},
        {L"CMN_INPUT_DLG", L"<dlgdata><mode>1</mode><title>Add Profile</title></dlgdata>", 0, L"untouched"},
        {L"EMAIL_ALERT_EDIT_DLG", L"<content/>", 0, L"untouched"},
        {L"WEX_COLOR_PICKER", L"16711680", 1, L"16711680"},
    };
    for (const Case& c : cases) {
        wchar_t result[1024] = L"untouched";
        EXPECT_EQ(Show(c.id, c.data, result), c.answer) << plat::toUtf8(c.id);
        if (c.result != nullptr) {
            EXPECT_STREQ(result, c.result) << plat::toUtf8(c.id);
        }
        EXPECT_EQ(UIManager::Instance()->IsModalDlgShown(), 0);
    }
}

TEST_F(Answers, ADialogTakesTheReplyTheTestNames)
{
    const std::filesystem::path folder = qvrtest::currentHome().tmp() / "scans";
    const std::filesystem::path file = qvrtest::currentHome().tmp() / "logo.png";
    std::filesystem::create_directories(folder);
    std::ofstream(file) << "png";
    struct Case {
        const char* id;
        std::string reply;
        const wchar_t* data;
        std::wstring result;
    };
    const Case cases[] = {
        {"FOLDER_OPEN", folder.string(), L"<dlgdata><title>Select Folder</title></dlgdata>",
         plat::toWide(folder)},
        {"FILE_OPEN", file.string(), L"<dlgdata><title>Pick</title></dlgdata>", plat::toWide(file)},
        {"CMN_INPUT_DLG", "Receipts", L"<dlgdata><mode>1</mode></dlgdata>",
         L"<result><value1>Receipts</value1></result>"},
        {"WEX_COLOR_PICKER", "#0000ff", L"16711680", L"255"},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("QVR_BRIDGE_TEST_DIALOG_") + c.id;
        ::setenv(name.c_str(), c.reply.c_str(), 1);
        wchar_t result[1024] = L"untouched";
        EXPECT_EQ(Show(plat::fromUtf8(c.id).c_str(), c.data, result), 1) << c.id;
        EXPECT_EQ(std::wstring(result), c.result) << c.id;
        ::unsetenv(name.c_str());
    }
}

} // namespace
