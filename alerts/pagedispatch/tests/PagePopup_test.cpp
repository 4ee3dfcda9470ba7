// The popup page's title with an OEM property in it.
#include "alertpage/PagePopup.h"

#include <gtest/gtest.h>

TEST(PagePopupTitle, OemPropertyIsReplacedInPlace)
{
    const struct {
        const wchar_t* title;
        const wchar_t* shown;
    } cases[] = {
        {L"^[oemName]^", L"<oemName>"}, {L"Supplies ^[oemName]^ order", L"Supplies <oemName> order"},
        {L"^[oemName", L"^[oemName"},   {L"^[other]^", L"^[other]^"},
        {L"Plain", L"Plain"},           {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Alert::PagePopup::WithOemProperty(
                      c.title, [](const std::wstring& key) { return L"<" + key + L">"; }),
                  c.shown);
}
