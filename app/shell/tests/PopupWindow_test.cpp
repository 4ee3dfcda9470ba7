// The HTML popup window over a fake page: its registration, the caption, the size, OnPopupLoad,
// the page's EndDialog, the no-close flag and the pages it will show; the loading dialog's close by id.
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

#include "ConfigHome.h"
#include "UIManager.h"
#include "controls/CQVRLoadingDlg.h"
#include "controls/DialogHook.h"
#include "localization/Localize.h"
#include "localization/TranslatorFactory.h"
#include "plat/path.h"
#include "qvrtest/home.h"
#include "uimanager/CQVRPopupWindow.h"
#include "uimanager/ILogicClass.h"

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "uimanager_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

// A page that records what the window asks of it.
class FakePage : public PopupPage {
public:
    QWidget* Widget() override { return &label; }
    void Load(const std::wstring& page) override { loads.push_back(page); }
    IHtmlView::ScriptCall CallScript(const std::wstring& method, DISPPARAMS* params, VARIANT*) override
    {
        std::wstring call = method;
        for (UINT i = params != nullptr ? params->cArgs : 0; i > 0; --i)
            call += L"|" + params->rgvarg[i - 1].bstrVal.str();
        calls.push_back(call);
        return IHtmlView::ScriptCall::Done;
    }
    QLabel label{"page"};
    std::vector<std::wstring> loads;
    std::vector<std::wstring> calls;
};

// The screen's logic: its page for "popuptest", and the dialog data it was given.
class PopupLogic : public ILogicClass {
public:
    int initialize(const wchar_t* screenId, wchar_t* page) override
    {
        given = page;
        const std::wstring path = L"/pages/" + std::wstring(screenId) + L".html";
        std::copy(path.begin(), path.end(), page);
        page[path.size()] = 0;
        return 1;
    }
    int initLogicClass(IUIManager*) override { return 1; }
    int unInitLogicClass() override { return 1; }
    int OnShow(const wchar_t*, wchar_t*) override { return 1; }
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    int OnEvent(const wchar_t*, const wchar_t*, const wchar_t*, wchar_t*) override { return 0; }
    std::wstring given;
};

// A UI manager whose popups are windows over fake pages.
struct Popups : ::testing::Test {
    void SetUp() override
    {
        app();
        ui.RegisterLogicClass(L"popuptest", &logic);
        CQVRPopupWindow::Install(ui, [this](const std::wstring&) {
            auto page = std::make_unique<FakePage>();
            pages.push_back(page.get());
            return page;
        });
    }
    void TearDown() override { DialogHook<CQVRPopupWindow>::Set({}); }
    // Opens the popup of the dialog data; the hook plays the user and the page.
    int open(const std::wstring& data, std::function<int(CQVRPopupWindow&)> hook, wchar_t* result)
    {
        DialogHook<CQVRPopupWindow>::Set(std::move(hook));
        return ui.showModalDlg(L"dhtml_dlg", data.c_str(), result);
    }
    qvrtest::TempHome home;
    UIManager ui;
    PopupLogic logic;
    std::vector<FakePage*> pages;
};

} // namespace

TEST_F(Popups, RegisteredWhileOpenEndedByThePageWithItsTexts)
{
    wchar_t result[1024] = L"";
    std::wstring longData(1500, L'd');
    bool reached = false;
    std::vector<std::wstring> loads;
    open(
        L"<dlgdata><screenid>PopupTest</screenid><data>" + longData + L"</data></dlgdata>",
        [&](CQVRPopupWindow& w) {
            EXPECT_EQ(w.Page(), pages.back());
            EXPECT_EQ(pages.back()->loads, std::vector<std::wstring>{L"/pages/PopupTest.html"});
            reached = ui.SendMessageToScreen(L"POPUPTEST", 0, 0, 0) == 0 &&
                      ui.EndDialog(L"popuptest", L"one", 1) == 1 &&
                      ui.EndDialog(L"PopupTest", L"two", 1) == 1;
            // A navigation elsewhere is refused; the popup's own page may load again.
            w.Navigate(L"http://elsewhere.example/");
            w.Navigate(L"/pages/PopupTest.html");
            loads = pages.back()->loads;
            return w.exec();
        },
        result);
    EXPECT_TRUE(reached);
    EXPECT_STREQ(result, L"onetwo");
    EXPECT_EQ(loads, (std::vector<std::wstring>{L"/pages/PopupTest.html", L"/pages/PopupTest.html"}));
    // The logic class had the whole dialog data, however long.
    EXPECT_NE(logic.given.find(longData + L"</data>"), std::wstring::npos);
    EXPECT_EQ(ui.EndDialog(L"popuptest", L"late", 1), 0); // gone with the window

    // No logic class for the screen: nothing is shown and the buffer stays.
    wchar_t untouched[16] = L"kept";
    bool shown = false;
    open(
        L"<dlgdata><screenid>nobody</screenid></dlgdata>", [&](CQVRPopupWindow&) { return shown = true; },
        untouched);
    EXPECT_FALSE(shown);
    EXPECT_STREQ(untouched, L"kept");
}

TEST_F(Popups, CaptionSizeAndPopupLoad)
{
    std::wstring oem = plat::toWide(home.root() / "oem.xml");
    std::ofstream(home.root() / "oem.xml")
        << R"(<oem><properties><property name="title" value="Calder Scan"/></properties></oem>)";
    ui.UseOemDescription(oem);
    wchar_t result[64] = L"";
    struct Case {
        std::wstring localize, title, caption;
        int width, height;
        QSize wanted;
    } cases[] = {
        {L"0", L"Summary", L"Summary", 401, 300, QSize(401, 300)},
        {L"0", L"^[oem.properties.title]^", L"Calder Scan", 0, 0, QSize(320, 240)},
    };
    for (const Case& c : cases) {
        open(
            L"<dlgdata><screenid>popuptest</screenid><localizetitle>" + c.localize +
                L"</localizetitle><data>hello</data></dlgdata>",
            [&](CQVRPopupWindow& w) {
                w.show();
                QApplication::processEvents();
                const QRect before = w.frameGeometry();
                w.OnDocumentComplete(c.title, c.width, c.height);
                const QRect after = w.frameGeometry();
                EXPECT_EQ(w.windowTitle().toStdWString(), c.caption);
                // Each edge moved by half the difference, rounded toward zero.
                const int dx = (c.wanted.width() - before.width()) / 2;
                EXPECT_EQ(after.left(), before.left() - dx);
                EXPECT_EQ(after.width(), before.width() + 2 * dx);
                EXPECT_EQ(pages.back()->calls, std::vector<std::wstring>{L"OnPopupLoad|hello"});
                return 1;
            },
            result);
    }
    EXPECT_EQ(CQVRPopupDlg::SizeAround({0, 0, 100, 100}, 321, 240),
              (CQVRPopupDlg::Rect{-110, -70, 210, 170}));
}

TEST_F(Popups, LocalizedTitleUnlessAskedNot)
{
    struct Marker : ITranslator {
        bool Translate(const std::wstring& text, std::wstring& out, int) override
        {
            out = L"~" + text;
            return true;
        }
        void Initialize(const std::wstring&) override {}
        void SetLocale(const std::wstring& l) override { m_targetLocale = l; }
    };
    ConfigHome config{
        uiSection("<Localize><locale>fr</locale><translator type=\"commonlocalize\"/></Localize>")};
    TranslatorFactory::Register(L"commonlocalize", [] { return std::make_unique<Marker>(); });
    Localize::DestroyInstance();
    wchar_t result[64] = L"";
    for (const wchar_t* localize : {L"1", L"0", L"yes"}) {
        std::wstring caption;
        open(
            std::wstring(L"<dlgdata><screenid>popuptest</screenid><localizetitle>") + localize +
                L"</localizetitle></dlgdata>",
            [&](CQVRPopupWindow& w) {
                w.OnDocumentComplete(L"About", 300, 200);
                caption = w.windowTitle().toStdWString();
                return 1;
            },
            result);
        EXPECT_EQ(caption, std::wstring(localize) == L"0" ? L"About" : L"~About") << localize;
    }
    TranslatorFactory::Register(L"commonlocalize", {});
    Localize::DestroyInstance();
}

TEST_F(Popups, NoCloseIgnoresKeysButNotACloseRequest)
{
    wchar_t result[64] = L"x";
    int code = -1;
    bool stayed = false;
    DialogHook<CQVRPopupWindow>::Set([&](CQVRPopupWindow& w) {
        EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
        QTimer::singleShot(0, &w, [&] {
            w.accept();
            w.reject();
            stayed = w.isVisible();
            w.close();
        });
        return code = w.exec();
    });
    ui.ShowDHtmlDialog(nullptr, L"<dlgdata><screenid>popuptest</screenid></dlgdata>", result, true);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(code, CQVRPopupWindow::kIdCancel);
    EXPECT_STREQ(result, L"");

    // Without the flag Escape ends it.
    DialogHook<CQVRPopupWindow>::Set([&](CQVRPopupWindow& w) {
        QTimer::singleShot(0, &w, [&] { w.reject(); });
        return code = w.exec();
    });
    ui.ShowDHtmlDialog(nullptr, L"<dlgdata><screenid>popuptest</screenid></dlgdata>", result, false);
    EXPECT_EQ(code, CQVRPopupWindow::kIdCancel);
}

// A page's logic closing its popup by the close request (as the Eco page's custom popup's Cancel
// does) ends the popup's modal run, so the main window takes clicks again.
TEST_F(Popups, CloseRequestOfTheLogicEndsThePopup)
{
    wchar_t result[64] = L"x";
    int code = -1;
    DialogHook<CQVRPopupWindow>::Set([&](CQVRPopupWindow& w) {
        QTimer::singleShot(
            0, &w, [&] { ui.SendMessageToScreen(L"popuptest", CQVRPopupWindow::kCloseMessage, 0, 0); });
        // A popup the request did not end would be ended by this later, failing the test.
        QTimer::singleShot(5000, &w, [&w] { w.done(99); });
        return code = w.exec();
    });
    ui.ShowDHtmlDialog(nullptr, L"<dlgdata><screenid>popuptest</screenid></dlgdata>", result, false);
    EXPECT_EQ(code, CQVRPopupWindow::kIdCancel);
}

TEST_F(Popups, TwoPopupsOfOneIdEachStayReachable)
{
    CQVRPopupArgs args;
    args.screenId = L"popuptest";
    auto first = std::make_unique<CQVRPopupWindow>(
        ui, args, [](const std::wstring&) { return std::make_unique<FakePage>(); });
    {
        CQVRPopupWindow second(ui, args, [](const std::wstring&) { return std::make_unique<FakePage>(); });
        EXPECT_EQ(ui.EndDialog(L"popuptest", L"b", 1), 1);
        std::wstring text;
        second.GetReturnText(text);
        EXPECT_EQ(text, L"b"); // the later one is reached
    }
    EXPECT_EQ(ui.EndDialog(L"PopupTest", L"a", 1), 1); // the earlier one is still there
    std::wstring text;
    first->GetReturnText(text);
    EXPECT_EQ(text, L"a");
    first->show();
    QApplication::processEvents();
    std::filesystem::path dir = qEnvironmentVariableIsSet("QVR_SCREENSHOT_DIR")
                                    ? std::filesystem::path(qgetenv("QVR_SCREENSHOT_DIR").toStdString())
                                    : std::filesystem::path(QVR_SCREENSHOT_DIR);
    std::filesystem::create_directories(dir);
    first->grab().save(QString::fromStdString((dir / "CQVRPopupDlg.png").string()));
    first.reset();
    EXPECT_EQ(ui.EndDialog(L"popuptest", L"c", 1), 0);
}

TEST_F(Popups, LoadingDialogClosesOnlyForItsOwnId)
{
    int other = -1, own = -1;
    std::thread worker;
    DialogHook<CQVRLoadingDlg>::Set([&](CQVRLoadingDlg& d) {
        worker = std::thread([&] {
            other = ui.CloseLoadingDialog(L"HOME_UI_PROGRESS");
            own = ui.CloseLoadingDialog(L"detail_info_progress");
        });
        return d.exec();
    });
    EXPECT_EQ(ui.ShowLoadingDialog(101, L"DETAIL_INFO_PROGRESS"), 1);
    worker.join();
    DialogHook<CQVRLoadingDlg>::Set({});
    EXPECT_EQ(other, 0);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(ui.IsLoadingDialogOpen(), 0);
}
