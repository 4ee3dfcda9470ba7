// The send context: recipients and their numbers, the selection of a fax, its destruction, the
// device, community and account fields.
#include "CFaxCore.h"
#include "FaxNumber.h"

#include "plat/folders.h"
#include "plat/text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

LONG_PTR Ptr(void* p)
{
    return reinterpret_cast<LONG_PTR>(p);
}

} // namespace

// Numbers as the rules take or refuse them, and what a recipient entry keeps.
TEST(SendContext, RecipientNumbers)
{
    auto core = plat::com::makeObject<CFaxCore>();
    struct Case {
        const wchar_t* number;
        HRESULT expected;
        const wchar_t* kept;
    } cases[] = {
        {L"+1 (2) 3-4", S_OK, L"+123-4"},
        {L"12", E_FE_INVALID_FAX_NUMBER, nullptr},
        {L"", E_FE_INVALID_FAX_NUMBER, nullptr},
        {L"1234567890123456789012345678901234567890123456", E_FE_INVALID_FAX_NUMBER, nullptr},
        {L"123456789012345678901234567890123456789012345", S_OK,
         L"123456789012345678901234567890123456789012345"},
        {L"12A45", E_FE_INVALID_FAX_NUMBER, nullptr},
        {L"12,345", E_FE_INVALID_FAX_NUMBER, nullptr},
        {L"123", S_OK, L"123"},
        {L"*#0", S_OK, L"*#0"},
    };
    for (const Case& c : cases) {
        core->ClearRecipientList();
        EXPECT_EQ(core->AddRecipient(BSTR(L"Ann"), BSTR(c.number)), c.expected) << plat::toUtf8(c.number);
        if (c.kept) {
            ASSERT_EQ(core->Recipients().size(), 1u);
            EXPECT_EQ(core->Recipients()[0], std::wstring(c.kept) + L"\tAnn");
        } else {
            EXPECT_TRUE(core->Recipients().empty());
        }
    }
    EXPECT_EQ(core->AddRecipient(BSTR(nullptr), BSTR(nullptr)), E_FE_INVALID_FAX_NUMBER);
    EXPECT_TRUE(IsValidFaxNumber(L"1 2 3", false));
    EXPECT_FALSE(IsValidFaxNumber(L"1 2 3", true));
    EXPECT_FALSE(IsValidFaxNumber(nullptr, false));
    std::wstring filtered = L"1,2 (3)x";
    FilterFaxNumber(filtered);
    EXPECT_EQ(filtered, L"1,23");
    // The name is cut to 259 characters, the number to 49 before the check.
    ASSERT_EQ(core->AddRecipient(BSTR(std::wstring(300, L'n')), BSTR(L"123" + std::wstring(60, L' '))), S_OK);
    EXPECT_EQ(core->Recipients().back(), L"123\t" + std::wstring(259, L'n'));
}

// Selection: the quality comes from the record, 0xFFFFFFFF selects nothing, selecting another fax lets
// go of the first, and a fax with job records is never destroyed here.
TEST(SendContext, SelectionAndDestruction)
{
    auto core = plat::com::makeObject<CFaxCore>();
    DWORD first = 0, second = 0;
    ASSERT_EQ(core->CreateEmptyFaxRecord(&first), S_OK);
    ASSERT_EQ(core->CreateEmptyFaxRecord(&second), S_OK);
    FaxRecord record{};
    ASSERT_EQ(core->GetFaxRecord(second, Ptr(&record), FAX_RECORD_SIZE), S_OK);
    record.head.Flags |= RECORD_HIGH_QUALITY;
    ASSERT_EQ(core->SetFaxRecord(second, Ptr(&record), FAX_RECORD_SIZE), S_OK);

    ASSERT_EQ(core->SelectFax(first), S_OK);
    EXPECT_TRUE(core->IsFaxSelected(first));
    EXPECT_FALSE(core->HighQuality());
    ASSERT_EQ(core->AddRecipient(BSTR(L"Ann"), BSTR(L"123")), S_OK);
    ASSERT_EQ(core->SelectFax(second), S_OK);
    EXPECT_TRUE(core->Recipients().empty());
    EXPECT_TRUE(core->HighQuality());
    EXPECT_FALSE(core->IsFaxSelected(first)); // the first one is free again
    EXPECT_TRUE(core->IsFaxSelected(second));
    ASSERT_EQ(core->SelectFax(second), S_OK); // again: still protected, held once
    EXPECT_EQ(core->SetQuality(0), S_OK);
    EXPECT_FALSE(core->HighQuality());
    EXPECT_EQ(core->SelectFax(second + 100), E_FE_RECORD_NOT_FOUND);
    EXPECT_EQ(core->SelectedFax(), second);

    ASSERT_EQ(core->SelectFax(0xFFFFFFFFu), S_OK);
    EXPECT_FALSE(core->IsFaxSelected(second));
    EXPECT_FALSE(core->HighQuality());
    EXPECT_EQ(core->DestroySelectedFax(), S_OK); // nothing selected

    ASSERT_EQ(core->SelectFax(first), S_OK);
    DWORD job = 0;
    ASSERT_EQ(core->CreateEmptyJobRecord(&job), S_OK);
    JobRecord jr{};
    ASSERT_EQ(core->GetJobRecord(job, Ptr(&jr), JOB_RECORD_SIZE), S_OK);
    jr.RefFaxID = first;
    ASSERT_EQ(core->SetJobRecord(job, Ptr(&jr), JOB_RECORD_SIZE), S_OK);
    ASSERT_EQ(core->AddRecipient(BSTR(L"Ann"), BSTR(L"123")), S_OK);
    EXPECT_EQ(core->DestroySelectedFax(), E_FE_RECORD_PROTECTED);
    EXPECT_EQ(core->SelectedFax(), first);
    EXPECT_EQ(core->Recipients().size(), 1u);
    EXPECT_TRUE(core->IsFaxSelected(first));
    ASSERT_EQ(core->DeleteJobRecord(job), S_OK); // the fax is selected: it stays
    ASSERT_EQ(core->GetFaxRecord(first, Ptr(&record), FAX_RECORD_SIZE), S_OK);
    EXPECT_EQ(core->DestroySelectedFax(), S_OK);
    EXPECT_EQ(core->SelectedFax(), 0u);
    EXPECT_TRUE(core->Recipients().empty());
    EXPECT_EQ(core->GetFaxRecord(first, Ptr(&record), FAX_RECORD_SIZE), E_FE_RECORD_NOT_FOUND);
    EXPECT_FALSE(core->IsFaxSelected(first));

    // An engine object that goes lets go of its selection.
    ASSERT_EQ(core->SelectFax(second), S_OK);
    core = nullptr;
    auto later = plat::com::makeObject<CFaxCore>();
    EXPECT_FALSE(later->IsFaxSelected(second));
}

// Device, community and account fields: cut at a whole character, always terminated; the password
// never stays after it is replaced; the account check waits for the sending layer.
TEST(SendContext, DeviceCommunityAndAccount)
{
    auto core = plat::com::makeObject<CFaxCore>();
    EXPECT_EQ(core->Community(), L"public");
    EXPECT_EQ(core->SetCommunityName(BSTR(nullptr)), E_INVALIDARG);
    EXPECT_EQ(core->SetCommunityName(BSTR(L"")), S_OK);
    EXPECT_EQ(core->Community(), L"public");
    EXPECT_EQ(core->SetCommunityName(BSTR(L"private")), S_OK);
    EXPECT_EQ(core->Community(), L"private");

    struct Case {
        std::wstring text;
        std::size_t field;  // bytes of the field, terminator included
        std::size_t stored; // bytes kept
    } cases[] = {
        {std::wstring(128, L'a') + L"\u00E9", 130, 128}, // the two-byte character would end at 130
        {std::wstring(127, L'a') + L"\u00E9", 130, 129}, // ends at 129: fits
        {std::wstring(258, L'd') + L"\u20AC", 260, 258}, // three bytes from 258: cut
        {std::wstring(300, L'd'), 260, 259},
    };
    for (const Case& c : cases) {
        if (c.field == 130) {
            ASSERT_EQ(core->SetCredentials(BSTR(c.text), BSTR(L"secret"), 1), S_OK);
            EXPECT_EQ(std::strlen(core->UserName()), c.stored);
            EXPECT_TRUE(core->GroupAccount());
        } else {
            ASSERT_EQ(core->SelectDevice(BSTR(c.text)), S_OK);
            EXPECT_EQ(std::strlen(core->Device()), c.stored);
        }
    }
    ASSERT_EQ(core->SelectDevice(BSTR(L"192.0.2.7")), S_OK);
    EXPECT_STREQ(core->Device(), "192.0.2.7");
    ASSERT_EQ(core->SetCredentials(BSTR(L"ann"), BSTR(std::wstring(80, L'p')), 0), S_OK);
    EXPECT_FALSE(core->GroupAccount());
    EXPECT_STREQ(core->UserName(), "ann");
}
