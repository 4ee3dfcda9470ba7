// The address-book page driven by its events as the screen sends them, against the simulated device.
#include "AddressBook.h"
#include "DeviceBench.h"
#include "addressbook/AddressBookCsv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using abtest::DeviceBench;
using QVR::DevSett::AddressBook;

std::wstring deviceDocument(const std::wstring& type = L"USERBASEDADDRESSBOOK")
{
    std::wstring book = abtest::userBookXml();
    book.replace(book.find(L"USERBASEDADDRESSBOOK"), 20, type);
    return L"<root><QVRInfo><Directory>" + book + L"</Directory></QVRInfo></root>";
}

std::string readFile(const std::wstring& path)
{
    std::ifstream in(plat::toUtf8(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A page on the bench's UI manager, loaded from the device document.
struct Page {
    explicit Page(DeviceBench& bench, const std::wstring& document = deviceDocument()) : ui(bench.ui)
    {
        page.initLogicClass(&ui);
        page.SetDocumentOpener([this](const std::wstring& p) { opened.push_back(p); });
        event(L"PAGE_LOAD", document);
    }
    ~Page() { page.unInitLogicClass(); }
    // Sends an event; the answer text.
    std::wstring event(const std::wstring& name, const std::wstring& data = L"")
    {
        wchar_t buffer[2560] = {};
        lastResult = page.OnEvent(L"AddressBook", name.c_str(), data.c_str(), buffer);
        return buffer;
    }
    std::wstring lastBox() const { return ui.boxes.empty() ? L"" : ui.boxes.back().text; }

    abtest::TestUi& ui;
    AddressBook page;
    int lastResult = 0;
    std::vector<std::wstring> opened;
};

TEST(AddressBookPageTest, LoadAndDispatch)
{
    DeviceBench bench;
    Page p(bench, deviceDocument(L"UserBasedAddressBook"));
    EXPECT_EQ(p.page.ViewType(), L"userindividual");
    EXPECT_EQ(p.page.Book().bookKind, 1);
    EXPECT_NE(readFile(p.page.PageDocumentPath()).find("<userindividual>"), std::string::npos);

    wchar_t buffer[16] = {L'X', 0};
    EXPECT_EQ(p.page.OnEvent(L"AddressBook", L"page_load", L"", buffer), 0);
    EXPECT_EQ(std::wstring(buffer), L"X");
    EXPECT_EQ(p.event(L"PAGE_LOAD", L"not xml"), p.page.PageDocumentPath());
    EXPECT_EQ(p.lastResult, 1);
    EXPECT_EQ(p.page.Book().bookKind, 1);
    EXPECT_EQ(p.event(L"IS_DIRTY_SCREEN"), L"");
    EXPECT_EQ(p.event(L"SORT_OPTION", L"Name"), L"TRUE");
    EXPECT_NE(readFile(p.page.PageDocumentPath()).find("SortBy=\"Name\""), std::string::npos);
}

TEST(AddressBookPageTest, EditSaveAndReload)
{
    DeviceBench bench;
    {
        Page p(bench);
        EXPECT_EQ(p.event(L"ON_LOAD_ADDRESSBOOK"), L"true");
        EXPECT_EQ(p.lastResult, 1);
        ASSERT_FALSE(bench.ui.loading.empty());
        EXPECT_EQ(bench.ui.loading.back(), L"102|USER_ADDRESS_BOOK");
        // The add popup saves while ON_ADD_ENTRIES waits for it.
        bench.ui.dialogAnswer = [&](const std::wstring& request) {
            if (request.find(L"addressbook_popup_add_individual") != std::wstring::npos) {
                wchar_t page[260] = {};
                EXPECT_EQ(p.page.initialize(L"AddressBook_Popup_Add_Individual", page), 1);
                EXPECT_NE(readFile(page).find("<index>1</index>"), std::string::npos);
                return p.event(L"ADD_POPUP_IND_ENTRY.SAVE",
                               L"<ind type=\"userindividual\" index=\"1\" name=\"Anne\" "
                               L"email=\"anne@example.com\" number=\"0123\"/>");
            }
            return p.event(L"ADD_MOD_POPUP_GRP.SAVE",
                           L"<group type=\"userfaxgroups\" index=\"1\" name=\"Team\" "
                           L"items=\"[1]\" isadd=\"1\"/>");
        };
        EXPECT_EQ(p.event(L"ON_ADD_ENTRIES"), L"true");
        EXPECT_EQ(p.event(L"SELECT_OPTION", L"userfaxgroups"), L"true");
        EXPECT_EQ(p.event(L"ON_ADD_ENTRIES"), L"true");
        EXPECT_EQ(p.event(L"IS_DIRTY_SCREEN"), L"1");

        // A refused save keeps the changes marked.
        bench.sim.setStatus(1);
        EXPECT_EQ(p.event(L"ADDRESSBOOK_SAVE"), L"false");
        EXPECT_EQ(p.lastBox(), L"Saving of Addressbook failed");
        EXPECT_EQ(p.event(L"IS_DIRTY_SCREEN"), L"1");
        bench.sim.setStatus(0);
        EXPECT_EQ(p.event(L"ADDRESSBOOK_SAVE"), L"true");
        EXPECT_EQ(p.event(L"IS_DIRTY_SCREEN"), L"");
        EXPECT_EQ(bench.sim.userBook().records[0].substr(2, 4), "Anne");
        EXPECT_EQ(bench.sim.userBook().records[8].substr(2, 4), "Team");
    }
    Page again(bench);
    again.event(L"ON_LOAD_ADDRESSBOOK");
    again.event(L"SELECT_OPTION", L"userfaxgroups");
    EXPECT_NE(readFile(again.page.PageDocumentPath()).find("Name=\"Team\" Count=\"1\""), std::string::npos);

    // Reload with changes asks; No keeps them.
    again.event(L"UPDATE_IND", L"<ind type=\"userindividual\" index=\"2\" name=\"Bo\" number=\"5\"/>");
    bench.ui.boxAnswer = 7;
    EXPECT_EQ(again.event(L"ON_RELOAD"), L"false");
    EXPECT_EQ(again.lastBox(), L"Your changes will be overriden. \n Do you want to reload the data?    ");
    EXPECT_STREQ(again.page.Book().userRecords[1].name, "Bo");
}

TEST(AddressBookPageTest, EntryChecks)
{
    DeviceBench bench;
    Page p(bench);
    p.page.Book().ResetUserRecords();
    struct Case {
        const wchar_t* data;
        const wchar_t* answer;
        const wchar_t* box;
    } cases[] = {
        {L"<ind type=\"userindividual\" index=\"1\" name=\"A\" number=\"1 2\"/>", L"",
         L"Please enter a valid Fax number !             "},
        {L"<ind type=\"userindividual\" index=\"1\" name=\"A\"/>", L"",
         L"Please enter a valid Fax Number or Email !             "},
        {L"<ind type=\"userindividual\" index=\"1\" email=\"a@b.cd\"/>", L"true", nullptr},
        {L"<ind type=\"userindividual\" index=\"1\" name=\"&lt;x\" number=\"1\"/>", L"",
         L"Please enter a valid name. Valid characters : A~Z, a~z, 0~9, symbols(SPACE + - . , ' * # @)."},
        {L"<ind type=\"userindividual\" index=\"99\" name=\"A\" number=\"1\"/>", L"", nullptr},
        {L"<ind type=\"emaillocals\" index=\"1\" name=\"\"/>", L"",
         L"Please enter a valid Email !             "},
        {L"not xml", L"", nullptr},
    };
    for (const Case& c : cases) {
        p.ui.boxes.clear();
        EXPECT_EQ(p.event(L"UPDATE_IND", c.data), c.answer) << c.data;
        EXPECT_EQ(p.lastBox(), c.box ? c.box : L"") << c.data;
    }
    p.page.Book().userRecords[0].faxJobLock = 1;
    EXPECT_EQ(p.event(L"UPDATE_IND", L"<ind type=\"userindividual\" index=\"1\" number=\"7\"/>"), L"");
    EXPECT_EQ(p.ui.boxes.back().tags, L"^[1]^");

    // Deleting [3][8] with entry 8 locked deletes 3 and names 8.
    p.page.Book().AddIndividual(3, L"C", L"", L"3", 0);
    p.page.Book().AddIndividual(8, L"H", L"", L"8", 0);
    p.page.Book().userRecords[7].faxJobLock = 1;
    EXPECT_EQ(p.event(L"ON_DELETE_ENTRIES", L"<entries type=\"userindividual\" items=\"[3][8]\"/>"), L"true");
    EXPECT_EQ(p.ui.boxes.back().tags, L"^[[8]]^");
    EXPECT_STREQ(p.page.Book().userRecords[2].name, "");
    EXPECT_STREQ(p.page.Book().userRecords[7].name, "H");
    p.ui.boxes.clear();
    EXPECT_EQ(p.event(L"ON_DELETE_ENTRIES", L"<entries type=\"usergroups\" items=\"[1]\"/>"), L"false");
    EXPECT_TRUE(p.ui.boxes.empty());
    EXPECT_EQ(p.event(L"ON_DELETE_ENTRIES", L"<entries type=\"userindividual\" items=\"3\"/>"), L"false");
    EXPECT_EQ(p.lastBox(), L"No entries are selected for deletion !             ");
}

TEST(AddressBookPageTest, GroupChecks)
{
    DeviceBench bench;
    Page p(bench, deviceDocument());
    AddressBookTransfer& b = p.page.Book();
    b.ResetUserRecords();
    b.userBook.singleGroupMembers = 2;
    b.AddIndividual(1, L"A", L"", L"1", 0);
    b.AddIndividual(4, L"D", L"", L"4", 0);
    b.AddFaxGroup(1, L"Sales", L"[1][4]");
    b.AddFaxGroup(2, L"Other", L"[1]");
    // Keeping its own name, with the members read from the group.
    EXPECT_EQ(p.event(L"UPDATE_FAX_GRP", L"<faxgrp index=\"1\" name=\"Sales\" entries=\"\"/>"), L"true");
    EXPECT_EQ(b.userRecords[8].memberCount, 2);
    p.ui.boxes.clear();
    EXPECT_EQ(p.event(L"UPDATE_FAX_GRP", L"<faxgrp index=\"1\" name=\"OTHER\" entries=\"[1]\"/>"), L"");
    EXPECT_EQ(p.lastBox(), L"Group name already exists. Please enter a new name.");
    EXPECT_EQ(p.event(L"UPDATE_GRP", L"<grp index=\"1\" name=\"X\" entries=\"[1][2][3]\"/>"), L"");
    EXPECT_EQ(p.lastBox(), L"Number of group members cannot exceed the maximum limit. Maximum Limit:2");
    EXPECT_EQ(p.event(L"UPDATE_FAX_GRP", L"<faxgrp index=\"1\" name=\"\"/>"), L"");
    EXPECT_EQ(p.lastBox(), L"Please enter a valid Group name !             ");
    // A group without members may be saved in a user-based book.
    EXPECT_EQ(p.event(L"ADD_MOD_POPUP_GRP.SAVE",
                      L"<group type=\"useremailgroups\" index=\"1\" name=\"Mail\" items=\"\" isadd=\"1\"/>"),
              L"true");
    EXPECT_EQ(p.event(L"ADD_MOD_POPUP_GRP.SAVE", L"<group type=\"userfaxgroups\" index=\"2\" name=\"Other\" "
                                                 L"items=\"[4]\" isadd=\"0\" NameChanged=\"False\"/>"),
              L"true"); // its own name, whatever NameChanged says
    // A name longer than the device holds is refused, in the popup and in place, never cut.
    const std::wstring longName(21, L'N');
    EXPECT_EQ(p.event(L"ADD_MOD_POPUP_GRP.SAVE", L"<group type=\"userfaxgroups\" index=\"2\" name=\"" + longName +
                                                 L"\" items=\"[4]\" isadd=\"0\"/>"),
              L"false");
    EXPECT_EQ(p.lastBox(), L"The group name is longer than the device holds !             ");
    EXPECT_EQ(p.event(L"UPDATE_FAX_GRP", L"<faxgrp index=\"2\" name=\"" + longName + L"\" entries=\"[4]\"/>"), L"");
    EXPECT_EQ(p.lastBox(), L"The group name is longer than the device holds !             ");
    EXPECT_STREQ(b.userRecords[9].name, "Other");
    EXPECT_FALSE(b.AddFaxGroup(2, longName, L"[4]"));
    EXPECT_EQ(p.event(L"UPDATE_FAX_GRP", L"<faxgrp index=\"2\" name=\"" + std::wstring(20, L'N') +
                                             L"\" entries=\"[4]\"/>"),
              L"true");
    EXPECT_EQ(p.event(L"SELECT_OPTION", L"faxspeeds"), L"true");
    EXPECT_EQ(p.event(L"ON_MODIFY_GRP", L"3"), L"");
    EXPECT_TRUE(p.ui.dialogs.empty());
}

TEST(AddressBookPageTest, ImportAndExportThroughTheFileBrowser)
{
    DeviceBench bench;
    Page p(bench);
    // Before a load there is no book to export: no browser, no file, no success.
    EXPECT_EQ(p.event(L"ON_IMPORT_EXPORT", L"Export"), L"false");
    EXPECT_TRUE(bench.ui.dialogs.empty());
    EXPECT_EQ(p.lastBox(), L"Load the address book from the device before exporting it");
    p.event(L"ON_LOAD_ADDRESSBOOK");
    p.page.Book().AddIndividual(2, L"Bob", L"bob@example.com", L"77", 0);
    const std::wstring path =
        plat::fromUtf8((qvrtest::currentHome().tmp() / "out" / "phone_book.csv").string());
    bench.ui.dialogAnswer = [&](const std::wstring&) { return path; };
    EXPECT_EQ(p.event(L"ON_IMPORT_EXPORT", L"Export"), L"true");
    ASSERT_FALSE(bench.ui.dialogs.empty());
    EXPECT_NE(bench.ui.dialogs.back().find(L"<dlgname>addressbookexport</dlgname>"), std::wstring::npos);
    std::string expected;
    AddressBookCsv::Export(p.page.Book(), L"userindividual", expected);
    EXPECT_EQ(readFile(path), expected); // nothing after the book's text
    EXPECT_EQ(p.opened, std::vector<std::wstring>{path});

    Page other(bench);
    other.event(L"ON_LOAD_ADDRESSBOOK");
    bench.ui.boxAnswer = 7;
    EXPECT_EQ(other.event(L"ON_IMPORT_EXPORT", L"import"), L"false");
    EXPECT_STREQ(other.page.Book().userRecords[1].name, "");
    bench.ui.boxAnswer = 6;
    EXPECT_EQ(other.event(L"ON_IMPORT_EXPORT", L"IMPORT"), L"true");
    EXPECT_EQ(other.lastBox(), L"Entries have been imported successfully");
    EXPECT_EQ(bench.sim.userBook().records[1].substr(2, 3), "Bob");
    EXPECT_EQ(other.event(L"IS_DIRTY_SCREEN"), L"");

    // A cancelled browser answers false; an invalid path result 0.
    bench.ui.dialogAnswer = [](const std::wstring&) { return std::wstring(); };
    EXPECT_EQ(other.event(L"ON_IMPORT_EXPORT", L"Export"), L"false");
    EXPECT_EQ(other.lastResult, 1);

    // The browser may answer as much as its buffer holds: a path past 260 characters is refused whole.
    const std::wstring longPath = L"/" + std::wstring(1000, L'a') + L".csv";
    bench.ui.dialogAnswer = [&](const std::wstring&) { return longPath; };
    EXPECT_EQ(other.event(L"ON_IMPORT_EXPORT", L"Export"), L"false");
    EXPECT_EQ(other.lastResult, 0);
    EXPECT_NE(other.lastBox().find(L"The Path length exceeds 260 characters"), std::wstring::npos);
}

TEST(AddressBookPageTest, ALegacyFileWithoutItsIndexLineWritesNothingToTheDevice)
{
    DeviceBench bench;
    bench.sim.setPhoneBookCsv("QVR T100 Series,,\r\n\r\nIndex,Name,Tel Number/Group Number\r\n"
                              "S000,Alice,T0123\r\n");
    Page p(bench, L"<root><QVRInfo>" + abtest::legacyDirectory() + L"</QVRInfo></root>");
    ASSERT_EQ(p.page.Book().bookKind, 0);
    p.event(L"ON_LOAD_ADDRESSBOOK");
    ASSERT_STREQ(p.page.Book().faxRecords[0].name, "Alice");
    const std::filesystem::path empty = qvrtest::currentHome().tmp() / "empty.csv";
    std::ofstream(empty, std::ios::binary).flush();
    bench.ui.dialogAnswer = [&](const std::wstring&) { return plat::fromUtf8(empty.string()); };
    bench.device().records().clear();
    EXPECT_EQ(p.event(L"ON_IMPORT_EXPORT", L"Import"), L"false");
    EXPECT_TRUE(bench.device().records().httpTo("/FileDownload.cgi").empty());
    EXPECT_STREQ(p.page.Book().faxRecords[0].name, "Alice");
    EXPECT_EQ(bench.sim.phoneBookCsv().find("Alice") != std::string::npos, true);
    EXPECT_EQ(p.event(L"IS_DIRTY_SCREEN"), L"");
}

// The add popup saves an entry of that name and number while ON_ADD_ENTRIES waits for it.
void addThroughPopup(DeviceBench& bench, Page& p, const std::wstring& index, const std::wstring& name,
                     const std::wstring& number)
{
    bench.ui.dialogAnswer = [&, index, name, number](const std::wstring&) {
        return p.event(L"ADD_POPUP_IND_ENTRY.SAVE", L"<ind type=\"userindividual\" index=\"" + index +
                                                        L"\" name=\"" + name + L"\" number=\"" + number +
                                                        L"\"/>");
    };
    EXPECT_EQ(p.event(L"ON_ADD_ENTRIES"), L"true") << name;
    bench.ui.dialogAnswer = nullptr;
}

const std::wstring kUnreadBox =
    L"The address book has not been read from the device yet. Load it first !             ";

TEST(AddressBookPageTest, ABookBelongsToTheDeviceItWasReadFrom)
{
    DeviceBench a;
    DeviceBench b;
    a.ui.Select(L"QVR T100", plat::fromUtf8(a.ip())); // the selection is the program's one
    Page p(a);
    // A book not read: the list says so, Add and Save are refused, the device gets nothing.
    auto unread = [&](DeviceBench& device) {
        EXPECT_NE(readFile(p.page.PageDocumentPath()).find("has not been read from the device yet"),
                  std::string::npos);
        EXPECT_EQ(p.event(L"IS_DIRTY_SCREEN"), L"");
        for (const wchar_t* event : {L"ON_ADD_ENTRIES", L"ADDRESSBOOK_SAVE"}) {
            EXPECT_NE(p.event(event), L"true") << event;
            EXPECT_EQ(p.lastBox(), kUnreadBox) << event;
        }
        EXPECT_TRUE(device.sim.userWrites().empty());
    };
    unread(a);

    ASSERT_EQ(p.event(L"ON_LOAD_ADDRESSBOOK"), L"true");
    addThroughPopup(a, p, L"1", L"Anne", L"0123");
    EXPECT_EQ(p.event(L"ADDRESSBOOK_SAVE"), L"true");
    ASSERT_EQ(a.sim.userBook().records[0].substr(2, 4), "Anne");

    // Another device of the same model chosen: its tab lists nothing of A's and saves nothing.
    DeviceData other;
    a.ui.GetSelectedDevice(&other);
    other.uniqueid = 2;
    other.ipaddress = plat::fromUtf8(b.ip());
    a.ui.SetSelectedDevice(other);
    p.event(L"PAGE_LOAD", deviceDocument());
    EXPECT_EQ(readFile(p.page.PageDocumentPath()).find("Anne"), std::string::npos);
    unread(b);
    // Loaded, edited and saved, B holds its own book and the new entry only.
    ASSERT_EQ(p.event(L"ON_LOAD_ADDRESSBOOK"), L"true");
    addThroughPopup(a, p, L"2", L"Bert", L"0456");
    EXPECT_EQ(p.event(L"ADDRESSBOOK_SAVE"), L"true");
    EXPECT_EQ(b.sim.userBook().records[0].substr(2, 4), std::string(4, '\0'));
    EXPECT_EQ(b.sim.userBook().records[1].substr(2, 4), "Bert");
    EXPECT_EQ(a.sim.userBook().records[1].substr(2, 4), std::string(4, '\0'));
}

TEST(AddressBookPageTest, ASaveNeverOverwritesWhatAnotherProgramSavedMeanwhile)
{
    DeviceBench bench;
    Page first(bench);
    Page second(bench);
    ASSERT_EQ(first.event(L"ON_LOAD_ADDRESSBOOK"), L"true");
    ASSERT_EQ(second.event(L"ON_LOAD_ADDRESSBOOK"), L"true");
    addThroughPopup(bench, first, L"1", L"Anne", L"0123");
    EXPECT_EQ(first.event(L"ADDRESSBOOK_SAVE"), L"true");
    addThroughPopup(bench, second, L"2", L"Bert", L"0456");
    const std::size_t writes = bench.sim.userWrites().size();
    // Asked to load the device's book, the user says No: nothing written, the edit kept.
    bench.ui.boxAnswer = 7;
    EXPECT_EQ(second.event(L"ADDRESSBOOK_SAVE"), L"false");
    EXPECT_NE(second.lastBox().find(L"changed after it was loaded"), std::wstring::npos) << second.lastBox();
    EXPECT_EQ(bench.sim.userWrites().size(), writes);
    EXPECT_EQ(bench.sim.userBook().records[0].substr(2, 4), "Anne");
    EXPECT_EQ(second.event(L"IS_DIRTY_SCREEN"), L"1");
    // Yes loads the device's book, with the first program's entry.
    bench.ui.boxAnswer = 6;
    EXPECT_EQ(second.event(L"ADDRESSBOOK_SAVE"), L"false");
    EXPECT_STREQ(second.page.Book().userRecords[0].name, "Anne");
    EXPECT_STREQ(second.page.Book().userRecords[1].name, "");
    EXPECT_EQ(second.event(L"IS_DIRTY_SCREEN"), L"");
    // Now the second program's save goes, keeping both.
    addThroughPopup(bench, second, L"2", L"Bert", L"0456");
    EXPECT_EQ(second.event(L"ADDRESSBOOK_SAVE"), L"true");
    EXPECT_EQ(bench.sim.userBook().records[0].substr(2, 4), "Anne");
    EXPECT_EQ(bench.sim.userBook().records[1].substr(2, 4), "Bert");
}

TEST(AddressBookPageTest, LoadSaysWhenItFailsAndAsksOverUnsavedEntries)
{
    DeviceBench bench;
    Page p(bench);
    ASSERT_EQ(p.event(L"ON_LOAD_ADDRESSBOOK"), L"true");
    addThroughPopup(bench, p, L"1", L"Anne", L"0123");
    // Over unsaved entries Load asks; No keeps them.
    bench.ui.boxAnswer = 7;
    EXPECT_EQ(p.event(L"ON_LOAD_ADDRESSBOOK"), L"false");
    EXPECT_EQ(p.lastBox(), L"Your changes will be overriden. \n Do you want to reload the data?    ");
    EXPECT_STREQ(p.page.Book().userRecords[0].name, "Anne");
    EXPECT_EQ(p.event(L"IS_DIRTY_SCREEN"), L"1");
    // A device that stops halfway: the failure is said, and the list is no longer the device's.
    bench.ui.boxAnswer = 6;
    bench.sim.setFault(devsim::AddressBookSim::Fault::CutShort);
    EXPECT_EQ(p.event(L"ON_LOAD_ADDRESSBOOK"), L"false");
    EXPECT_EQ(p.lastResult, 0);
    EXPECT_EQ(p.lastBox(), L"The address book could not be read from the device !             ");
    EXPECT_EQ(readFile(p.page.PageDocumentPath()).find("Anne"), std::string::npos);
    EXPECT_NE(readFile(p.page.PageDocumentPath()).find("has not been read from the device yet"),
              std::string::npos);
    EXPECT_EQ(p.event(L"ADDRESSBOOK_SAVE"), L"false");
    EXPECT_EQ(p.lastBox(), kUnreadBox);
    bench.sim.setFault(devsim::AddressBookSim::Fault::None);
    EXPECT_EQ(p.event(L"ON_LOAD_ADDRESSBOOK"), L"true");
}

TEST(AddressBookPageTest, LeavingTheScreenOverUnsavedEntriesDropsThem)
{
    DeviceBench bench;
    Page p(bench);
    ASSERT_EQ(p.event(L"ON_LOAD_ADDRESSBOOK"), L"true");
    addThroughPopup(bench, p, L"1", L"Anne", L"0123");
    EXPECT_EQ(p.event(L"IS_DIRTY_SCREEN"), L"1");
    // The screen was left (its question answered Yes) and shown again: the device's book, unmarked.
    p.event(L"PAGE_LOAD", deviceDocument());
    EXPECT_EQ(p.event(L"IS_DIRTY_SCREEN"), L"");
    EXPECT_STREQ(p.page.Book().userRecords[0].name, "");
    EXPECT_EQ(readFile(p.page.PageDocumentPath()).find("Anne"), std::string::npos);
    // The book is still the device's: Save goes, and sends nothing of the dropped entry.
    addThroughPopup(bench, p, L"2", L"Bert", L"0456");
    EXPECT_EQ(p.event(L"ADDRESSBOOK_SAVE"), L"true");
    EXPECT_EQ(bench.sim.userBook().records[0].substr(2, 4), std::string(4, '\0'));
    EXPECT_EQ(bench.sim.userBook().records[1].substr(2, 4), "Bert");
}

TEST(AddressBookPageTest, HalfABookReadIsShownAsHalf)
{
    DeviceBench bench({}, true);
    // The device answers the phone book's read and not the e-mail book's.
    bench.sim.setLegacyBooks(abtest::simLegacyBook('\x01', 32), abtest::simLegacyBook('\x03', 48));
    Page p(bench, L"<root><PrinterSettingsInfo>" + abtest::legacyDirectory() + L"</PrinterSettingsInfo></root>");
    ASSERT_EQ(p.page.Book().bookKind, 0);
    EXPECT_EQ(p.event(L"ON_LOAD_ADDRESSBOOK"), L"true");
    EXPECT_EQ(p.lastBox(),
              L"Only part of the address book could be read from the device: the e-mail book was not read !             ");
    EXPECT_EQ(p.event(L"SELECT_OPTION", L"emaillocals"), L"true");
    EXPECT_NE(readFile(p.page.PageDocumentPath()).find("has not been read from the device yet"), std::string::npos);
    EXPECT_EQ(p.event(L"ON_ADD_ENTRIES"), L"");
    EXPECT_EQ(p.lastBox(), kUnreadBox);
    EXPECT_EQ(p.event(L"SELECT_OPTION", L"faxspeeds"), L"true");
    EXPECT_EQ(readFile(p.page.PageDocumentPath()).find("has not been read from the device yet"), std::string::npos);
    // A write never sends the book that was not read.
    p.page.Book().modifiedMask = 3;
    EXPECT_TRUE(p.page.Book().Write());
    for (const std::string& w : bench.sim.userWrites())
        EXPECT_NE(w.substr(0, 3), std::string("\x1b\x41\x02", 3));
}

} // namespace

