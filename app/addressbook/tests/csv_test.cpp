// The CSV forms: exact exports, the readers' cases, export then import, and real CSV parsers on
// our files.
#include "BookFixture.h"
#include "TestUi.h"
#include "addressbook/AddressBookCsv.h"
#include "common/XmlText.h"

#include "plat/path.h"
#include "plat/text.h"
#include "qvrtest/child.h"
#include "qvrtest/home.h"

#include <csv.h>
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <fstream>

namespace {

const std::string kRow24 = std::string(24, ',') + "\r\n";
const std::string kTail = ",,0,0,,,,,,0,0,0,,0,0,,,,,0,0,0\r\n";
const std::string kGroupTail = std::string(22, ',') + "\r\n";
const std::string kHeader =
    "Speed No,User Name,Fax,Email,SMB Address,SMB Port,SMB Anonymous,SMB ID,SMB Password,SMB Domain,"
    "SMB Shared Folder,SMB File Prefix,SMB Filing Policy,SMB Folder Policy,SMB Folder Date,FTP Address,"
    "FTP Port,FTP Anonymous,FTP ID,FTP Password,FTP Shared Folder,FTP File Prefix,FTP Filing Policy,"
    "FTP Folder Policy,FTP Folder Date\r\n";

class CsvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui.Select(L"QVR T100", L"127.0.0.1");
        ui.properties[L"oem.properties.name"] = L"QVR";
        ui.properties[L"QVR.properties.model_postfix"] = L"PRO";
    }
    // The user-based fixture book: two individuals with a gap, a name-only slot, two groups.
    AddressBookTransfer userFixture()
    {
        AddressBookTransfer b = abtest::userBook();
        b.uiManager = &ui;
        b.AddIndividual(1, L"Anne", L"anne@example.com", L"0123", 0);
        b.AddIndividual(3, L"Smith, John", L"", L"555", 0);
        b.AddFaxGroup(1, L"Sales", L"[1][3]");
        b.AddEmailGroup(1, L"Mail", L"[1]");
        b.modifiedMask = 0;
        return b;
    }
    std::filesystem::path write(const std::string& name, const std::string& text)
    {
        auto p = qvrtest::currentHome().tmp() / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::string userExport()
    {
        return "QVR T100 PRO" + kRow24 + kRow24 + kHeader + "1,Anne,0123,anne@example.com" + kTail +
               "3,\"Smith, John\",555," + kTail + kRow24 +
               "Fax Group Speed No,Group Name,Individual Speed No" + kGroupTail + "1,Sales,1;3" + kGroupTail +
               kRow24 + "Email Group Speed No,Group Name,Individual Speed No" + kGroupTail + "1,Mail,1" +
               kGroupTail;
    }

    abtest::TestUi ui;
};

TEST_F(CsvTest, UserBasedExportIsExact)
{
    AddressBookTransfer b = userFixture();
    std::string out;
    ASSERT_TRUE(AddressBookCsv::Export(b, L"userindividual", out));
    EXPECT_EQ(out, userExport());

    // A common group list replaces the fax and e-mail sections.
    AddressBookTransfer single = abtest::userBook(L" SINGLEGROUP=\"TRUE\"");
    single.uiManager = &ui;
    single.AddSingleGroup(2, L"All", L"[]");
    std::string text;
    ASSERT_TRUE(AddressBookCsv::WriteUserBased(single, text));
    EXPECT_NE(text.find(kRow24 + "Group Speed No,Group Name,Individual Speed No" + kGroupTail + "2,All," +
                        kGroupTail),
              std::string::npos);
    EXPECT_EQ(text.find("Fax Group"), std::string::npos);
}

TEST_F(CsvTest, LegacyExportIsExact)
{
    AddressBookTransfer b = abtest::legacyBook();
    b.uiManager = &ui;
    b.AddIndividual(0, L"Alice", L"", L"0123456", 1);
    b.AddIndividual(1, L"Bob", L"", L"0456789", 1);
    b.AddFaxGroup(0, L"Team", L"[0][1]");
    std::string out;
    ASSERT_TRUE(AddressBookCsv::Export(b, L"faxspeeds", out));
    EXPECT_EQ(out, "QVR T100 Series,,\r\n\r\nIndex,Name,Tel Number/Group Number\r\n"
                   "S000,Alice,T0123456\r\nS001,Bob,T0456789\r\nS002,,T\r\nS003,,T\r\n"
                   "G001,Team,Loc. No.<0><1>\r\nG002,,T\r\n");
    std::string none;
    EXPECT_FALSE(AddressBookCsv::Export(b, L"emaillocals", none));
    EXPECT_TRUE(none.empty());
}

TEST_F(CsvTest, ExportThenImportGivesTheBookBack)
{
    AddressBookTransfer b = userFixture();
    std::string out;
    ASSERT_TRUE(AddressBookCsv::Export(b, L"userindividual", out));
    auto path = write("book.csv", out);
    AddressBookTransfer copy = abtest::userBook();
    copy.uiManager = &ui;
    std::wstring report;
    ASSERT_TRUE(AddressBookCsv::ImportBook(copy, L"userindividual", plat::toWide(path), report)) << report;
    for (int i = 0; i < 12; ++i) {
        EXPECT_STREQ(copy.userRecords[i].name, b.userRecords[i].name) << i;
        EXPECT_STREQ(copy.userRecords[i].number, b.userRecords[i].number) << i;
        EXPECT_EQ(std::string(copy.userRecords[i].email, 64), std::string(b.userRecords[i].email, 64)) << i;
        EXPECT_EQ(copy.userRecords[i].memberCount, b.userRecords[i].memberCount) << i;
    }
    EXPECT_NE(copy.modifiedMask, 0);

    AddressBookTransfer legacy = abtest::legacyBook();
    legacy.uiManager = &ui;
    legacy.AddIndividual(0, L"Tom", L"", L"0123", 1);
    legacy.AddIndividual(2, L"Smith, John", L"", L"55", 1);
    legacy.AddFaxGroup(1, L"Team", L"[0][2]");
    std::string text;
    AddressBookCsv::WriteLegacy(legacy, text);
    AddressBookTransfer back = abtest::legacyBook();
    ASSERT_TRUE(
        AddressBookCsv::ImportBook(back, L"faxspeeds", plat::toWide(write("legacy.csv", text)), report));
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(back.faxRecords[i].name, legacy.faxRecords[i].name) << i;
        EXPECT_EQ(std::string(back.faxRecords[i].number, 32), std::string(legacy.faxRecords[i].number, 32))
            << i;
        if (legacy.faxRecords[i].name[0]) {
            EXPECT_EQ(back.faxRecords[i].kind, legacy.faxRecords[i].kind) << i;
        }
        EXPECT_EQ(back.faxRecords[i].memberCount, legacy.faxRecords[i].memberCount) << i;
    }
}

TEST_F(CsvTest, UserBasedImportCases)
{
    const std::string head = "QVR T100" + kRow24 + kRow24 + kHeader;
    const std::string groups = kRow24 + "Fax Group Speed No,Group Name,Individual Speed No" + kGroupTail;
    struct Case {
        const char* what;
        std::string text;
        bool result;
        int stored;      // individual records holding something afterwards
        const wchar_t* why; // the refused row as the report names it
    } cases[] = {
        {"model with commas", head + "2,Bob,77," + kTail, true, 1, L""},
        {"model with postfix", "QVR T100 PRO,,,\r\n" + kHeader + "2,Bob,77," + kTail, true, 1, L""},
        {"model in other case", "qvr t100" + kRow24 + kHeader + "2,Bob,77," + kTail, false, 0, L""},
        {"no rows", head, true, 0, L""},
        {"name only is refused", head + "2,Bob,," + kTail, false, 0,
         L"Row 4: the entry has neither a fax number nor an e-mail address"},
        {"number not a number", head + "x,Bob,77," + kTail, false, 0, L"Row 4: the speed number \"x\" is not a number"},
        {"number above the slots", head + "9,Bob,77," + kTail, false, 0,
         L"Row 4: speed number 9 is beyond the 8 entries the device holds"},
        {"bad e-mail", head + "2,Bob,,bob@x" + kTail, false, 0, L"Row 4: the e-mail address is not valid"},
        {"bad fax number", head + "2,Bob,+77," + kTail, false, 0, L"Row 4: the fax number is not valid"},
        {"quoted name with comma", head + "2,\"Bob, Jr\",77," + kTail, true, 1, L""},
        {"rejected row not hidden by a later one", head + "9,Bob,77," + kTail + "2,Bob,77," + kTail, false, 0,
         L"Row 4: speed number 9"},
        {"speed number twice", head + "2,Bob,77," + kTail + "2,Eve,78," + kTail, false, 0,
         L"Row 5: speed number 2 is given twice"},
        {"header word in column 5", "QVR T100" + kRow24 + "1,Bob,77,,Speed No,\r\n", true, 1, L""},
        {"group row without name", head + groups + "1,,1;2" + kGroupTail, false, 0, L"Row 6: the group has no name"},
        {"group name twice", head + "1,Bob,77," + kTail + groups + "1,Crew,1" + kGroupTail + "2,Crew,1" + kGroupTail,
         false, 0, L"Row 8: the group name Crew is given twice"},
        {"zero byte line", head + "2,Bob,77," + kTail + std::string(1, '\0'), true, 1, L""},
        {"quoted line break", head + "2,Bob,77,,\"first\r\nsecond\"" + kTail.substr(1) + "3,Eve,78," + kTail, true, 2,
         L""},
        {"line break in a name", head + "2,\"Bo\nb\",77," + kTail, false, 0, L"Row 4: the name is not valid"},
        {"byte-order mark", "\xEF\xBB\xBF" + head + "2,Bob,77," + kTail, true, 1, L""},
        {"every field quoted", "\"QVR T100\"" + kRow24 + kHeader + "\"2\",\"Bob \"\"B\"\"\",\"77\",\"\"" + kTail, false, 0,
         L"Row 3: the name is not valid"},
        {"every field quoted, plain", "\"QVR T100\"" + kRow24 + kHeader + "\"2\",\"Bob\",\"77\",\"bob@mail.my-firm.com\"" + kTail,
         true, 1, L""},
        {"windows-1252 name", head + "2,M\xFCller,77," + kTail, false, 0, L"Row 4: the name is not valid"},
        {"name longer than the device holds", head + "2," + std::string(21, 'N') + ",77," + kTail, false, 0,
         L"Row 4: the name is longer than the 20 characters the device holds"},
        {"fax longer than the device holds", head + "2,Bob," + std::string(41, '7') + "," + kTail, false, 0,
         L"Row 4: the fax number is longer than the 40 digits the device holds"},
        {"e-mail longer than the device holds", head + "2,Bob,,a@" + std::string(62, 'b') + ".com" + kTail, false, 0,
         L"Row 4: the e-mail address is longer than the 64 characters the device holds"},
        {"longest the device holds", head + "2," + std::string(20, 'N') + "," + std::string(40, '7') + "," + kTail, true,
         1, L""},
        // Group members are entries the file gives; group names differ in more than case.
        {"member beyond the book", head + "1,Bob,77," + kTail + groups + "1,Crew,1;9" + kGroupTail, false, 0,
         L"Row 7: the group member \"9\" is not an entry of the book"},
        {"member a word", head + "1,Bob,77," + kTail + groups + "1,Crew,1;x" + kGroupTail, false, 0,
         L"Row 7: the group member \"x\" is not an entry of the book"},
        {"member an empty slot", head + "1,Bob,77," + kTail + groups + "1,Crew,1;2" + kGroupTail, false, 0,
         L"Row 7: the group member \"2\" is not an entry of the book"},
        {"member an empty field", head + "1,Bob,77," + kTail + groups + "1,Crew,1;" + kGroupTail, false, 0,
         L"Row 7: the group member \"\" is not an entry of the book"},
        {"group names in two cases", head + "1,Bob,77," + kTail + groups + "1,Grp,1" + kGroupTail + "2,grp,1" + kGroupTail,
         false, 0, L"Row 8: the group name grp is given twice"},
        {"address with a blank", head + "2,Bob,,b ob@x.com" + kTail, false, 0, L"Row 4: the e-mail address is not valid"},
        {"address with a line break", head + "2,Bob,,\"bob\n@x.com\"" + kTail, false, 0,
         L"Row 4: the e-mail address is not valid"},
        // A file that is no comma-separated text says so; another model's file says that.
        {"semicolons", "QVR T100;;;\r\nSpeed No;User Name;Fax;Email\r\n2;Bob;77;\r\n", false, 0,
         L"The file's fields are separated by \";\", not by commas"},
        {"UTF-16 without its mark", std::string("Q\0V\0R\0 \0T\0001\0000\0000\0,\0,\0\r\0\n\0", 24), false, 0,
         L"The file is UTF-16 text without its byte-order mark"},
    };
    for (const Case& c : cases) {
        AddressBookTransfer b = abtest::userBook();
        b.uiManager = &ui;
        b.AddIndividual(8, L"Kept", L"", L"1", 0); // what a failed import must leave
        std::wstring report;
        bool ok =
            AddressBookCsv::ImportBook(b, L"userindividual", plat::toWide(write("c.csv", c.text)), report);
        EXPECT_EQ(ok, c.result) << c.what << ": " << plat::toUtf8(report);
        int stored = 0;
        for (int i = 0; i < 8; ++i)
            stored += b.userRecords[i].number[0] || b.userRecords[i].email[0] ? 1 : 0;
        if (c.result)
            EXPECT_EQ(stored, c.stored) << c.what;
        else
            EXPECT_STREQ(b.userRecords[7].name, "Kept") << c.what;
        std::wstring row;
        XmlText::GetTagValue(report, L"Refused Row", row);
        EXPECT_EQ(row.substr(0, std::wcslen(c.why)), c.why) << c.what;
        if (!ok && std::wstring(c.why).rfind(L"Row ", 0) == 0) {
            EXPECT_NE(report.find(L"<Rejected Rows>"), std::wstring::npos) << c.what;
        }
    }
    // A book of 8 and a file of 2,000 rows: every row beyond it refused and counted.
    std::string many = head;
    for (int i = 1; i <= 2000; ++i)
        many += std::to_string(i) + ",N" + std::to_string(i) + ",77," + kTail;
    AddressBookTransfer big = abtest::userBook();
    big.uiManager = &ui;
    std::wstring manyReport;
    EXPECT_FALSE(AddressBookCsv::ImportBook(big, L"userindividual", plat::toWide(write("many.csv", many)),
                                            manyReport));
    std::wstring count;
    XmlText::GetTagValue(manyReport, L"Rejected Rows", count);
    EXPECT_EQ(count, L"1992");
    AddressBookTransfer b = abtest::userBook();
    b.uiManager = &ui;
    std::wstring report;
    EXPECT_FALSE(AddressBookCsv::ImportText(b, "QVR T200,,\r\n", report));
    EXPECT_NE(report.find(L"<Model Incorrect>QVR T200</Model Incorrect>"), std::wstring::npos);
    EXPECT_FALSE(AddressBookCsv::ImportBook(b, L"userindividual", L"/nonexistent/x.csv", report));
    EXPECT_EQ(AddressBookCsv::ToBracketList(L"1;3;5"), L"[1][3][5]");
    EXPECT_EQ(AddressBookCsv::ToBracketList(L""), L"[]");
}

TEST_F(CsvTest, LegacyRowsGoToTheEntryTheirNumberNames)
{
    AddressBookTransfer b = abtest::legacyBook();
    b.faxRecords[3].number[0] = '9'; // "S003" alone leaves its record as it was
    std::wstring report;
    ASSERT_TRUE(AddressBookCsv::ReadLegacyText(
        b,
        "Model Series,,\r\n\r\nIndex,Name,Tel Number/Group Number\r\n"
        "S001,Anne,T0123\r\nG002,Team,Loc. No.<0><5><3><9999>\r\nS003\r\n\r\n,,\r\n"
        "s000,\"Smith, John\",T1\r\nS002,Tess,T42\r\n",
        &report))
        << report;
    EXPECT_STREQ(b.faxRecords[0].name, "Smith, John");
    EXPECT_STREQ(b.faxRecords[0].number, "1");
    EXPECT_STREQ(b.faxRecords[1].name, "Anne");
    EXPECT_STREQ(b.faxRecords[1].number, "0123");
    EXPECT_STREQ(b.faxRecords[2].name, "Tess"); // a name beginning with "T" stays a name
    EXPECT_STREQ(b.faxRecords[2].number, "42");
    EXPECT_STREQ(b.faxRecords[3].number, "9");
    EXPECT_EQ(b.faxRecords[4].kind, 0); // G001 was not given
    EXPECT_STREQ(b.faxRecords[4].name, "");
    EXPECT_EQ(b.faxRecords[5].kind, 1);
    EXPECT_STREQ(b.faxRecords[5].name, "Team");
    // Members are speed dials only: bits 0 and 3.
    EXPECT_EQ(static_cast<unsigned char>(b.faxRecords[5].number[0]), 0x90);

    // A row the book cannot hold refuses the file, naming the row and why.
    const std::string head = "QVR T100 Series,,\r\n\r\nIndex,Name,Tel Number/Group Number\r\nS000,Ann,T1\r\n";
    const struct {
        std::string rows;
        const wchar_t* why;
    } refused[] = {
        {"S004,Bob,T2\r\n", L"Row 5: the device has no entry S004"},
        {"G003,Crew,Loc. No.<0>\r\n", L"Row 5: the device has no entry G003"},
        {"G000,Crew,Loc. No.<0>\r\n", L"Row 5: the device has no entry G000"},
        {"Bob,T2\r\n", L"Row 5: no entry number (S or G and its number)"},
        {"S\r\n", L"Row 5: no entry number (S or G and its number)"},
        {"S1x,Bob,T2\r\n", L"Row 5: no entry number (S or G and its number)"},
        {"S002,Bob,T2\r\nS000,Eve,T3\r\n", L"Row 6: entry S000 is given twice"},
        {"S001," + std::string(17, 'N') + ",T2\r\n", L"Row 5: the name is longer than 16 characters"},
        {"S001,Bob,T" + std::string(33, '1') + "\r\n", L"Row 5: the number is longer than 32 digits"},
    };
    for (const auto& c : refused) {
        AddressBookTransfer r = abtest::legacyBook();
        std::wstring why;
        EXPECT_FALSE(AddressBookCsv::ReadLegacyText(r, head + c.rows, &why)) << c.rows;
        std::wstring row;
        XmlText::GetTagValue(why, L"Refused Row", row);
        EXPECT_EQ(row, c.why) << c.rows;
    }
    // The longest the device holds is taken whole.
    AddressBookTransfer full = abtest::legacyBook();
    ASSERT_TRUE(AddressBookCsv::ReadLegacyText(
        full, head + "S001," + std::string(16, 'N') + ",T" + std::string(32, '7') + "\r\n"));
    EXPECT_EQ(std::string(full.faxRecords[1].name), std::string(16, 'N'));
    EXPECT_EQ(std::string(full.faxRecords[1].number), std::string(32, '7'));
    EXPECT_FALSE(full.ReadLegacyCsv(L"/nonexistent/x.csv"));
}

TEST_F(CsvTest, LegacyFilesWithoutTheIndexLineFailAndKeepTheBook)
{
    for (const std::string& text : {std::string(), std::string("\r\n\r\n"), userExport(),
                                    std::string("QVR T100 Series,,\r\nS000,Mallory,T666\r\n")}) {
        AddressBookTransfer b = abtest::legacyBook();
        b.uiManager = &ui;
        b.AddIndividual(1, L"Anne", L"", L"0123", 1);
        b.modifiedMask = 0;
        std::wstring report;
        EXPECT_FALSE(AddressBookCsv::ImportBook(b, L"faxspeeds",
                                                plat::fromUtf8(write("no-index.csv", text).string()), report))
            << text;
        EXPECT_STREQ(b.faxRecords[1].name, "Anne") << text;
        EXPECT_STREQ(b.faxRecords[1].number, "0123") << text;
        EXPECT_EQ(b.modifiedMask, 0) << text;
        EXPECT_FALSE(AddressBookCsv::ReadLegacyText(b, text));
    }
    // The header alone is an empty book, not a failure.
    AddressBookTransfer b = abtest::legacyBook();
    EXPECT_TRUE(
        AddressBookCsv::ReadLegacyText(b, "QVR T100 Series,,\r\n\r\nIndex,Name,Tel Number/Group Number\r\n"));
}

// Our export read by python3's csv module: the rows and fields an RFC 4180 reader sees.
TEST_F(CsvTest, PythonCsvReadsTheExport)
{
    AddressBookTransfer b = userFixture();
    std::string out;
    AddressBookCsv::Export(b, L"userindividual", out);
    auto path = write("py.csv", out);
    auto r = qvrtest::runChild("/usr/bin/python3",
                               {"-c",
                                "import csv,sys\nfor row in csv.reader(open(sys.argv[1], newline='')):\n"
                                "    print(len(row), '|'.join(row[:4]))",
                                path.string()},
                               {}, 20000);
    ASSERT_TRUE(r.started && r.exitCode == 0) << r.describe();
    EXPECT_EQ(r.out, "25 QVR T100 PRO|||\n25 |||\n25 Speed No|User Name|Fax|Email\n"
                     "25 1|Anne|0123|anne@example.com\n25 3|Smith, John|555|\n25 |||\n"
                     "25 Fax Group Speed No|Group Name|Individual Speed No|\n25 1|Sales|1;3|\n25 |||\n"
                     "25 Email Group Speed No|Group Name|Individual Speed No|\n25 1|Mail|1|\n");
}

// Our legacy export read by libcsv.
TEST_F(CsvTest, LibcsvReadsTheLegacyExport)
{
    AddressBookTransfer b = abtest::legacyBook();
    b.uiManager = &ui;
    b.AddIndividual(0, L"Smith, John", L"", L"01", 1);
    std::string out;
    AddressBookCsv::WriteLegacy(b, out);
    struct Rows {
        std::vector<std::vector<std::string>> rows{1};
    } rows;
    csv_parser p;
    ASSERT_EQ(csv_init(&p, CSV_APPEND_NULL), 0);
    auto field = [](void* s, size_t n, void* data) {
        static_cast<Rows*>(data)->rows.back().emplace_back(static_cast<char*>(s), n);
    };
    auto row = [](int, void* data) { static_cast<Rows*>(data)->rows.emplace_back(); };
    ASSERT_EQ(csv_parse(&p, out.data(), out.size(), field, row, &rows), out.size());
    csv_fini(&p, field, row, &rows);
    csv_free(&p);
    ASSERT_GE(rows.rows.size(), 4u);
    EXPECT_EQ(rows.rows[0], (std::vector<std::string>{"QVR T100 Series", "", ""}));
    EXPECT_EQ(rows.rows[1], (std::vector<std::string>{"Index", "Name", "Tel Number/Group Number"}));
    EXPECT_EQ(rows.rows[2], (std::vector<std::string>{"S000", "Smith, John", "T01"}));
}

// Names, numbers and addresses with quotes, commas and line breaks, as a device may hold them, read
// back field by field by python3's csv module from both writers.
TEST_F(CsvTest, EveryWriterQuotesWhatItWritesSoItReadsBack)
{
    const char* const names[] = {"Eve, \"E\"", "two\r\nlines", "\"quoted\"", "plain"};
    AddressBookTransfer user = abtest::userBook();
    user.uiManager = &ui;
    AddressBookTransfer legacy = abtest::legacyBook();
    legacy.uiManager = &ui;
    for (int i = 0; i < 4; ++i) {
        std::strcpy(user.userRecords[i].name, names[i]);
        std::strcpy(user.userRecords[i].number, i == 1 ? "1,2" : "0123");
        std::strcpy(user.userRecords[i].email, i == 2 ? "a\"b@example.com" : "a@example.com");
        std::strcpy(legacy.faxRecords[i].name, names[i]);
        std::strcpy(legacy.faxRecords[i].number, i == 1 ? "1\"2" : "0123");
    }
    std::string userText, legacyText;
    AddressBookCsv::WriteUserBased(user, userText);
    AddressBookCsv::WriteLegacy(legacy, legacyText);
    const std::string script = "import csv,sys,json\nfor row in csv.reader(open(sys.argv[1], newline='')):\n"
                               "    print(json.dumps(row[:4]))";
    for (const auto& [text, file] : {std::pair{userText, "user.csv"}, std::pair{legacyText, "legacy.csv"}}) {
        auto r = qvrtest::runChild("/usr/bin/python3", {"-c", script, write(file, text).string()}, {}, 20000);
        ASSERT_TRUE(r.started && r.exitCode == 0) << r.describe();
        const bool isUser = text == userText;
        const std::string rows[] = {
            isUser ? R"(["1", "Eve, \"E\"", "0123", "a@example.com"])" : R"(["S000", "Eve, \"E\"", "T0123"])",
            isUser ? R"(["2", "two\r\nlines", "1,2", "a@example.com"])" : R"(["S001", "two\r\nlines", "T1\"2"])",
            isUser ? R"(["3", "\"quoted\"", "0123", "a\"b@example.com"])" : R"(["S002", "\"quoted\"", "T0123"])",
            isUser ? R"(["4", "plain", "0123", "a@example.com"])" : R"(["S003", "plain", "T0123"])",
        };
        for (const std::string& row : rows)
            EXPECT_NE(r.out.find(row + "\n"), std::string::npos) << row << "\n" << r.out;
    }
}

// A legacy file imported is checked as the popup checks entries, in the encoding it is in, and each
// group's members are entries of the book.
TEST_F(CsvTest, LegacyImportChecksEveryRow)
{
    const std::string head = "QVR T100 Series,,\r\n\r\nIndex,Name,Tel Number/Group Number\r\nS000,Ann,T1\r\n";
    const struct {
        std::string rows;
        const wchar_t* why; // "" when the file is taken
    } cases[] = {
        {"S001,\"Eve\r\nE\",T2\r\n", L"Row 5: the name Eve\r\nE is not valid"},
        {"S001,\"Eve \"\"E\"\"\",T2\r\n", L"Row 5: the name Eve \"E\" is not valid"},
        {"S001,Jos\xE9,T2\r\n", L"Row 5: the name Jos\u00e9 is not valid"},
        {"S001,Bob,0123\r\n", L"Row 5: the speed dial has no fax number (T and its digits)"},
        {"S001,Bob,T\r\n", L"Row 5: the speed dial has no fax number (T and its digits)"},
        {"S001,Bob,T01 23\r\n", L"Row 5: the fax number 01 23 is not valid"},
        {"G001,Team,Loc. No.<0><7>\r\n", L"Row 5: the group member <7> is not an entry of the book"},
        {"G001,Team,Loc. No.<0><x>\r\n", L"Row 5: the group member <x> is not an entry of the book"},
        {"G001,Team,Loc. No.<0><2>\r\n", L"Row 5: the group member <2> is not an entry of the book"},
        {"G001,Team,Loc. No.\r\n", L"Row 5: the group has no members"},
        {"G001,,Loc. No.<0>\r\n", L"Row 5: the group has no name"},
        // A group before its members, empty slots as the export writes them, a comma in a name.
        {"G001,Team,Loc. No.<0><2>\r\nS002,\"Smith, J\",T2\r\nS003,,T\r\nG002,,T\r\n", L""},
    };
    for (const auto& c : cases) {
        AddressBookTransfer b = abtest::legacyBook();
        b.uiManager = &ui;
        std::wstring report;
        const bool taken = AddressBookCsv::ImportBook(
            b, L"faxspeeds", plat::toWide(write("legacy.csv", head + c.rows)), report);
        EXPECT_EQ(taken, *c.why == L'\0') << c.rows << plat::toUtf8(report);
        std::wstring row;
        XmlText::GetTagValue(report, L"Refused Row", row);
        EXPECT_EQ(row, c.why) << c.rows;
    }
}

} // namespace
