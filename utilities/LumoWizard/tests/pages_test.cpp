// The wizard's page stack and commands with the Lumora stand-ins: functions, Next chains, Back and
// Home, the fallback commands of the frame buttons and what the frame shows of the top page.
#include "CLumoAbout.h"
#include "CLumoWizard.h"
#include "WizardLab.h"
#include "controls/DialogHook.h"
#include "controls/QVRMessageBox.h"
#include "lumora/standins.h"
#include "plat/library.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace sd = lumora::standin;
using lumotest::Lab;

const GUID* group()
{
    return &lumora::kCommandGroup;
}

bool called(const std::wstring& call)
{
    const auto& calls = sd::Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

std::wstring text(const GUID& g)
{
    wchar_t buf[40];
    StringFromGUID2(g, buf, 40);
    return buf;
}

// A wizard with both engines and its home page.
class Pages : public ::testing::Test {
protected:
    void SetUp() override
    {
        sd::Reset();
        sd::RegisterClasses();
        sd::PageAnswers& scan = sd::Answers(lumora::CLSID_ScanPage);
        scan.title = L"Scan settings";
        scan.status = {{2001, 3}, {2004, 3}, {2005, 1}, {2006, 3}};
        scan.names = {{2004, L"Preview"}, {2006, L"Back"}};
        scan.statusTexts = {{2006, std::wstring(1, wchar_t(2013))}};
        scan.exec = {{2004, S_OK}};
        for (const CLSID& c : {lumora::CLSID_QuickScanPage, lumora::CLSID_SendFaxPage}) {
            sd::Answers(c).status = {{2001, 3}, {2004, 3}};
            sd::Answers(c).title = c == lumora::CLSID_SendFaxPage ? L"Fax page" : L"Quick page";
        }

        wizard = std::make_unique<lumo::CLumoWizard>();
        ASSERT_TRUE(wizard->InitDialog());
        sd::Calls().clear();
    }
    void TearDown() override
    {
        wizard.reset();
        sd::UnregisterClasses();
        sd::Reset();
    }
    HRESULT exec(DWORD id, VARIANT* input = nullptr) { return wizard->Exec(group(), id, 0, input, nullptr); }
    QPushButton* button(int id) { return wizard->findChild<QPushButton*>(QString::number(id)); }
    QWidget* page(const char* name) { return wizard->findChild<QWidget*>(name); }

    Lab lab{"en-US"};
    std::unique_ptr<lumo::CLumoWizard> wizard;
};

TEST_F(Pages, FuncOneOnTheHomePageSearchesThroughItsFallback)
{
    EXPECT_EQ(button(2004)->text(), "Search");
    EXPECT_FALSE(button(2004)->isHidden());
    EXPECT_TRUE(button(2005)->isHidden());
    EXPECT_TRUE(button(2001)->isHidden()); // invisible on the home page
    EXPECT_EQ(exec(2004), S_OK);
    EXPECT_TRUE(called(L"ScanEngine Exec 2204"));

}

TEST_F(Pages, NextFillsTheChainAndBackReturns)
{
    ASSERT_EQ(exec(2052), S_OK);
    EXPECT_TRUE(called(L"Scan style 1"));
    EXPECT_TRUE(called(L"Scan Load scan"));
    EXPECT_EQ(wizard->CurrentRow(), 1);
    EXPECT_EQ(wizard->ChainPosition(), 0);
    EXPECT_TRUE(page("103")->isHidden());
    EXPECT_FALSE(page("Scan")->isHidden());
    EXPECT_EQ(button(2004)->text(), "Preview");
    EXPECT_FALSE(button(2005)->isHidden());
    EXPECT_FALSE(button(2005)->isEnabled()); // supported, not enabled

    plat::com::SafeArray chain(VT_BSTR);
    for (const std::wstring& s : {text(lumora::CLSID_QuickScanPage), std::wstring(L"7"),
                                  text(lumora::CLSID_SendFaxPage), std::wstring(L"8")})
        chain.append(VARIANT(s));
    VARIANT input(std::move(chain));
    ASSERT_EQ(exec(2014, &input), S_OK);
    EXPECT_EQ(lumo::FunctionTable()[1][1].style, L"7");
    EXPECT_EQ(lumo::FunctionTable()[1][2].clsid, text(lumora::CLSID_SendFaxPage));
    EXPECT_TRUE(called(L"QuickScan style 7"));
    EXPECT_EQ(wizard->ChainPosition(), 1);
    EXPECT_TRUE(page("Scan")->isHidden());

    ASSERT_EQ(exec(2014), S_OK);
    EXPECT_TRUE(called(L"SendFax style 8"));
    EXPECT_TRUE(called(L"SendFax Load scan")); // later pages work with the scan engine
    EXPECT_EQ(wizard->ChainPosition(), 2);
    EXPECT_EQ(wizard->PageCount(), 4u);
    wizard->show();
    lumotest::screenshot(wizard.get(), "lumowizard_function_third_page");

    ASSERT_EQ(exec(2013), S_OK);
    EXPECT_TRUE(called(L"SendFax Load null"));
    EXPECT_TRUE(called(L"SendFax SetSite null"));
    EXPECT_EQ(wizard->ChainPosition(), 1);
    EXPECT_FALSE(page("QuickScan")->isHidden());
    EXPECT_EQ(page("SendFax"), nullptr);

    ASSERT_EQ(exec(2001), S_OK);
    EXPECT_EQ(wizard->PageCount(), 1u);
    EXPECT_FALSE(page("103")->isHidden());
    EXPECT_EQ(exec(2013), S_OK); // Back on the home page only refreshes
    EXPECT_EQ(wizard->PageCount(), 1u);
}

TEST_F(Pages, NextWithoutAPageClassChangesNothing)
{
    ASSERT_EQ(exec(2056), S_OK);
    EXPECT_EQ(exec(2014), CO_E_CLASSSTRING); // pair 1 is empty until a page fills it
    EXPECT_EQ(wizard->PageCount(), 2u);
    EXPECT_EQ(wizard->ChainPosition(), 0);
}

TEST_F(Pages, SendFaxGetsTheScannedFileInTheSendEngine)
{
    VARIANT temp(L"/tmp/scan-0001.tif");
    ASSERT_EQ(sd::Engine(lumora::CLSID_ScanEngine)->Write(L"scan.temp", &temp), S_OK);
    ASSERT_EQ(exec(2055), S_OK);
    VARIANT copied;
    ASSERT_EQ(sd::Engine(lumora::CLSID_SendEngine)->Read(L"scan.temp", &copied, nullptr), S_OK);
    EXPECT_EQ(copied.bstrVal, L"/tmp/scan-0001.tif");
    EXPECT_TRUE(called(L"SendFax Load send"));
    EXPECT_TRUE(called(L"SendFax style 6"));
}

TEST_F(Pages, AnUnregisteredPageLeavesTheHomePage)
{
    plat::com::unregisterClass(lumora::CLSID_QuickScanPage);
    EXPECT_EQ(exec(2051), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(wizard->PageCount(), 1u);
    EXPECT_EQ(wizard->CurrentRow(), -1);
    EXPECT_EQ(wizard->ChainPosition(), -1);
    EXPECT_FALSE(page("103")->isHidden());
}

TEST_F(Pages, FrameButtonsGoToThePageFirstAndFallBack)
{
    ASSERT_EQ(exec(2052), S_OK);
    sd::Calls().clear();
    EXPECT_EQ(exec(2004), S_OK); // the page takes it
    EXPECT_TRUE(called(L"Scan Exec 2004"));
    EXPECT_EQ(wizard->PageCount(), 2u);
    EXPECT_EQ(exec(2006), S_OK); // refused: its fallback 2013 takes the page off
    EXPECT_TRUE(called(L"Scan Exec 2006"));
    EXPECT_EQ(wizard->PageCount(), 1u);
    EXPECT_EQ(exec(2005), OLECMDERR_E_DISABLED); // the home page has no Func2
}

TEST_F(Pages, HomeLaterGoesHomeWhenTheMessageComes)
{
    ASSERT_EQ(exec(2053), S_OK);
    ASSERT_EQ(exec(2011), S_OK);
    EXPECT_EQ(wizard->PageCount(), 2u);
    plat::dispatchMessages();
    EXPECT_EQ(wizard->PageCount(), 1u);
}

TEST_F(Pages, UpdateWithFlagFourMovesOnAndPagesHearIt)
{
    plat::com::SafeArray chain(VT_BSTR);
    chain.append(VARIANT(text(lumora::CLSID_QuickScanPage)));
    chain.append(VARIANT(L"4"));
    VARIANT input(std::move(chain));
    ASSERT_EQ(exec(2054), S_OK);
    ASSERT_EQ(exec(2014, &input), S_OK);
    ASSERT_EQ(exec(2013), S_OK);
    sd::Calls().clear();
    ASSERT_EQ(wizard->Update(static_cast<DWORD>(wizard->Handle()), 4 | 1, 0), S_OK);
    EXPECT_TRUE(called(L"QuickScan style 4"));
    EXPECT_TRUE(called(L"Scan Update 1"));
    EXPECT_TRUE(called(L"QuickScan Update 1"));
    EXPECT_EQ(wizard->ChainPosition(), 1);
}

struct StatusCase {
    const char* name;
    ULONG count;
    ULONG id;
    DWORD textKind;
    ULONG textBuffer;
    HRESULT result;
    DWORD flags;
};

TEST_F(Pages, QueryStatusAnswers)
{
    const StatusCase cases[] = {
        {"own command", 1, 2012, 0, 0, S_OK, 3},
        {"function", 1, 2056, 0, 0, S_OK, 3},
        {"unknown number left as given", 1, 3000, 0, 0, S_OK, 0x20},
        {"routed to the home page", 1, 2004, 0, 0, S_OK, 3},
        {"name of one command", 1, 2004, OLECMDTEXTF_NAME, 20, S_OK, 3},
        {"text for two commands", 2, 2004, OLECMDTEXTF_NAME, 20, E_UNEXPECTED, 0x20},
        {"text with no room", 1, 2004, OLECMDTEXTF_NAME, 0, E_UNEXPECTED, 0x20},
        {"text of another kind", 1, 2004, 4, 20, E_UNEXPECTED, 0x20},
    };
    for (const StatusCase& c : cases) {
        OLECMD commands[2] = {{c.id, 0x20}, {c.id, 0x20}};
        wchar_t buf[20] = {};
        OLECMDTEXT t{c.textKind, 0, c.textBuffer, buf};
        EXPECT_EQ(wizard->QueryStatus(group(), c.count, commands, c.textKind ? &t : nullptr), c.result) << c.name;
        EXPECT_EQ(commands[0].cmdf, c.flags) << c.name;
    }
    OLECMD c{2004, 0};
    wchar_t buf[20] = {};
    OLECMDTEXT t{OLECMDTEXTF_NAME, 0, 20, buf};
    ASSERT_EQ(wizard->QueryStatus(group(), 1, &c, &t), S_OK);
    EXPECT_EQ(std::wstring(buf), L"Search");
    EXPECT_EQ(wizard->QueryStatus(group(), 1, nullptr, nullptr), E_POINTER);

    const GUID other = plat::com::guid("{00000000-0000-4500-1100-000000000071}");
    EXPECT_EQ(wizard->QueryStatus(&other, 1, &c, nullptr), OLECMDERR_E_UNKNOWNGROUP);
    EXPECT_EQ(wizard->Exec(&other, 2013, 0, nullptr, nullptr), OLECMDERR_E_UNKNOWNGROUP);

    wizard->ShutDownPages();
    OLECMD routed{2004, 0};
    EXPECT_EQ(wizard->QueryStatus(group(), 1, &routed, nullptr), OLECMDERR_E_NOTSUPPORTED);
    EXPECT_EQ(exec(2004), OLECMDERR_E_NOTSUPPORTED);
    OLECMD own{2013, 0};
    buf[0] = L'x';
    OLECMDTEXT emptied{OLECMDTEXTF_NAME, 0, 20, buf};
    EXPECT_EQ(wizard->QueryStatus(group(), 1, &own, &emptied), S_OK);
    EXPECT_EQ(buf[0], L'\0'); // no page: the text is emptied
}

TEST_F(Pages, OnlyTheThemeServiceIsServed)
{
    ComPtr<IUnknown> out;
    EXPECT_EQ(wizard->QueryService(lumora::CLSID_ThemeService, IUnknown::iid, nullptr), E_INVALIDARG);
    EXPECT_EQ(wizard->QueryService(lumora::CLSID_ScanEngine, IUnknown::iid, out.putVoid()), E_NOINTERFACE);
}

} // namespace

namespace {

bool hasColour(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
    return false;
}

TEST_F(Pages, TheHeaderShowsTheBreadcrumbWithTheLastTitleBold)
{
    sd::Answers(lumora::CLSID_ScanPage).label = L"Scan";
    ASSERT_EQ(exec(2052), S_OK);
    plat::com::SafeArray chain(VT_BSTR);
    for (const std::wstring& s : {text(lumora::CLSID_QuickScanPage), std::wstring(L"1"),
                                  text(lumora::CLSID_SendFaxPage), std::wstring(L"1")})
        chain.append(VARIANT(s));
    VARIANT input(std::move(chain));
    ASSERT_EQ(exec(2014, &input), S_OK);
    ASSERT_EQ(exec(2014), S_OK);
    EXPECT_EQ(wizard->FunctionLabel(), "Scan");
    const auto texts = wizard->HeaderTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "Scan settings > ");
    EXPECT_FALSE(texts[0].bold);
    EXPECT_EQ(texts[0].colour, QColor(0x8C, 0x8C, 0x8C));
    EXPECT_EQ(texts[1].text, "Quick page > ");
    EXPECT_EQ(texts[2].text, "Fax page");
    EXPECT_TRUE(texts[2].bold);
    EXPECT_EQ(texts[2].colour, QColor(0x5A, 0x5A, 0x5A));
    QWidget* header = wizard->findChild<QWidget*>("2007");
    lumotest::screenshot(header, "lumowizard_header_breadcrumb");
    EXPECT_TRUE(hasColour(header->grab().toImage(), qRgb(0x5A, 0x5A, 0x5A)));

    const QFontMetrics m(header->font());
    const int room = m.horizontalAdvance("one two...");
    EXPECT_EQ(lumo::CutAtWord("one two three four", m, room), "one two...");
    EXPECT_EQ(lumo::CutAtWord("one two", m, room), "one two");
}

TEST_F(Pages, TheStatusStripShowsTheGreenDotWhenTheScannerIsReady)
{
    VARIANT name(L"Scanner A");
    sd::Engine(lumora::CLSID_ScanEngine)->Write(L"scan.name", &name);
    QWidget* strip = wizard->findChild<QWidget*>("2009");
    VARIANT initTrue(true);
    sd::Engine(lumora::CLSID_ScanEngine)->Write(L"scan.init", &initTrue);
    QImage ready = strip->grab().toImage();
    EXPECT_TRUE(hasColour(ready, qRgb(0x22, 0xB1, 0x4C)));
    EXPECT_TRUE(hasColour(ready, qRgb(0x5A, 0x5A, 0x5A)));
    lumotest::screenshot(strip, "lumowizard_status_ready");
    VARIANT initFalse(false);
    sd::Engine(lumora::CLSID_ScanEngine)->Write(L"scan.init", &initFalse);
    QImage notReady = strip->grab().toImage();
    EXPECT_FALSE(hasColour(notReady, qRgb(0x22, 0xB1, 0x4C)));
    EXPECT_TRUE(hasColour(notReady, qRgb(0xA0, 0xA0, 0xA0)));
}

TEST_F(Pages, PicturesShiftWhenPressedAndNotWhenDisabled)
{
    auto* home = wizard->findChild<QPushButton*>("2001");
    home->show();
    home->setEnabled(true);
    const QImage normal = home->grab().toImage();
    home->setDown(true);
    const QImage pressed = home->grab().toImage();
    EXPECT_NE(normal, pressed);
    EXPECT_EQ(normal.copy(2, 2, 20, 20), pressed.copy(3, 3, 20, 20));
    home->setDown(false);
    home->setEnabled(false);
    const QImage disabled = home->grab().toImage();
    home->setDown(true);
    EXPECT_EQ(home->grab().toImage(), disabled);
    EXPECT_NE(disabled, normal);
}

TEST_F(Pages, TheThemeServiceColoursTheFace)
{
    sd::SetThemeColour(0x00332211);
    EXPECT_EQ(wizard->FaceColour(), QColor(0x11, 0x22, 0x33));
    ComPtr<IUnknown> theme;
    EXPECT_EQ(wizard->QueryService(lumora::CLSID_ThemeService, IUnknown::iid, theme.putVoid()), S_OK);

    sd::Calls().clear();
    plat::com::unregisterClass(lumora::CLSID_ThemeService);
    lumo::CLumoWizard plain;
    ASSERT_TRUE(plain.InitDialog());
    EXPECT_EQ(plain.FaceColour(), plain.palette().color(QPalette::Button));
    EXPECT_EQ(plain.QueryService(lumora::CLSID_ThemeService, IUnknown::iid, theme.putVoid()), E_NOINTERFACE);
}

TEST(Theme, TheWizardTellsTheServiceItsWindowAndButtons)
{
    Lab lab("en-US");
    sd::Reset();
    sd::RegisterClasses();
    {
        lumo::CLumoWizard w;
        ASSERT_TRUE(w.InitDialog());
        const std::vector<std::wstring> expected = {L"Theme Window", L"Theme Themes 1", L"Theme Themes 0",
                                                    L"Theme Themes 1", L"Theme Themes 2"};
        std::vector<std::wstring> theme;
        for (const std::wstring& c : sd::Calls())
            if (c.rfind(L"Theme ", 0) == 0)
                theme.push_back(c);
        EXPECT_EQ(theme, expected);
        EXPECT_EQ(w.WindowFromId(w.WindowId(&w)), &w);
        QWidget* func2 = w.findChild<QWidget*>("2005");
        EXPECT_EQ(w.WindowFromId(w.WindowId(func2)), func2);
        EXPECT_EQ(w.WindowFromId(12345), nullptr);
    }
    sd::UnregisterClasses();
    sd::Reset();
}

} // namespace

namespace {

TEST_F(Pages, InfoShowsTheAboutBoxWithVersionAndNotice)
{
    bool shown = false;
    DialogHook<lumo::CLumoAbout>::Set([&](lumo::CLumoAbout& about) {
        shown = true;
        about.show();
        EXPECT_EQ(about.size(), QSize(356, 355));
        const QString version = QString::fromStdWString(L"Version 1.0.0.0 (" + lumo::BuildDateText() + L")");
        EXPECT_TRUE(about.Text().startsWith(version + "\n")) << about.Text().toStdString();
        EXPECT_TRUE(about.Text().endsWith(QString::fromStdWString(lumo::LegalCopyright())));
        auto* ok = about.findChild<QPushButton*>("1");
        EXPECT_EQ(ok->geometry().top(), 355 - 42);
        EXPECT_EQ(ok->geometry().left(), 356 / 2 - ok->width() / 2);
        auto* face = about.findChild<QLabel*>("651");
        EXPECT_EQ(face->pixmap().size(), QSize(356, 355));
        EXPECT_FALSE(about.RightToLeftReading());
        lumotest::screenshot(&about, "lumowizard_about");
        return 1;
    });
    EXPECT_EQ(exec(2002), S_OK);
    DialogHook<lumo::CLumoAbout>::Set({});
    EXPECT_TRUE(shown);
}

TEST_F(Pages, QuestionsGoToTheMessageServiceWithARealPlaceForItsAnswer)
{
    sd::SetMessageAnswer(7);
    EXPECT_EQ(lumo::AskUser(wizard.get(), wizard->WindowId(wizard.get()), L"Close?", 4), 7);
    EXPECT_TRUE(called(L"Message 4 Close?"));

    plat::com::unregisterClass(lumora::CLSID_MessageService);
    QString caption;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
        caption = box.windowTitle();
        return 6;
    });
    EXPECT_EQ(lumo::AskUser(wizard.get(), wizard->WindowId(wizard.get()), L"Close?", 4), 6);
    DialogHook<QVRMessageBox>::Set({});
    EXPECT_EQ(caption, "Lumora");
}

TEST(About, HebrewMirrorsTheBoxAndReadsRightToLeft)
{
    Lab lab;
    Lab::language(L"Hebrew", L"he-IL", 1);
    Lab::currentLanguage(L"Hebrew");
    lumo::CLumoAbout about(nullptr);
    EXPECT_EQ(about.layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(about.RightToLeftReading());
}

TEST(About, WithoutTheMultilingualLibraryTheDateIsTheShortForm)
{
    Lab lab;
    const QDate built = lumo::BuildDate();
    ASSERT_TRUE(built.isValid());
    EXPECT_EQ(lumo::BuildDateText(), QLocale().toString(built, QLocale::ShortFormat).toStdWString());
    // With the multilingual library beside the program, the date is the one it writes.
    Lab withLibrary("en-US");
    plat::SharedLibrary mui;
    ASSERT_TRUE(mui.load(QVR_ORVELMUI_TESTLANGS));
    using Convert = int (*)(int, int, int, int, wchar_t*);
    const auto convert = mui.function<Convert>("OrvelconvertLocaleDateW");
    ASSERT_NE(convert, nullptr);
    wchar_t text[64] = {};
    ASSERT_EQ(convert(built.year(), built.month(), built.day(), 64, text), 1);
    EXPECT_EQ(lumo::BuildDateText(), std::wstring(text));
}

} // namespace
