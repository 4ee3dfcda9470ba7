// The application box panel over a configuration store: pages, presses, removal, merging after the
// management dialog, tooltips and the right-to-left layout.
#include "AppBoxFixture.h"
#include "FakeDialogHost.h"
#include "screenshot.h"

#include "appboxpanel/CCommonFormView.h"
#include "common/FileUtil.h"
#include "controls/CQVRImageButton.h"
#include "controls/CToolBarEx.h"
#include "kit/CButtonST.h"
#include "uimanager/MainWindowEvent.h"

#include "TestApp.h"
#include "plat/path.h"
#include "qvrtest/home.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace appboxtest;

namespace {

using Names = std::vector<std::wstring>;

// A built-in named `name` with its requirement on a file that holds while the file is there.
std::string builtinNeeding(const std::string& name, const std::filesystem::path& file)
{
    return builtin(name, name, "<reqmnt type=\"FileExist\" param=\"" + file.string() + "\"/>");
}

// Replaces the installed built-in list.
void setBuiltins(const std::string& functions)
{
    std::wstring value = plat::fromUtf8("<commonfunctions>" + functions + "</commonfunctions>");
    UIConfigMgr::Instance()->SetConfigData(L"UI", L"commonfunctions", value);
}

// Built-ins N01 ... Nn, without requirements.
std::string numbered(int n)
{
    std::string out;
    for (int i = 1; i <= n; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "N%02d", i);
        out += builtin(name, name);
    }
    return out;
}

class CommonFormViewTest : public ::testing::Test {
protected:
    // The panel over the store, `width` wide, its labels measured from the table (130 when absent).
    void open(const std::string& functions, int width = 1000, std::map<std::wstring, int> widths = {})
    {
        view.reset();
        store.reset();
        store = std::make_unique<Store>(functions);
        view = std::make_unique<CCommonFormView>();
        view->resize(width, 100);
        view->SetTextWidthMeasure([widths](const std::wstring& name) {
            auto it = widths.find(name);
            return it != widths.end() ? it->second : 130;
        });
        view->OnInitialUpdate();
        view->show();
    }
    // The names of the current page, in button order.
    Names page() const
    {
        Names out;
        for (const auto& [k, entry] : view->PageMap())
            out.push_back(entry->name);
        return out;
    }
    // The names of every page from the first, turning the pages with the next button.
    std::vector<Names> allPages()
    {
        std::vector<Names> pages{page()};
        while (view->NextButton()->isVisibleTo(view.get())) {
            view->NextButton()->click();
            pages.push_back(page());
        }
        return pages;
    }
    // Presses the button of page key k.
    void press(int k) { view->ToolBar()->ButtonAt(2 * k)->click(); }

    ScopedTestApp app;
    FakeDialogHost host;
    std::unique_ptr<Store> store;
    std::unique_ptr<CCommonFormView> view;
};

TEST_F(CommonFormViewTest, ButtonsThatFitTheWidth)
{
    struct Case {
        int width;
        int entries;
        int perPage;
        int pages;
    } cases[] = {
        {1000, 6, 4, 2}, // 4 x 200 = 800 < 1000; a fifth would make 1000
        {1001, 6, 5, 2},
        {150, 3, 1, 3},      // too narrow for one: still one a page
        {100000, 25, 20, 2}, // never more than the 20 commands of a page
    };
    for (const Case& c : cases) {
        open(numbered(c.entries), c.width);
        EXPECT_EQ(view->ButtonsPerPage(), c.perPage) << c.width;
        EXPECT_EQ(view->PageCount(), c.pages) << c.width;
        EXPECT_EQ(view->ToolBar()->GetButtonCount(), 2 * c.perPage);
        EXPECT_EQ(view->NextButton()->isVisibleTo(view.get()), c.pages > 1);
        EXPECT_FALSE(view->PreviousButton()->isVisibleTo(view.get()));
    }
    // Every entry of the 25 shows once: 20, then 5 whose commands all run.
    std::vector<Names> pages = allPages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1], (Names{L"N21", L"N22", L"N23", L"N24", L"N25"}));
    EXPECT_EQ(view->ToolBar()->m_ToolBarInfo[8].tbinfo.idCommand, 32801);
}

TEST_F(CommonFormViewTest, PagesOfDifferentSizesSkipAndRepeatNothing)
{
    // Three long labels fill page 1 (3 x 320 = 960); the short ones after them fit five a page.
    std::map<std::wstring, int> widths{{L"N01", 250}, {L"N02", 250}, {L"N03", 250}};
    for (const wchar_t* name : {L"N04", L"N05", L"N06", L"N07", L"N08", L"N09", L"N10"})
        widths[name] = 120;
    open(numbered(10), 1000, widths);
    EXPECT_EQ(view->PageCount(), 4); // the first estimate: 10 entries, 3 a page
    std::vector<Names> pages = allPages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], (Names{L"N01", L"N02", L"N03"}));
    EXPECT_EQ(pages[1], (Names{L"N04", L"N05", L"N06", L"N07", L"N08"}));
    EXPECT_EQ(pages[2], (Names{L"N09", L"N10"}));
    EXPECT_EQ(view->PageCount(), 3);
    EXPECT_TRUE(view->PreviousButton()->isVisibleTo(view.get()));
    view->PreviousButton()->click();
    EXPECT_EQ(page(), pages[1]);
    view->PreviousButton()->click();
    EXPECT_EQ(page(), pages[0]);
    EXPECT_FALSE(view->PreviousButton()->isVisibleTo(view.get()));
}

TEST_F(CommonFormViewTest, EntriesThatCannotStartAreReportedAndLeave)
{
    const std::filesystem::path needed = qvrtest::currentHome().root() / "needed";
    std::ofstream(needed) << "x";
    const std::filesystem::path program = qvrtest::currentHome().root() / "gone.sh";
    std::ofstream(program) << "#!/bin/sh\n";
    Store arranged(builtin("A", "A") + builtinNeeding("B", needed) + builtin("C", "C"));
    storeArrangement(arrangement(appboxtest::arranged("A", 1) + appboxtest::arranged("B", 2) +
                                 appboxtest::program("7", "Gone", 3, program.string()) +
                                 appboxtest::arranged("C", 4)));
    view = std::make_unique<CCommonFormView>();
    view->resize(1000, 100);
    view->SetTextWidthMeasure([](const std::wstring&) { return 130; });
    view->OnInitialUpdate();
    view->show();
    ASSERT_EQ(page(), (Names{L"A", L"B", L"Gone", L"C"}));

    // The requirement of B stops holding; the program's file is deleted.
    std::filesystem::remove(needed);
    std::filesystem::remove(program);
    press(1);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, L"Unable to launch application B. This application will now be removed");
    EXPECT_EQ(host.boxes[0].type, 0x40u);
    EXPECT_EQ(page(), (Names{L"A", L"Gone", L"C"}));
    press(1);
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[1].text, L"Unable to launch application Gone. This application will now be removed");
    EXPECT_EQ(page(), (Names{L"A", L"C"}));
    EXPECT_EQ(view->BoxMap().at(1)->position, 2); // C moved up two places
    // The next refresh stores the box without them.
    view->resize(1001, 100);
    EXPECT_EQ(storedPlaces(), (std::vector<std::string>{"box:A@1", "box:C@2"}));
}

// An entry that shows another screen asks first whether the screen may be left, each time it is
// pressed; No leaves the entry in the box and shows no box of its own.
TEST_F(CommonFormViewTest, AnEntryShowingAnotherScreenAsksFirst)
{
    open(builtin("A", "A") + builtin("B", "B"));
    int asked = 0;
    view->SetLeaveScreen([&] {
        ++asked;
        return false;
    });
    press(0);
    press(1);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(page(), (Names{L"A", L"B"}));
}

TEST_F(CommonFormViewTest, EmptyBoxShowsNothingAndLaterEntriesShowAgain)
{
    open(builtin("A", "A") + builtin("B", "B"));
    // Both entries go to the list: the box is empty.
    FunctionMap entries = view->Entries();
    for (auto& [key, entry] : entries) {
        entry->inAppBox = false;
        entry->inAppList = true;
    }
    view->OnManagementApplied(entries, 0, 2);
    EXPECT_TRUE(view->PageMap().empty());
    EXPECT_EQ(view->CurrentPage(), 0);
    EXPECT_FALSE(view->NextButton()->isVisibleTo(view.get()));
    EXPECT_EQ(view->ToolBar()->GetButtonCount(), 0);
    // Apply moving one back into the box shows and stores it, though the panel stood on page 0.
    entries.at(L"B")->inAppBox = true;
    entries.at(L"B")->inAppList = false;
    entries.at(L"B")->position = 1;
    entries.at(L"A")->position = 1;
    view->OnManagementApplied(entries, 1, 1);
    EXPECT_EQ(page(), (Names{L"B"}));
    EXPECT_EQ(storedPlaces(), (std::vector<std::string>{"box:B@1", "list:A@1"}));
}

TEST_F(CommonFormViewTest, ApplyDropsVanishedBuiltinsAndAppendsNewOnes)
{
    open(builtin("A", "A") + builtin("B", "B") + builtin("C", "C"));
    FunctionMap entries = view->Entries();
    // B vanishes from the built-in list, D arrives.
    setBuiltins(builtin("A", "A") + builtin("C", "C") + builtin("D", "D"));
    view->OnManagementApplied(entries, 3, 0);
    EXPECT_EQ(page(), (Names{L"A", L"C", L"D"}));
    EXPECT_EQ(view->BoxMap().at(1)->position, 2);
    EXPECT_EQ(view->BoxMap().at(2)->position, 3);
    EXPECT_EQ(storedPlaces(), (std::vector<std::string>{"box:A@1", "box:C@2", "box:D@3"}));
}

TEST_F(CommonFormViewTest, ApplyKeepsEntriesWhosePlacesCollide)
{
    // The dialog leaves entries it cannot show where they were: two box entries may share a place.
    const std::filesystem::path program = qvrtest::currentHome().root() / "tool.sh";
    std::ofstream(program) << "#!/bin/sh\n";
    view.reset();
    store = std::make_unique<Store>(builtin("A", "A") + builtin("B", "B"));
    storeArrangement(arrangement(appboxtest::arranged("A", 1) + appboxtest::arranged("B", 2) +
                                 appboxtest::program("7", "0Tool", 3, program.string())));
    view = std::make_unique<CCommonFormView>();
    view->resize(1000, 100);
    view->OnInitialUpdate();
    FunctionMap entries = view->Entries();
    entries.at(L"0Tool")->position = 1; // sorts before A, which would replace it

    view->OnManagementApplied(entries, 3, 0);
    EXPECT_EQ(page().size(), 3u);
    EXPECT_EQ(storedPlaces(), (std::vector<std::string>{"box:0Tool@1", "box:A@3", "box:B@2"}));
}

TEST_F(CommonFormViewTest, TooltipsReloadAndRightToLeft)
{
    const std::string longName(100, 'x');
    for (const char* id : {"A", "B"}) {
        QImage picture(24, 24, QImage::Format_RGB32);
        picture.fill(id[0] == 'A' ? QColor(40, 140, 60) : QColor(200, 120, 30));
        const auto folder = plat::toPath(FileUtil::GetAllUsersFolder()) / "UIScripts" / "images";
        std::filesystem::create_directories(folder);
        picture.save(QString::fromStdString((folder / (std::string(id) + ".bmp")).string()), "BMP");
    }
    open(builtin("A", "Scan to PC") + builtin("L", longName));
    std::wstring text;
    EXPECT_TRUE(view->OnToolTipText(32798, text));
    EXPECT_EQ(text, std::wstring(79, L'x'));
    EXPECT_FALSE(view->OnToolTipText(0, text));
    // The pointer resting on the button shows the same text.
    QToolButton* button = view->ToolBar()->ButtonAt(2);
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(button, &help);
    EXPECT_EQ(QToolTip::text().toStdWString(), std::wstring(79, L'x'));
    QToolTip::hideText();
    EXPECT_EQ(view->ToolBar()->ShownText(2), QStringLiteral("xxxxxxxxxxxxxxxxx..."));

    // The reload message reads the store again.
    setBuiltins(builtin("A", "Scan to PC") + builtin("B", "Fax Settings") + builtin("L", longName));
    MainWindowEvent reload(CCommonFormView::WM_APPBOX_RELOAD, 0, 0);
    QApplication::sendEvent(view.get(), &reload);
    EXPECT_EQ(page().size(), 3u);
    EXPECT_TRUE(SaveScreenshot(*view, "appbox-panel"));
    EXPECT_EQ(view->Title()->text(), QStringLiteral("   Application Box"));
    EXPECT_EQ(view->ManagementButton()->geometry().x(), 1000 - view->ManagementButton()->width() - 10);

    host.rightToLeft = true;
    host.translations[L"Management"] = L"Verwaltung";
    view = std::make_unique<CCommonFormView>();
    view->resize(1000, 100);
    view->OnInitialUpdate();
    view->show();
    EXPECT_TRUE(view->IsRightToLeftLayout());
    EXPECT_EQ(view->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(view->ToolBar()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(view->Title()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(view->ManagementButton()->geometry().x(), 10);
    EXPECT_EQ(view->NextButton()->geometry().x(), 10);
    EXPECT_EQ(view->ManagementButton()->text(), QStringLiteral("Verwaltung"));
}

} // namespace
