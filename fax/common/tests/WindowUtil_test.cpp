// The fax dialogs' window utilities: DPI scaling, the registered messages delivered on the dialog's
// thread, and context help from F1 and the Help button through the help-guide's launcher.
#include "faxcommon/HelpWindow.h"
#include "faxcommon/WindowUtil.h"

#include <qvrtest/qtapp.h>

#include <plat/folders.h>
#include <plat/msgwindow.h>
#include <plat/text.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace faxui;

TEST(FaxWindowUtil, DpiScalingAndRegisteredMessages)
{
    CDpiScale::SetForTest(144, 120);
    EXPECT_EQ(DpiScaleX(16), 24);
    EXPECT_EQ(DpiScaleY(16), 20);
    int width = 100;
    DpiScaleInPlace(width);
    EXPECT_EQ(width, 150);
    struct Case {
        int number, numerator, denominator, result;
    } cases[] = {{5, 3, 2, 8}, {-5, 3, 2, -8}, {5, -3, 2, -8}, {7, 1, 3, 2}, {1, 1, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result) << c.number << "/" << c.denominator;

    // One value per name, the same on every registration, distinct for the dialogs' names.
    EXPECT_EQ(RegisterWindowMessage(L"WMU_FAX_SENT"), WMU_FAX_SENT);
    EXPECT_EQ(plat::registerWindowMessage(L"WMU_FAX_SENT"), WMU_FAX_SENT); // the platform's number
    EXPECT_GE(WMU_FAX_SENT, 0xC000u);
    const std::vector<UINT> all{WMU_JOURNAL_COMPLETED, WMU_RESEND_COMPLETED, WMU_FAX_SENT,
                                WM_TASKBARBUTTONCREATED};
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            EXPECT_NE(all[i], all[j]);
    EXPECT_EQ(RegisterWindowMessage(L""), 0u);
    EXPECT_EQ(GetComCtl32Version().major, 6);
}

TEST(FaxWindowUtil, MessagesOfBackgroundWorkComeOnTheDialogThread)
{
    qvrtest::qtApp();
    auto dialog = std::make_unique<QDialog>();
    CMessageChannel channel;
    std::vector<std::pair<UINT, qintptr>> got;
    std::thread::id where;
    channel.Connect(dialog.get(), [&](UINT m, quintptr, qintptr l) {
        got.emplace_back(m, l);
        where = std::this_thread::get_id();
    });
    std::thread worker([&] { channel.Post(WMU_FAX_SENT, 0, 0x00405082); });
    worker.join();
    EXPECT_TRUE(got.empty()); // queued, not called by the worker
    QCoreApplication::processEvents();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (std::pair<UINT, qintptr>{WMU_FAX_SENT, 0x00405082}));
    EXPECT_EQ(where, std::this_thread::get_id());
    // A dialog that is gone gets nothing.
    channel.Post(WMU_FAX_SENT);
    dialog.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(got.size(), 1u);
}

TEST(FaxWindowUtil, HelpOfTheDialogFromF1AndTheHelpButton)
{
    qvrtest::qtApp();
    ::setenv("LC_ALL", "de_AT.UTF-8", 1);
    // The pages as installed beside the fax programs (this test program's folder); only English.
    const std::wstring folder = FindHelpFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder, plat::fromUtf8((plat::programDir() / "FaxHelp").string()));

    std::vector<std::wstring> pages;
    SetHelpHook([&](const std::wstring& page) {
        pages.push_back(page);
        return true;
    });
    CHelpWindowT<QDialog> dialog(kTopicOptions);
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QLineEdit(&dialog);
    auto* help = new QPushButton("Help", &dialog);
    help->setObjectName(QString::number(IDHELP));
    layout->addWidget(edit);
    layout->addWidget(help);
    dialog.ConnectHelpButton(help);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus();

    const std::wstring options = folder + L"/ravidezu_options.htm";
    QTest::keyClick(edit, Qt::Key_F1); // over any control
    EXPECT_EQ(pages, std::vector<std::wstring>{options});
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_EQ(pages.size(), 2u);
    // Command 9 with a notification code is no help request; another command neither.
    EXPECT_FALSE(dialog.ProcessCommand(IDHELP, 1));
    EXPECT_FALSE(dialog.ProcessCommand(1, 0));
    EXPECT_TRUE(dialog.ProcessCommand(IDHELP, 0));
    EXPECT_EQ(pages.size(), 3u);
    // A topic that has no page, and no help folder: nothing opens.
    EXPECT_FALSE(dialog.ShowTopic(L"missing.htm"));
    dialog.SetHelpPath({});
    EXPECT_FALSE(dialog.ShowTopic(kTopicOptions));
    EXPECT_EQ(pages.size(), 3u);
    SetHelpHook({});

    // Without the hook the page opens in the desktop's browser through the launcher's redirect page.
    const fs::path bin = plat::tempDir() / "bin";
    const fs::path record = plat::tempDir() / "record.txt";
    fs::create_directories(bin);
    fs::copy_file(QVR_RECORDER, bin / "xdg-open");
    ::setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);
    ::setenv("QVR_RECORD_ARGS", record.c_str(), 1);
    ASSERT_TRUE(OpenHelpTopic(folder, kTopicJournal));
    std::string recorded;
    for (int i = 0; i < 100 && recorded.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(record);
        recorded.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(recorded.empty());
    const std::size_t arg = recorded.find("arg=");
    ASSERT_NE(arg, std::string::npos) << recorded;
    const std::string redirect = recorded.substr(arg + 4, recorded.find('\n', arg) - arg - 4);
    std::ifstream in(redirect);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("FaxHelp/fax_journal.htm"), std::string::npos) << text.str();
}

} // namespace
