#include "uimanager/LayoutLanguage.h"
#include "uimanager/PageEventTable.h"
#include "uimanager/ProcessTables.h"

#include <plat/msgwindow.h>

#include <gtest/gtest.h>

#include <string>

using namespace QVR::Tables;

namespace {

// A page with a table in which two events share a handler.
class Page {
public:
    int OnPageLoad(const wchar_t*, wchar_t*) { return ++loads; }
    int OnPageSave(const wchar_t* data, wchar_t*) { return saved += data, 7; }
    int OnEvent(const wchar_t* event, const wchar_t* data, wchar_t* result)
    {
        return kTable.Dispatch(*this, event, data, result);
    }

    int loads = 0;
    std::wstring saved;
    static const PageEventTable<Page>::Entry kEntries[];
    static const PageEventTable<Page> kTable;
};
const PageEventTable<Page>::Entry Page::kEntries[] = {{L"PAGE_LOAD", &Page::OnPageLoad},
                                                      {L"PAGE_SAVE", &Page::OnPageSave},
                                                      {L"PAGE_DEFAULT", &Page::OnPageSave}};
const PageEventTable<Page> Page::kTable{Page::kEntries};

} // namespace

TEST(ProcessTables, PageEventsMatchExactly)
{
    Page page;
    EXPECT_EQ(page.OnEvent(L"PAGE_DEFAULT", L"d", nullptr), 7);
    EXPECT_EQ(page.OnEvent(L"PAGE_SAVE", L"s", nullptr), 7);
    EXPECT_EQ(page.saved, L"ds");
    EXPECT_EQ(page.OnEvent(L"page_load", L"", nullptr), 0);
    EXPECT_EQ(page.OnEvent(L"PAGE_LOAD ", L"", nullptr), 0);
    EXPECT_EQ(page.OnEvent(nullptr, L"", nullptr), 0);
    EXPECT_EQ(page.loads, 0);
    EXPECT_EQ(page.OnEvent(L"PAGE_LOAD", L"", nullptr), 1);
}

TEST(ProcessTables, RegisteredMessagesAreStableAndDistinct)
{
    UINT tav = RegisterWindowMessageW(kTavSwitchToUACMode);
    EXPECT_EQ(tav, RegisterWindowMessageW(std::wstring(L"TavSwitchToUACMode").c_str()));
    EXPECT_EQ(tav, plat::registerWindowMessage(L"TavSwitchToUACMode")); // the platform's number
    EXPECT_GE(tav, 0xC000u);
    EXPECT_LE(tav, 0xFFFFu);
    EXPECT_NE(tav, RegisterWindowMessageW(kStartWexUninstall));
    EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
}

TEST(ProcessTables, LanguageLists)
{
    const struct {
        const wchar_t* id;
        bool rtl;
        const wchar_t* longString;
    } cases[] = {{L"hb", true, L"2"},  {L"HB", true, L"2"},  {L"ab", true, L"2"}, {L"ru", false, L"2"},
                 {L"uk", false, L"2"}, {L"en", false, L"0"}, {L"fr", false, L"0"}};
    for (const auto& c : cases) {
        LayoutLanguage l = LayoutLanguage::Of(c.id);
        EXPECT_EQ(l.rightToLeft, c.rtl) << c.id;
        EXPECT_EQ(l.LongStringClass(), c.longString) << c.id;
        EXPECT_EQ(l.locale, c.id);
    }
    EXPECT_EQ(std::string(kEmptyCsvRow), std::string(24, ',') + "\r\n");
}
