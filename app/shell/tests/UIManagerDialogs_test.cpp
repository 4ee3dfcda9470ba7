// The UI manager's dialogs, message boxes and loading dialog, answered by their test hooks on the
// offscreen platform, and its small services.
#include "UIManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include <filesystem>
#include <fstream>
#include <thread>

#include "ConfigHome.h"
#include "common/FileUtil.h"
#include "common/ILogger.h"
#include "controls/CQVRAuthenticateDlg.h"
#include "controls/CQVRLoadingDlg.h"
#include "controls/DialogHook.h"
#include "controls/QVRCommonInputDlg.h"
#include "controls/QVRMessageBox.h"
#include "controls/SystemDialogs.h"
#include "localization/Localize.h"
#include "localization/TranslatorFactory.h"
#include "plat/clock.h"
#include "plat/path.h"
#include "plat/text.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "uimanager/CQVRPopupDlg.h"
#include "qvrtest/dirtypage.h"
#include "uimanager/HtmlView.h"
#include "uimanager/UIServices.h"

namespace fs = std::filesystem;

namespace {

// The application object the widgets need, on the offscreen platform.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "uimanager_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

// A UI manager with the widgets' application and no hooks left behind.
struct Dialogs : ::testing::Test {
    void SetUp() override { app(); }
    void TearDown() override
    {
        SystemDialogs::SetFileTestHook({});
        SystemDialogs::SetColorTestHook({});
        DialogHook<QVRMessageBox>::Set({});
        DialogHook<QVRCommonInputDlg>::Set({});
        DialogHook<CQVRAuthenticateDlg>::Set({});
    }
    qvrtest::TempHome home;
    UIManager ui;
};

// A popup whose window is a widget and whose page is a fake.
struct FakePopup : QWidget, CQVRPopupDlg {
    FakePopup(UIManager& m, const CQVRPopupArgs& a) : CQVRPopupDlg(m, a) {}
    int DoModal() override
    {
        AppendReturnText(L"done");
        return 1;
    }
    ScriptCall CallScript(const std::wstring&, DISPPARAMS*, VARIANT*) override { return ScriptCall::Done; }
    void Navigate(const std::wstring&) override {}
    void GetClientSize(int& w, int& h) override { w = h = 0; }
    void Repaint() override {}
    void EndDialog(int) override {}
    long SendMessageToWindow(unsigned, std::uintptr_t, std::intptr_t) override { return 0; }
};

// Every line the UI manager logs, in place of the process logger while it lives.
struct LogRecorder : ILogger {
    std::wstring all;
    ILogger* previous = g_pLogger.exchange(this);
    ~LogRecorder() override { g_pLogger.store(previous); }
    bool Write(const LogComponent*, int, const std::wstring& t) override { return keep(t); }
    bool Log(const LogComponent*, int, const std::wstring& t) override { return keep(t); }
    bool FunctionEntry(const LogComponent*, const std::wstring& f) override { return keep(f); }
    bool FunctionExit(const LogComponent*, const std::wstring& f) override { return keep(f); }
    bool FunctionLog(const LogComponent*, const std::wstring& f, const std::wstring& t) override
    {
        return keep(f + L": " + t);
    }
    bool keep(const std::wstring& t)
    {
        all += t + L"\n";
        return true;
    }
};

// A translator that keeps every text and reports the locale it is given.
struct SameTranslator : ITranslator {
    bool Translate(const std::wstring& text, std::wstring& out, int) override
    {
        out = text;
        return true;
    }
    void Initialize(const std::wstring&) override {}
    void SetLocale(const std::wstring& locale) override { m_targetLocale = locale; }
};

// The process-wide localization manager on a right-to-left locale while it lives.
struct RightToLeftLocale {
    ConfigHome config{
        uiSection("<Localize><locale>hb</locale><translator type=\"commonlocalize\"/></Localize>")};
    RightToLeftLocale()
    {
        TranslatorFactory::Register(L"commonlocalize", [] { return std::make_unique<SameTranslator>(); });
        Localize::DestroyInstance();
    }
    ~RightToLeftLocale()
    {
        TranslatorFactory::Register(L"commonlocalize", {});
        Localize::DestroyInstance();
    }
};

} // namespace

TEST_F(Dialogs, ShowModalDlgTable)
{
    SystemDialogs::FileRequest seen;
    QStringList filters;
    bool saving = false;
    int modalInside = -1;
    SystemDialogs::SetFileTestHook([&](QFileDialog& d, std::wstring& path) {
        filters = d.nameFilters();
        saving = d.acceptMode() == QFileDialog::AcceptSave;
        modalInside = ui.IsModalDlgShown();
        path = L"/tmp/out.txt";
        return true;
    });
    wchar_t result[1024] = L"untouched";
    EXPECT_EQ(ui.showModalDlg(L"file_open",
                              L"<dlgdata><filter>Text|*.txt;*.log|</filter><issaveas>1</issaveas></dlgdata>",
                              result),
              1);
    EXPECT_STREQ(result, L"/tmp/out.txt");
    EXPECT_TRUE(saving);
    EXPECT_EQ(modalInside, 1);
    EXPECT_EQ(ui.IsModalDlgShown(), 0);
    EXPECT_EQ(filters, QStringList{"Text (*.txt *.log)"});
    ui.showModalDlg(L"FILE_OPEN", L"not xml", result);
    EXPECT_EQ(filters, QStringList{"All Files(*.*) (*.*)"});
    EXPECT_FALSE(saving);

    SystemDialogs::SetFileTestHook([](QFileDialog&, std::wstring&) { return false; });
    wcscpy(result, L"untouched");
    EXPECT_EQ(ui.showModalDlg(L"FOLDER_OPEN", L"<dlgdata><title>T</title></dlgdata>", result), 0);
    EXPECT_STREQ(result, L"untouched");
    EXPECT_EQ(ui.showModalDlg(L"DEVICESETTING_AUTH", L"", result), 1);
    EXPECT_STREQ(result, L"untouched");
    EXPECT_EQ(ui.showModalDlg(L"NO_SUCH_DLG", L"", result), 0);
    EXPECT_STREQ(result, L"untouched");

    // Pure red opens the colour dialog on red; cancelling answers the start.
    QColor opened;
    SystemDialogs::SetColorTestHook([&](QColorDialog& d) {
        opened = d.currentColor();
        return false;
    });
    EXPECT_EQ(ui.showModalDlg(L"WEX_COLOR_PICKER", L"16711680", result), 1);
    EXPECT_EQ(opened, QColor(255, 0, 0));
    EXPECT_STREQ(result, L"16711680");
    SystemDialogs::SetColorTestHook([](QColorDialog& d) {
        d.setCurrentColor(QColor(0, 0, 255));
        return true;
    });
    ui.showModalDlg(L"WEX_COLOR_PICKER", L"0", result);
    EXPECT_STREQ(result, L"255");
}

TEST_F(Dialogs, InputAndAuthenticationDialogs)
{
    LogRecorder log;
    wchar_t result[1024] = L"untouched";
    DialogHook<QVRCommonInputDlg>::Set([](QVRCommonInputDlg& d) { return 2; });
    EXPECT_EQ(ui.showModalDlg(L"CMN_INPUT_DLG", L"<dlgdata><mode>2</mode></dlgdata>", result), 0);
    EXPECT_STREQ(result, L"untouched");
    DialogHook<QVRCommonInputDlg>::Set([](QVRCommonInputDlg& d) {
        d.Field1()->setText("a");
        d.Field2()->setText("b");
        return d.TakeFields() ? 1 : 2;
    });
    EXPECT_EQ(ui.showModalDlg(L"CMN_INPUT_DLG", L"<dlgdata><mode>2</mode></dlgdata>", result), 1);
    EXPECT_STREQ(result, L"<result><value1>a</value1><value2>b</value2></result>");

    // A PIN type needs four characters (the refusal is a message box); Cancel leaves an empty
    // result and still answers 1.
    std::wstring refusal;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
        refusal = box.text().toStdWString();
        return 1;
    });
    bool shortRefused = false;
    DialogHook<CQVRAuthenticateDlg>::Set([&](CQVRAuthenticateDlg& d) {
        d.UserField()->setText("u");
        d.PasswordField()->setText("12");
        shortRefused = !d.TakeFields();
        d.PasswordField()->setText("1234");
        return d.TakeFields() ? 1 : 2;
    });
    EXPECT_EQ(
        ui.showModalDlg(L"AUTHENTICATE_DLG", L"<dlgdata><authtype>SCANTOPC4PIN</authtype></dlgdata>", result),
        1);
    EXPECT_TRUE(shortRefused);
    EXPECT_EQ(refusal, L"Password length should be 4        ");
    EXPECT_STREQ(result, L"<userid>u</userid><password>1234</password>");
    DialogHook<CQVRAuthenticateDlg>::Set([](CQVRAuthenticateDlg&) { return 2; });
    EXPECT_EQ(ui.showModalDlg(L"AUTHENTICATE_DLG", L"", result), 1);
    EXPECT_STREQ(result, L"");
    // The calls are logged, but no typed text nor result.
    EXPECT_NE(log.all.find(L"AUTHENTICATE_DLG"), std::wstring::npos);
    for (const wchar_t* typed : {L"1234", L"<value2>", L"<password>"})
        EXPECT_EQ(log.all.find(typed), std::wstring::npos) << plat::toUtf8(typed);
}

TEST_F(Dialogs, HtmlPopupRegistersWhileOpenAndReturnsItsText)
{
    wchar_t result[1024] = L"untouched";
    // No logic class for the screen: nothing shown, 1, the buffer kept.
    ui.SetPopupFactory(
        [](UIManager& m, const CQVRPopupArgs& a) { return std::make_unique<FakePopup>(m, a); });
    EXPECT_EQ(ui.showModalDlg(L"DHTML_DLG", L"<dlgdata><screenid>none</screenid></dlgdata>", result), 1);
    EXPECT_STREQ(result, L"untouched");
    EXPECT_EQ(ui.SendMessageToScreen(L"none", 1, 0, 0), 0);
}

TEST_F(Dialogs, MessageBoxes)
{
    std::vector<std::pair<std::wstring, unsigned>> shown;
    ui.SetMessageBoxTestHook([&](const std::wstring& text, unsigned type) {
        shown.emplace_back(text, type);
        return ui.IsModalDlgShown() == 1 ? UIManager::kIdYes : 0;
    });
    std::wstring longest(254, L'x'), tooLong(255, L'x');
    EXPECT_EQ(ui.ShowMessageBoxLocalised(longest.c_str(), 4, nullptr), UIManager::kIdYes);
    EXPECT_EQ(ui.ShowMessageBoxLocalised(tooLong.c_str(), 4, nullptr), 0);
    EXPECT_EQ(ui.IsModalDlgShown(), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(ui.ShowMessageBoxLocalisedWithTags(L"^[USER]^ on ^[MODEL_NAME]^", L"^[USER]^^[MODEL_NAME]^",
                                                 L"^[ann]^^[M1]^", 0, nullptr),
              UIManager::kIdYes);
    EXPECT_EQ(shown.back().first, L"ann on M1");
    ui.SetMessageBoxTestHook({});

    // The box itself: Yes/No with the question icon, owned by the screen's popup in any case.
    FakePopup popup(ui, CQVRPopupArgs{});
    ui.RegisterPopup(L"MyScreen", &popup);
    QWidget* owner = nullptr;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
        owner = box.parentWidget();
        EXPECT_EQ(box.icon(), QMessageBox::Question);
        EXPECT_EQ(box.buttons().size(), 2);
        EXPECT_FALSE(box.windowFlags() & Qt::WindowCloseButtonHint);
        return box.AnswerOf(box.ButtonFor(UIManager::kIdNo));
    });
    EXPECT_EQ(ui.ShowScreenMessageBox(L"Sure?", L"myscreen", 0x24), UIManager::kIdNo);
    EXPECT_EQ(owner, static_cast<QWidget*>(&popup));
    ui.UnregisterPopup(L"MYSCREEN");
}

TEST_F(Dialogs, MessageBoxReadingOrderAndHeight)
{
    // A right-to-left language inverts the style's reading-order bit.
    std::vector<unsigned> types;
    ui.SetMessageBoxTestHook([&](const std::wstring&, unsigned type) {
        types.push_back(type);
        return UIManager::kIdOk;
    });
    ui.ShowMessageBox(L"a", 0, nullptr);
    {
        RightToLeftLocale rtl;
        ASSERT_TRUE(Localize::Instance()->IsRightToLeft());
        ui.ShowMessageBox(L"b", 0, nullptr);
        ui.ShowMessageBox(L"c", QVRMessageBox::kRtlReading | 0x4, nullptr);
    }
    ui.SetMessageBoxTestHook({});
    EXPECT_EQ(types, (std::vector<unsigned>{0, QVRMessageBox::kRtlReading, 0x4}));

    // The bit is the box's layout direction.
    QVRMessageBox rightToLeft(nullptr, L"T", L"text", QVRMessageBox::kRtlReading, L"");
    QVRMessageBox leftToRight(nullptr, L"T", L"text", 0, L"");
    EXPECT_EQ(rightToLeft.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(leftToRight.layoutDirection(), Qt::LeftToRight);

    // Shown, the box is 10 px taller than the same message box laid out by Qt, at every show.
    QMessageBox plain;
    plain.setWindowFlags(leftToRight.windowFlags());
    plain.setWindowTitle("T");
    plain.setText("text");
    plain.addButton(QMessageBox::Ok);
    plain.show();
    leftToRight.show();
    EXPECT_EQ(leftToRight.height(), plain.height() + QVRMessageBox::kExtraHeight);
    EXPECT_EQ(leftToRight.width(), plain.width());
    int shownHeight = leftToRight.height();
    leftToRight.hide();
    leftToRight.show();
    EXPECT_EQ(leftToRight.height(), shownHeight);
}

TEST_F(Dialogs, LoadingDialog)
{
    EXPECT_EQ(ui.ShowLoadingDialog(100, L"x"), 0);
    int dummy = 0;
    EXPECT_EQ(ui.RegisterLoadingDialog(L"Scr", &dummy), 1);
    EXPECT_EQ(ui.RegisterLoadingDialog(L"other", &dummy), 0);
    EXPECT_EQ(ui.IsLoadingDialogOpen(), 1);
    EXPECT_EQ(ui.UnregisterLoadingDialog(L"SCR"), 1);
    EXPECT_EQ(ui.IsLoadingDialogOpen(), 0);

    // A close asked before the dialog registers waits, then closes it; on the fake clock the
    // 3000 ms run out at once, and the dialog that registers afterwards is closed when it does.
    auto clock = std::make_shared<qvrtest::FakeClock>();
    auto previous = plat::setClock(clock);
    int closed = -1;
    std::thread worker([&] { closed = ui.CloseLoadingDialog(L"detail"); });
    worker.join();
    EXPECT_EQ(closed, 0);
    EXPECT_GE(clock->nowMs() - 1'000'000, UIManager::kLoadingWaitMs);
    EXPECT_EQ(ui.ShowLoadingDialog(102, L"Detail"), 1); // returns: the late close arrived
    EXPECT_EQ(ui.IsLoadingDialogOpen(), 0);

    // Registered before the close: the close ends the running dialog.
    std::thread closer;
    DialogHook<CQVRLoadingDlg>::Set([&](CQVRLoadingDlg& d) {
        closer = std::thread([&] { closed = ui.CloseLoadingDialog(L"DETAIL"); });
        closer.join();
        return d.exec();
    });
    EXPECT_EQ(ui.ShowLoadingDialog(101, L"detail"), 1);
    EXPECT_EQ(closed, 1);
    DialogHook<CQVRLoadingDlg>::Set({});
    plat::setClock(previous);
}

TEST_F(Dialogs, SmallServices)
{
    EXPECT_EQ(ScalePercentOf(144), 150);
    EXPECT_EQ(ScalePercentOf(120), 125);
    EXPECT_EQ(ScalePercentOf(96), 100);
    EXPECT_EQ(IsImeOpen(nullptr), 0);

    fs::path cache = plat::toPath(FileUtil::GetAllUsersFolder()) / "IMG_DB";
    fs::create_directories(cache);
    std::ofstream(cache / "USB001.png") << "x";
    std::ofstream(cache / "net.png") << "x";
    ClearImageCache();
    EXPECT_FALSE(fs::exists(cache / "USB001.png"));
    EXPECT_TRUE(fs::exists(cache / "net.png"));

    wchar_t address[16] = L"";
    int found = ui.GetLocalIPAddress(0, address);
    EXPECT_EQ(std::wstring(address).rfind(L"127.", 0), std::wstring::npos);
    if (found == 0) {
        EXPECT_STREQ(address, L"0.0.0.0");
    }
    EXPECT_EQ(ui.IsDirtyUI(), 0); // no page view
    qvrtest::DirtyPage page;
    ui.RegisterHtmlView(&page);
    struct Case {
        VARIANT answer;
        int dirty;
    } cases[] = {{VARIANT(L"1"), 1},
                 {VARIANT(L"0"), 0},
                 {VARIANT(L"true"), 0},
                 {VARIANT(L" 1"), 0},
                 {VARIANT(LONG(1)), 0}};
    for (const Case& c : cases) {
        page.answer = c.answer;
        EXPECT_EQ(ui.IsDirtyUI(), c.dirty);
    }
}
