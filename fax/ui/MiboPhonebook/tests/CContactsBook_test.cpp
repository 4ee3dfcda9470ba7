// The contacts source over real vCard files in the user's contacts folder.
#include "CContactsBook.h"
#include "VCardText.h"

#include "plat/folders.h"
#include "plat/text.h"

#include <gtest/gtest.h>

#include "qvrtest/qtapp.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A vCard file of our own making, as another program writes one.
void card(const fs::path& p, const std::string& uid, const std::string& fn, const std::string& tels)
{
    std::ofstream(p, std::ios::binary) << "BEGIN:VCARD\r\nVERSION:3.0\r\n"
                                       << (uid.empty() ? "" : "UID:" + uid + "\r\n") << "FN:" << fn << "\r\n"
                                       << tels << "END:VCARD\r\n";
}

std::string slurp(const fs::path& p)
{
    std::ostringstream s;
    s << std::ifstream(p, std::ios::binary).rdbuf();
    return s.str();
}

struct ContactsTest : ::testing::Test {
    fs::path folder = plat::userDataDir() / "Contacts";
    std::unique_ptr<CContactsBook> book;
    void SetUp() override
    {
        qvrtest::qtApp("mibophonebook_tests");
        book = std::make_unique<CContactsBook>();
    }
    // The entry of the listed contact with that name.
    PhonebookEntry named(const std::wstring& name)
    {
        PhonebookEntryList all;
        EXPECT_EQ(book->ReadAll(all), S_OK);
        for (auto& e : all)
            if (e.name == name)
                return e;
        ADD_FAILURE() << "no contact of that name";
        return {};
    }
};

} // namespace

TEST_F(ContactsTest, TheFolderIsMadeAndAClosedSourceRefusesEverything)
{
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(book->Folder(), folder);
    PhonebookEntryList all;
    PhonebookEntry e;
    EXPECT_EQ(book->ReadAll(all), E_FAIL);
    EXPECT_EQ(book->Add(e), E_FAIL);
    EXPECT_EQ(book->GetById(1, e), E_FAIL);
    EXPECT_EQ(book->Open(), S_OK);
    EXPECT_EQ(book->ReadAll(all), S_OK);
    EXPECT_TRUE(all.empty());
}

TEST_F(ContactsTest, FaxNumbersAreTheLastFaxTelephoneReadAndWritten)
{
    card(folder / "two.vcf", "u-two", "Two Faxes",
         "TEL;TYPE=FAX,WORK:111\r\nTEL;TYPE=VOICE:999\r\nTEL;TYPE=fax,HOME:222\r\n");
    card(folder / "none.vcf", "u-none", "No Fax", "TEL;TYPE=VOICE:555\r\n");
    card(folder / "nouid.vcf", "", "No Key", "TEL;TYPE=FAX:333\r\n");
    std::ofstream(folder / "junk.vcf") << "not a card";
    ASSERT_EQ(book->Open(), S_OK);

    PhonebookEntryList all;
    ASSERT_EQ(book->ReadAll(all), S_OK);
    ASSERT_EQ(all.size(), 2u); // no UID, no contact; junk is skipped
    PhonebookEntry two = named(L"Two Faxes");
    EXPECT_EQ(two.businessFax, L"222");
    EXPECT_EQ(two.sourceKey, L"u-two");
    EXPECT_NE(two.id, 0u);
    EXPECT_EQ(named(L"No Fax").businessFax, L"");

    two.businessFax = L"+49 (30) 123-456";
    ASSERT_EQ(book->Update(two.id, two), S_OK);
    std::string text = slurp(folder / "two.vcf");
    EXPECT_NE(text.find("111"), std::string::npos);
    EXPECT_NE(text.find("999"), std::string::npos);
    EXPECT_NE(text.find("+49 (30) 123-456"), std::string::npos);
    EXPECT_EQ(text.find("222"), std::string::npos);

    PhonebookEntry none = named(L"No Fax");
    none.businessFax = L"777";
    ASSERT_EQ(book->Update(none.id, none), S_OK); // name only: no fax telephone to write
    EXPECT_EQ(slurp(folder / "none.vcf").find("777"), std::string::npos);
    PhonebookEntry again;
    ASSERT_EQ(book->GetById(two.id, again), S_OK);
    EXPECT_EQ(again.id, two.id); // the same id on every read
    EXPECT_EQ(again.businessFax, L"+49 (30) 123-456");
}

TEST_F(ContactsTest, FileNamesFollowTheNameWithNumbersForTakenOnes)
{
    ASSERT_EQ(book->Open(), S_OK);
    struct Case {
        std::wstring name;
        const char* file;
    } cases[] = {
        {L"A/B: C?", "A_B_ C_.vcf"},
        {L"New Recipient", "New Recipient.vcf"},
        {L"New Recipient", "New Recipient (1).vcf"},
        {L"New Recipient", "New Recipient (2).vcf"},
        {L"<x|y*\"z\\>", "_x_y__z__.vcf"},
        {L"Jörg Müller", "Jörg Müller.vcf"},
        {L"Jörg Müller", "Jörg Müller (1).vcf"},
        {L"李小龍", "李小龍.vcf"},
    };
    for (const auto& c : cases) {
        PhonebookEntry e;
        e.name = c.name;
        e.businessFax = L"000-00-00";
        ASSERT_EQ(book->Add(e), S_OK);
        EXPECT_TRUE(fs::exists(folder / c.file)) << c.file;
        EXPECT_NE(e.id, 0u);
        EXPECT_FALSE(e.sourceKey.empty());
        auto fields = ReadVCardText(slurp(folder / c.file));
        ASSERT_TRUE(fields);
        EXPECT_EQ(fields->name, c.name);
        EXPECT_EQ(fields->uid, e.sourceKey);
        EXPECT_NE(slurp(folder / c.file).find("TYPE=FAX,WORK"), std::string::npos);
    }

    PhonebookEntry longName; // no file name fits: the contact is named after its UID
    longName.name = std::wstring(300, L'n');
    longName.businessFax = L"12345";
    ASSERT_EQ(book->Add(longName), S_OK);
    EXPECT_TRUE(fs::exists(folder / (std::string(plat::toUtf8(longName.sourceKey)) + ".vcf")));
}

TEST_F(ContactsTest, ARenameMovesTheFileToAFreeNameAndLeavesItsOwnNameAlone)
{
    card(folder / "Ann.vcf", "u-ann", "Ann", "TEL;TYPE=FAX:1\r\n");
    card(folder / "Bob.vcf", "u-bob", "Bob", "TEL;TYPE=FAX:2\r\n");
    ASSERT_EQ(book->Open(), S_OK);
    PhonebookEntry bob = named(L"Bob");
    bob.name = L"Ann";
    ASSERT_EQ(book->Update(bob.id, bob), S_OK);
    EXPECT_FALSE(fs::exists(folder / "Bob.vcf"));
    EXPECT_TRUE(fs::exists(folder / "Ann (1).vcf"));
    EXPECT_EQ(ReadVCardText(slurp(folder / "Ann.vcf"))->uid, L"u-ann"); // never replaced

    PhonebookEntry ann;
    ASSERT_EQ(book->GetById(bob.id, ann), S_OK);
    ann.businessFax = L"3";
    ASSERT_EQ(book->Update(bob.id, ann), S_OK); // same name: the file stays
    EXPECT_TRUE(fs::exists(folder / "Ann (1).vcf"));
    EXPECT_FALSE(fs::exists(folder / "Ann (2).vcf"));
}

TEST_F(ContactsTest, ASharedUidIsOneIdAndUnknownIdsFindNothing)
{
    card(folder / "a.vcf", "u-same", "First", "TEL;TYPE=FAX:1\r\n");
    fs::create_directories(folder / "copies");
    card(folder / "copies" / "b.vcf", "u-same", "Copy", "TEL;TYPE=FAX:2\r\n");
    ASSERT_EQ(book->Open(), S_OK);
    PhonebookEntryList all;
    ASSERT_EQ(book->ReadAll(all), S_OK);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.front().id, all.back().id);
    PhonebookEntry found;
    ASSERT_EQ(book->GetById(all.front().id, found), S_OK);
    EXPECT_EQ(found.name, L"First"); // the first in the folder's order

    PhonebookEntry e;
    EXPECT_EQ(book->GetById(0, e), E_FAIL);
    EXPECT_EQ(book->GetById(99, e), E_FAIL);
    EXPECT_EQ(book->Update(99, e), E_FAIL);
    EXPECT_EQ(book->Remove(99), E_FAIL);

    ASSERT_EQ(book->Remove(all.front().id), S_OK);
    EXPECT_FALSE(fs::exists(folder / "a.vcf"));
    EXPECT_EQ(book->Close(), S_OK);
    EXPECT_EQ(book->GetById(all.front().id, e), E_FAIL);
    ASSERT_EQ(book->Open(), S_OK); // the id table outlives a close
    ASSERT_EQ(book->GetById(all.front().id, found), S_OK);
    EXPECT_EQ(found.name, L"Copy");
}

TEST(VCardText, EscapedAndStructuredValuesSurviveARoundTrip)
{
    std::string text = NewVCardText(L"u1", L"Müller; Anna, Dr.", L"+49 (30) 1");
    auto fields = ReadVCardText(text);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->name, L"Müller; Anna, Dr.");
    EXPECT_EQ(fields->fax, L"+49 (30) 1");
    auto updated = UpdateVCardText(text, L"Ann\nLine", L"2");
    ASSERT_TRUE(updated);
    EXPECT_EQ(ReadVCardText(*updated)->name, L"Ann\nLine");
    EXPECT_FALSE(ReadVCardText("garbage"));
    EXPECT_FALSE(ReadVCardText(""));
    // A quoted-printable value that decodes to a cut character is read but never rewritten: the
    // library's writer would read past the line.
    const std::string cut = "BEGIN:VCARD\nVERSION:2.1\nGFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3\n";
    ASSERT_TRUE(ReadVCardText(cut));
    EXPECT_FALSE(UpdateVCardText(cut, L"x", L"+1 (2) 3"));
}

// A file of several cards: the phonebook's contact is its first; editing it keeps the others as
// they were, and removing it leaves them in the file.
TEST_F(ContactsTest, TheOtherCardsOfAFileOutliveEditsAndRemoval)
{
    const std::string second = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-second\r\nFN:Second\r\n"
                               "TEL;TYPE=FAX:2\r\nNOTE:kept as it was\r\nEND:VCARD\r\n";
    const std::string third = "BEGIN:VCARD\nVERSION:2.1\nUID:u-third\nFN:Third\nEND:VCARD\n";
    card(folder / "family.vcf", "u-first", "First", "TEL;TYPE=FAX:1\r\n");
    std::ofstream(folder / "family.vcf", std::ios::binary | std::ios::app) << second << third;
    ASSERT_EQ(book->Open(), S_OK);
    PhonebookEntry first = named(L"First");
    EXPECT_EQ(first.businessFax, L"1");
    struct Edit {
        const char* what;
        std::wstring name, fax;
        const char* file;
    } edits[] = {
        {"the number", L"First", L"11", "family.vcf"},
        {"the name, which renames the file", L"Jörg Müller", L"11", "Jörg Müller.vcf"},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        first.name = e.name;
        first.businessFax = e.fax;
        ASSERT_EQ(book->Update(first.id, first), S_OK);
        const std::string text = slurp(folder / e.file);
        ASSERT_TRUE(text.ends_with("\r\n" + second + third)) << text;
        PhonebookEntry read;
        ASSERT_EQ(book->GetById(first.id, read), S_OK);
        EXPECT_EQ(read.name, e.name);
        EXPECT_EQ(read.businessFax, e.fax);
    }
    ASSERT_EQ(book->Remove(first.id), S_OK);
    EXPECT_EQ(slurp(folder / "Jörg Müller.vcf"), second + third);
    EXPECT_EQ(named(L"Second").businessFax, L"2");
    PhonebookEntry read;
    EXPECT_EQ(book->GetById(first.id, read), E_FAIL);
}
