// Book documents, member bitmaps, the record operations and the input checks.
#include "BookFixture.h"
#include "addressbook/AddressBookRenderer.h"
#include "plat/text.h"

#include <gtest/gtest.h>

namespace {

using abtest::legacyBook;
using abtest::userBook;

TEST(BookLayoutTest, ReadsUserBasedDocument)
{
    AddressBookTransfer b = userBook();
    const UserBookLayout& l = b.userBook;
    EXPECT_EQ(l.getRequest, (std::vector<std::uint8_t>{0x1B, 0x25, 0x00, 0x0A}));
    EXPECT_EQ(l.getRequestLength, 4);
    EXPECT_EQ(l.totalEntries, 12);
    EXPECT_EQ(l.individualCount, 8);
    EXPECT_EQ(l.faxGroupCount, 2);
    EXPECT_EQ(l.nameSize, 20);
    EXPECT_EQ(l.numberSize, 40);
    EXPECT_EQ(l.emailSize, 64);
    EXPECT_EQ(l.getReplyHeaderSize, 16);
    EXPECT_EQ(l.setHeaderLength, 6);
    EXPECT_EQ(l.bookLabel, L"Address Book");
    EXPECT_EQ(l.getTimeout, 400);
    // Absent attributes keep their defaults.
    EXPECT_EQ(l.emailGroupMembers, -1);
    EXPECT_EQ(l.emailSupported, 1);
    EXPECT_EQ(l.singleGroup, 0);
    // A second document without TOTALENTRY keeps the first total.
    b.GetUserBasedBook(L"<Userbasedaddressbook/>");
    EXPECT_EQ(b.userBook.totalEntries, 12);
    EXPECT_EQ(b.userBook.getTimeout, 400);
}

TEST(BookLayoutTest, RootFlagsAreExact)
{
    struct Case {
        const wchar_t* extra;
        std::uint8_t single;
        int email;
    } cases[] = {
        {L" SINGLEGROUP=\"TRUE\" EmailBook=\"FALSE\"", 1, 0},
        {L" SINGLEGROUP=\"true\" EmailBook=\"false\"", 0, 1},
        {L" SINGLEGROUP=\"FALSE\" EmailBook=\"TRUE\"", 0, 1},
    };
    for (const Case& c : cases) {
        AddressBookTransfer b = userBook(c.extra);
        EXPECT_EQ(b.userBook.singleGroup, c.single) << c.extra;
        EXPECT_EQ(b.userBook.emailSupported, c.email) << c.extra;
    }
}

TEST(BookLayoutTest, DirectoryChoosesBooksByKind)
{
    AddressBookTransfer legacy = legacyBook();
    EXPECT_EQ(legacy.faxBook.totalEntries, 6);
    EXPECT_EQ(legacy.faxBook.groupStartEntry, 4);
    EXPECT_EQ(legacy.faxBook.groupCount, 2);
    EXPECT_EQ(legacy.emailBook.numberSize, 48);
    EXPECT_EQ(legacy.faxBook.getRequest, (std::vector<std::uint8_t>{0x1B, 0x40, 0x01}));

    // Lower-case type still selects the phone book.
    AddressBookTransfer lower;
    lower.ReadDirectory(L"<Directory>" +
                        abtest::legacyBookXml(L"Phonebook", L"phonebook", L"PhoneNumber", 32) +
                        L"</Directory>");
    EXPECT_EQ(lower.faxBook.totalEntries, 6);

    // In user-based mode only the first child is looked at.
    AddressBookTransfer user;
    user.bookKind = 1;
    user.ReadDirectory(L"<Directory>" +
                       abtest::legacyBookXml(L"Phonebook", L"PHONEBOOK", L"PhoneNumber", 32) +
                       abtest::userBookXml() + L"</Directory>");
    EXPECT_EQ(user.userBook.totalEntries, 0);
    EXPECT_EQ(user.faxBook.totalEntries, 0);

    // Text that is not XML changes nothing.
    legacy.ReadDirectory(L"<Directory><Phonebook");
    EXPECT_EQ(legacy.faxBook.totalEntries, 6);
}

TEST(BookLayoutTest, HexBytes)
{
    struct Case {
        const wchar_t* data;
        int size;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {L"[1B][25]", 4, {0x1B, 0x25}},
        {L"[1B][25", 4, {0x1B}},
        {L"[1B][25][30]", 2, {0x1B, 0x25}},
        {L"x[1ff]y[0a]", 4, {0xFF, 0x0A}},
        {L"", 4, {}},
    };
    for (const Case& c : cases) {
        std::uint8_t out[8] = {};
        int n = AddressBookTransfer::ParseHexBytes(c.data, c.size, out);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + n), c.bytes) << c.data;
    }
    // A header whose children would run past HEADERSIZE stops at the end of the buffer.
    AddressBookTransfer b;
    b.GetPhonebook(
        L"<Phonebook><Get><HostToPrinter><PhonebookHeader HEADERSIZE=\"3\">"
        L"<a SIZE=\"2\" DATA=\"[01][02]\"/><b SIZE=\"9\" DATA=\"[03][04][05]\"/><c SIZE=\"1\" DATA=\"[06]\"/>"
        L"</PhonebookHeader></HostToPrinter></Get></Phonebook>");
    EXPECT_EQ(b.faxBook.getRequest, (std::vector<std::uint8_t>{1, 2, 3}));
}

// The document with the value of the first attribute written `attribute`="..." replaced.
std::wstring withValue(std::wstring xml, const std::wstring& attribute, const std::wstring& value)
{
    const std::size_t at = xml.find(attribute + L"=\"");
    EXPECT_NE(at, std::wstring::npos) << plat::toUtf8(attribute);
    const std::size_t start = at + attribute.size() + 2;
    return xml.replace(start, xml.find(L'"', start) - start, value);
}

TEST(BookLayoutTest, LayoutsThatCannotHoldTheirEntriesAreRefusedBeforeAnyAllocation)
{
    struct Case {
        const wchar_t* attribute;
        const wchar_t* value;
    };
    const Case user[] = {
        {L"TOTALENTRY", L"2147483647"},   {L"TOTALENTRY", L"-1"},
        {L"TOTALENTRY", L"70000"},        {L"NOINDIVIDUAL", L"2147483647"},
        {L"NOINDIVIDUAL", L"-5"},         {L"NOFAXGROUP", L"-1"},
        {L"NOEMAILGROUP", L"9"},          {L"FAXGROUPSTARTENTRY", L"-2147483648"},
        {L"EMAILGROUPSTARTENTRY", L"12"}, {L"NOSINGLEGROUP", L"2147483647"},
        {L"HEADERSIZE", L"2000000000"},   {L"PACKETSIZE", L"100"}, // the read reply holds no 12 records
        {L"Name SIZE", L"1000"},
    };
    for (const Case& c : user) {
        AddressBookTransfer b;
        b.bookKind = 1;
        b.ReadDirectory(L"<Directory>" + withValue(abtest::userBookXml(), c.attribute, c.value) +
                        L"</Directory>");
        EXPECT_EQ(b.userBook.totalEntries, 0) << plat::toUtf8(c.attribute) << "=" << plat::toUtf8(c.value);
        EXPECT_EQ(b.userBook.individualCount, 0) << plat::toUtf8(c.attribute);
        b.ResetUserRecords();
        EXPECT_TRUE(b.userRecords.empty());
        EXPECT_FALSE(b.HasEntries(L"userindividual"));
        EXPECT_FALSE(b.Read()); // nothing is asked of any device
        AddressBookRenderer r(b);
        EXPECT_LT(r.BuildAddIndividualXml(L"userindividual").size(), 400u);
    }
    const Case legacy[] = {
        {L"TOTALENTRY", L"2147483647"}, {L"GROUPSTARTENTRY", L"-2147483648"},
        {L"GROUPSTARTENTRY", L"7"},     {L"HEADERSIZE", L"2000000000"},
        {L"PACKETSIZE", L"20"},
    };
    for (const Case& c : legacy) {
        AddressBookTransfer b;
        b.ReadDirectory(L"<Directory>" +
                        withValue(abtest::legacyBookXml(L"Phonebook", L"PHONEBOOK", L"PhoneNumber", 32),
                                  c.attribute, c.value) +
                        abtest::legacyBookXml(L"Emailbook", L"EMAILBOOK", L"EmailAddress", 48) +
                        L"</Directory>");
        EXPECT_EQ(b.faxBook.totalEntries, 0) << plat::toUtf8(c.attribute) << "=" << plat::toUtf8(c.value);
        EXPECT_EQ(b.faxBook.groupCount, 0) << plat::toUtf8(c.attribute);
        EXPECT_EQ(b.emailBook.totalEntries, 6); // the other book stands
        EXPECT_FALSE(b.HasEntries(L"faxspeeds"));
        EXPECT_LT(AddressBookRenderer(b).BuildAddIndividualXml(L"faxspeeds").size(), 400u);
        std::vector<BookRecord> table;
        EXPECT_TRUE(AddressBookTransfer::ParseLegacyRecords({}, b.faxBook, table));
        EXPECT_TRUE(table.empty());
    }
    // A refused document after a good one leaves no book, not the earlier one.
    AddressBookTransfer b = userBook();
    b.GetUserBasedBook(withValue(abtest::userBookXml(), L"TOTALENTRY", L"99999999"));
    EXPECT_EQ(b.userBook.totalEntries, 0);
    EXPECT_TRUE(b.userRecords.empty());
}

TEST(BookLayoutTest, OversizedWidthsAreRefused)
{
    AddressBookTransfer b = userBook();
    EXPECT_TRUE(b.LayoutFitsRecords());
    b.userBook.nameSize = 200;
    EXPECT_FALSE(b.LayoutFitsRecords());
    AddressBookTransfer l = legacyBook();
    l.faxBook.numberSize = 600;
    EXPECT_FALSE(l.LayoutFitsRecords());
}

TEST(RecordOperationsTest, GroupBitmaps)
{
    AddressBookTransfer legacy = legacyBook();
    ASSERT_TRUE(legacy.AddFaxGroup(0, L"Team", L"[2][3][7]"));
    const BookRecord& g = legacy.faxRecords[4];
    EXPECT_EQ(static_cast<unsigned char>(g.number[0]), 0x30); // 7 is not an individual
    EXPECT_EQ(g.memberCount, 2);
    EXPECT_EQ(g.kind, 1);
    EXPECT_STREQ(g.name, "Team");

    AddressBookTransfer user = userBook();
    ASSERT_TRUE(user.AddFaxGroup(1, L"Sales", L"[2][5]"));
    EXPECT_EQ(static_cast<unsigned char>(user.userRecords[8].email[0]), 0x48);
    EXPECT_EQ(user.userRecords[8].memberCount, 2);
    EXPECT_EQ(user.GetGroupMemberList(AddressBookTransfer::kFaxGroup, 1), "2;5");
    ASSERT_TRUE(user.AddEmailGroup(2, L"Mail", L"[1][8]"));
    EXPECT_EQ(static_cast<unsigned char>(user.userRecords[11].email[0]), 0x81);
    EXPECT_EQ(user.GetGroupMemberList(AddressBookTransfer::kEmailGroup, 2), "1;8");
    EXPECT_EQ(user.GetGroupMemberList(AddressBookTransfer::kEmailGroup, 3), "");
}

TEST(RecordOperationsTest, LegacyGroupRules)
{
    AddressBookTransfer b = legacyBook();
    EXPECT_FALSE(b.AddEmailGroup(0, L"Empty", L""));
    EXPECT_EQ(b.modifiedMask, 2);
    ASSERT_TRUE(b.AddFaxGroup(1, L"Team", L"[0][1]"));
    ASSERT_TRUE(b.UpdateFaxGroup(1, L"Crew", L""));
    EXPECT_STREQ(b.faxRecords[5].name, "Crew");
    EXPECT_EQ(b.faxRecords[5].memberCount, 2);
    EXPECT_FALSE(b.AddSingleGroup(1, L"X", L"[1]"));
    EXPECT_FALSE(b.AddFaxGroup(2, L"Out", L"[1]")); // beyond the group slots
    // Deleting the only member frees a legacy group.
    ASSERT_TRUE(b.AddFaxGroup(0, L"Solo", L"[3]"));
    ASSERT_TRUE(b.DeleteIndividual(3, 1));
    EXPECT_EQ(b.faxRecords[4].kind, 0);
    EXPECT_STREQ(b.faxRecords[4].name, "");
}

TEST(RecordOperationsTest, UserGroupRules)
{
    AddressBookTransfer b = userBook();
    ASSERT_TRUE(b.AddFaxGroup(1, L"Sales", L"[1][2]"));
    ASSERT_TRUE(b.UpdateFaxGroup(1, L"Sales", L""));
    EXPECT_EQ(b.userRecords[8].memberCount, 0);
    ASSERT_TRUE(b.AddFaxGroup(2, L"Solo", L"[4]"));
    ASSERT_TRUE(b.DeleteIndividual(4, 0));
    EXPECT_STREQ(b.userRecords[9].name, "Solo");
    EXPECT_EQ(b.userRecords[9].memberCount, 0);
    ASSERT_TRUE(b.DeleteFaxGroup(2));
    EXPECT_STREQ(b.userRecords[9].name, "");
    EXPECT_FALSE(b.AddFaxGroup(3, L"Out", L"[1]"));
    EXPECT_FALSE(b.AddFaxGroup(0, L"Out", L"[1]"));
}

TEST(RecordOperationsTest, IndividualsAndFaxJobLock)
{
    AddressBookTransfer b = userBook();
    // A number longer than the device's 40 digits is refused, not cut; 40 are taken whole.
    EXPECT_FALSE(b.AddIndividual(1, L"Anne", L"anne@example.com", std::wstring(41, L'1'), 0));
    EXPECT_STREQ(b.userRecords[0].name, "");
    ASSERT_TRUE(b.AddIndividual(1, L"Anne", L"anne@example.com", std::wstring(40, L'1'), 0));
    EXPECT_EQ(std::string(b.userRecords[0].number, 41), std::string(40, '1') + '\0');
    EXPECT_FALSE(b.AddIndividual(2, std::wstring(21, L'N'), L"", L"1", 0));
    EXPECT_FALSE(b.AddIndividual(2, L"N", L"a@" + std::wstring(62, L'b') + L".com", L"", 0));
    EXPECT_TRUE(b.AddIndividual(2, std::wstring(20, L'N'), L"a@" + std::wstring(58, L'b') + L".com", L"", 0));
    b.modifiedMask = 0;
    b.userRecords[0].faxJobLock = 1;
    EXPECT_FALSE(b.UpdateIndividual(1, L"Bob", L"", L"1", 0));
    EXPECT_FALSE(b.DeleteIndividual(1, 0));
    EXPECT_EQ(b.modifiedMask, 0);
    EXPECT_STREQ(b.userRecords[0].name, "Anne");
    EXPECT_FALSE(b.AddIndividual(9, L"Out", L"", L"1", 0));
    EXPECT_FALSE(b.AddIndividual(1, L"Bad mode", L"", L"1", 3));
    // A shorter entry in place of a longer one leaves nothing of it, ASCII or not.
    ASSERT_TRUE(b.AddIndividual(2, L"Bo", L"b@c.de", L"12", 0));
    EXPECT_EQ(std::string(b.userRecords[1].name, 20), std::string("Bo") + std::string(18, '\0'));
    EXPECT_EQ(std::string(b.userRecords[1].email, 64), std::string("b@c.de") + std::string(58, '\0'));
    ASSERT_TRUE(b.AddIndividual(2, std::wstring(20, L'N'), L"", L"1", 0));
    ASSERT_TRUE(b.AddIndividual(2, L"J\u00f6", L"", L"1", 0));
    EXPECT_EQ(plat::fromCodePage(b.userRecords[1].name), L"J\u00f6");
    EXPECT_EQ(std::string(b.userRecords[1].name + 3, 17), std::string(17, '\0')); // UTF-8: three bytes
    EXPECT_EQ(std::string(b.userRecords[1].email, 64), std::string(64, '\0'));

    AddressBookTransfer l = legacyBook();
    ASSERT_TRUE(l.AddIndividual(2, L"Carl", L"carl@example.com", L"555", 2));
    EXPECT_STREQ(l.emailRecords[2].number, "carl@example.com");
    EXPECT_EQ(l.modifiedMask, 2);
    EXPECT_TRUE(l.DeleteIndividual(2, 7));
}

TEST(RecordOperationsTest, NameUniquenessAndLimits)
{
    AddressBookTransfer b = userBook(L" SINGLEGROUP=\"TRUE\"");
    b.userBook.emailGroupMembers = 10;
    b.userBook.singleGroupMembers = -1;
    ASSERT_TRUE(b.AddFaxGroup(1, L"SALES", L"[1]"));
    EXPECT_FALSE(b.IsFaxGroupNameUnique(L"Sales"));
    EXPECT_TRUE(b.IsFaxGroupNameUnique(L"Sales", 1)); // the group itself may keep it
    EXPECT_FALSE(b.IsFaxGroupNameUnique(L""));        // a free slot has the empty name
    EXPECT_TRUE(b.IsEmailGroupNameUnique(L"Sales"));
    int limit = 0;
    EXPECT_TRUE(b.CheckEmailGroupMemberLimit(L"[1][2][3][4][5][6][7][8][9][10]", limit));
    EXPECT_EQ(limit, 10);
    EXPECT_FALSE(b.CheckEmailGroupMemberLimit(L"[1][2][3][4][5][6][7][8][9][10][11]", limit));
    limit = 0;
    EXPECT_TRUE(b.CheckSingleGroupMemberLimit(std::wstring(400, L'['), limit));
    EXPECT_EQ(limit, 0);
    EXPECT_TRUE(legacyBook().IsFaxGroupNameUnique(L""));
}

TEST(RecordOperationsTest, IndexListsAndMemberships)
{
    std::list<int> out;
    EXPECT_EQ(AddressBookTransfer::ParseIndexList(L"[3][12][7", out), 2);
    EXPECT_EQ(out, (std::list<int>{3, 12}));
    out.clear();
    EXPECT_EQ(AddressBookTransfer::ParseIndexList(L"[][x][-2]", out), 1);
    EXPECT_EQ(out, (std::list<int>{-2}));

    AddressBookTransfer b = userBook();
    b.userRecords[8].email[0] = static_cast<char>(0xFF);
    b.userRecords[8].email[1] = static_cast<char>(0xFF); // bits 8.. are groups, not counted
    b.CountMemberships();
    EXPECT_EQ(b.userRecords[8].memberCount, 8);
}

TEST(RecordOperationsTest, InputChecks)
{
    struct Case {
        const wchar_t* text;
        bool name, fax, email;
    } cases[] = {
        {L"Smith & Co.", true, false, false},
        {L"M\u00fcller", false, false, false},
        {L"a<b", false, false, false},
        {L"a\tb", false, false, false},
        {L"", true, true, false},
        {L"0123-456#*", true, true, false},
        {L"0123 456", true, false, false},
        {L"+49", true, false, false},
        {L"(0)1", false, false, false},
        {L"joe@example.com", true, false, true},
        {L"joe@mail.example.com", true, false, true},
        {L"@example.com", true, false, true},
        {L"joe@.com", true, false, true},
        {L"joe.example.com", true, false, false},
        {L"joe@a@b.com", true, false, false},
        {L"joe@example", true, false, false},
        {L"joe@example.", true, false, false},
        {L"joe@example..com", true, false, false},
        {L"joe@example.com.", true, false, false},
        {L"joe@example.c0m", true, false, false},
        {L"bob@mail.my-firm.com", true, false, true},
        {L"bob@mail.firm2.co", true, false, true},
        {L"bob@mail.firm.c-m", true, false, false},
        // No blank or control character anywhere in an address.
        {L"b ob@example.com", true, false, false},
        {L"bob\n@example.com", false, false, false},
        {L"bob@example.com\r\n", false, false, false},
        {L"bob\u0085@example.com", false, false, false},
        {L"b\"ob@example.com", false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddressBookTransfer::IsValidName(c.text), c.name) << c.text;
        EXPECT_EQ(AddressBookTransfer::IsValidFaxNumber(c.text), c.fax) << c.text;
        EXPECT_EQ(AddressBookTransfer::IsValidEmail(c.text), c.email) << c.text;
    }
}

TEST(RecordOperationsTest, FreeSlots)
{
    AddressBookTransfer b = userBook();
    EXPECT_EQ(b.CountFreeSlots(L"userindividual"), 8);
    b.AddIndividual(1, L"", L"a@b.cd", L"", 0);
    EXPECT_EQ(b.CountFreeSlots(L"UserIndividual"), 7);
    b.AddEmailGroup(1, L"G", L"[1]");
    EXPECT_EQ(b.CountFreeSlots(L"useremailgroups"), 1);
    EXPECT_EQ(b.CountFreeSlots(L"faxspeeds"), -1);
    AddressBookTransfer l = legacyBook();
    l.AddIndividual(0, L"Name only", L"", L"", 1);
    EXPECT_EQ(l.CountFreeSlots(L"faxspeeds"), 4); // counted by number
    EXPECT_EQ(l.CountFreeSlots(L"faxgroups"), 2);
    EXPECT_EQ(l.CountFreeSlots(L"usergroups"), -1);
}

} // namespace
