// Moving the books against the simulated device: user-based records over port 9403 and USB,
// legacy books over USB, the phone book's CSV file over HTTP.
#include "DeviceBench.h"
#include "addressbook/AddressBookCsv.h"

#include <gtest/gtest.h>

namespace {

using abtest::DeviceBench;
using abtest::simRecord;
using abtest::UserSpec;

// Fills the device's user-based book with named records.
void seed(DeviceBench& bench, const UserSpec& s)
{
    devsim::AddressBookLayout l = abtest::simUserBook(s);
    for (int i = 0; i < s.total(); ++i)
        l.records.push_back(
            simRecord(s, "Name" + std::to_string(i), std::to_string(1000 + i), "", 0, i == 0 ? 1 : 0));
    bench.sim.setUserBook(l);
}

struct ReadCase {
    bool usb;
    UserSpec spec;
};

class UserReadTest : public ::testing::TestWithParam<ReadCase> {};

// L = 8192 (two 4096-byte chunks), 4100 (4096 + 4) and 100 (one short chunk).
UserSpec spec(int individuals, int fax, int email, int number, int mail)
{
    UserSpec s;
    s.individuals = individuals;
    s.faxGroups = fax;
    s.emailGroups = email;
    s.numberSize = number;
    s.emailSize = mail;
    return s;
}

INSTANTIATE_TEST_SUITE_P(Lengths, UserReadTest,
                         ::testing::Values(ReadCase{false, spec(60, 2, 2, 40, 64)},
                                           ReadCase{false, spec(39, 1, 1, 36, 40)},
                                           ReadCase{false, spec(1, 0, 0, 36, 40)},
                                           ReadCase{true, spec(60, 2, 2, 40, 64)},
                                           ReadCase{true, spec(39, 1, 1, 36, 40)}));

TEST_P(UserReadTest, ReadsEveryRecord)
{
    const ReadCase& c = GetParam();
    DeviceBench bench(c.spec, c.usb);
    seed(bench, c.spec);
    AddressBookTransfer b = bench.userBook();
    b.modifiedMask = 1;
    ASSERT_TRUE(b.Read());
    ASSERT_EQ(static_cast<int>(b.userRecords.size()), c.spec.total());
    for (int i = 0; i < c.spec.total(); ++i)
        ASSERT_EQ(std::string(b.userRecords[i].name), "Name" + std::to_string(i)) << i;
    EXPECT_EQ(std::string(b.userRecords[0].number), "1000");
    EXPECT_EQ(b.userRecords[0].faxJobLock, 1);
    EXPECT_EQ(b.modifiedMask, 0);
}

TEST(UserTransferTest, EntryNumbersPlaceRecords)
{
    UserSpec s;
    DeviceBench bench(s);
    seed(bench, s);
    std::vector<std::uint16_t> order{3, 1, 2};
    for (std::uint16_t e = 4; e <= 12; ++e)
        order.push_back(e == 4 ? 13 : e); // 13 is beyond the book
    bench.sim.setEntryOrder(order);
    AddressBookTransfer b = bench.userBook();
    ASSERT_TRUE(b.Read());
    EXPECT_STREQ(b.userRecords[2].name, "Name2");
    EXPECT_STREQ(b.userRecords[0].name, "Name0");
    EXPECT_STREQ(b.userRecords[1].name, "Name1");
    EXPECT_STREQ(b.userRecords[3].name, "");
    EXPECT_STREQ(b.userRecords[4].name, "");
    // An entry number 0 ends the records too; the read still counts.
    order = {2, 0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    bench.sim.setEntryOrder(order);
    ASSERT_TRUE(b.Read());
    EXPECT_STREQ(b.userRecords[1].name, "Name1");
    EXPECT_STREQ(b.userRecords[0].name, "");
}

TEST(UserTransferTest, FailedReadKeepsTheBook)
{
    for (auto fault : {devsim::AddressBookSim::Fault::CutShort, devsim::AddressBookSim::Fault::Silent}) {
        UserSpec s;
        DeviceBench bench(s);
        seed(bench, s);
        AddressBookTransfer b = bench.userBook();
        b.ResetUserRecords();
        b.AddIndividual(2, L"Mine", L"", L"42", 0);
        bench.sim.setFault(fault);
        EXPECT_FALSE(b.Read());
        EXPECT_STREQ(b.userRecords[1].name, "Mine");
        EXPECT_EQ(b.modifiedMask, 1);
    }
    // No device at all.
    UserSpec s;
    AddressBookTransfer b;
    {
        DeviceBench bench(s);
        b = bench.userBook();
        bench.sim.stop();
        b.ResetUserRecords();
        EXPECT_FALSE(b.Read());
        EXPECT_FALSE(b.Write());
    }
    // No entries: nothing is sent.
    AddressBookTransfer empty;
    empty.bookKind = 1;
    EXPECT_FALSE(empty.Read());
    EXPECT_FALSE(empty.Write());
}

TEST(UserTransferTest, WritePacketIsExact)
{
    for (bool usb : {false, true}) {
        UserSpec s;
        s.individuals = 19; // 23 records of 128 bytes + 6 + 50 = a 3000-byte packet
        s.extraPacket = 50;
        DeviceBench bench(s, usb);
        AddressBookTransfer b = bench.userBook();
        b.ResetUserRecords();
        b.AddIndividual(1, L"Anne", L"anne@example.com", L"0123", 0);
        b.AddFaxGroup(1, L"Team", L"[1]");
        b.userRecords[3].faxJobLock = 1;
        std::string expected = std::string("\x1b\x26\x00\x00\x00\x01", 6);
        for (int i = 0; i < 23; ++i) {
            expected += std::string(1, '\0') + char(i + 1);
            const UserBookRecord& r = b.userRecords[i];
            expected += std::string(1, char(r.kind)) + char(r.faxJobLock) + std::string(r.name, 20) +
                        std::string(r.number, 40) + std::string(r.email, 64);
        }
        expected += std::string(50, '\0');
        ASSERT_EQ(expected.size(), 3000u);
        ASSERT_TRUE(b.Write()) << usb;
        ASSERT_EQ(bench.sim.userWrites().size(), 1u);
        EXPECT_EQ(bench.sim.userWrites()[0], expected);
        EXPECT_EQ(bench.sim.userBook().records[0].substr(2, 4), "Anne");
        if (!usb) {
            std::string all;
            for (const auto& chunk : bench.sim.tcpReads())
                all += chunk;
            EXPECT_EQ(all, expected);
        }
        bench.sim.setStatus(1);
        EXPECT_FALSE(b.Write());
    }
}

TEST(UserTransferTest, PacketTooSmallSendsNothing)
{
    UserSpec s;
    s.extraPacket = -10;
    DeviceBench bench(s);
    AddressBookTransfer b = bench.userBook();
    b.ResetUserRecords();
    EXPECT_FALSE(b.Write());
    EXPECT_TRUE(bench.sim.userWrites().empty());
    // Widths beyond the record fields are refused before the device is reached.
    b.userBook.emailSize = 600;
    EXPECT_FALSE(b.Read());
}

// Legacy records on the device: speed dials and a group in the phone book, a local address.
void seedLegacy(DeviceBench& bench)
{
    devsim::AddressBookLayout phone = abtest::simLegacyBook('\x01', 32);
    auto rec = [](char kind, const std::string& name, const std::string& number, int width) {
        return std::string(1, kind) + '\0' + (name + std::string(16, '\0')).substr(0, 16) +
               (number + std::string(width, '\0')).substr(0, width);
    };
    phone.records = {rec(0, "Alice", "0123", 32), rec(0, "Bob", "0456", 32),  rec(0, "", "", 32),
                     rec(0, "", "", 32),          rec(1, "Team", "\xc0", 32), rec(0, "", "", 32)};
    devsim::AddressBookLayout email = abtest::simLegacyBook('\x02', 48);
    email.records = {rec(0, "Carl", "carl@example.com", 48),
                     rec(0, "", "", 48),
                     rec(0, "", "", 48),
                     rec(0, "", "", 48),
                     rec(0, "", "", 48),
                     rec(0, "", "", 48)};
    bench.sim.setLegacyBooks(phone, email);
}

TEST(LegacyTransferTest, UsbBooksByMask)
{
    DeviceBench bench({}, true);
    seedLegacy(bench);
    AddressBookTransfer b = bench.legacyBook();
    ASSERT_TRUE(b.Read());
    EXPECT_STREQ(b.faxRecords[1].name, "Bob");
    EXPECT_EQ(b.faxRecords[4].memberCount, 2);
    EXPECT_STREQ(b.emailRecords[0].number, "carl@example.com");

    b.AddIndividual(1, L"Dora", L"dora@example.com", L"", 2);
    EXPECT_EQ(b.modifiedMask, 2);
    ASSERT_TRUE(b.Write());
    ASSERT_EQ(bench.sim.userWrites().size(), 1u);
    EXPECT_EQ(bench.sim.userWrites()[0].substr(0, 3), std::string("\x1b\x41\x02", 3));
    EXPECT_EQ(bench.sim.emailBook().records[1].substr(2, 4), "Dora");
    EXPECT_FALSE(b.UploadCsv(0));
    EXPECT_EQ(bench.sim.userWrites().size(), 1u);
}

TEST(LegacyTransferTest, NetworkDownloadAndUpload)
{
    DeviceBench bench;
    const std::string csv =
        "QVR T100 Series,,\r\n\r\nIndex,Name,Tel Number/Group Number\r\n"
        "S000,Alice,T0123\r\nS001,Bob,T0456\r\nS002,,T\r\nS003,,T\r\nG001,Team,Loc. No.<0><1>\r\n"
        "G002,,T\r\n";
    bench.sim.setPhoneBookCsv(csv);
    AddressBookTransfer b = bench.legacyBook();
    ASSERT_TRUE(b.Read());
    EXPECT_STREQ(b.faxRecords[0].name, "Alice");
    EXPECT_EQ(b.faxRecords[4].memberCount, 2);

    b.AddIndividual(2, L"Carl", L"", L"0789", 1);
    ASSERT_TRUE(b.Write());
    std::string body;
    AddressBookCsv::WriteLegacy(b, body);
    const std::string boundary = "---------------------------qvrphonebookcsvupload";
    std::string expected =
        "--" + boundary +
        "\r\nContent-Disposition: form-data; name=\"pb_csv_download\"; "
        "filename=\"c:\\temp\\phonebook.csv\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
        body + "\r\n--" + boundary + "--\r\n";
    auto posts = bench.device().records().httpTo("/FileDownload.cgi");
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.back().status, 200);
    EXPECT_EQ(posts.back().body, expected);
    EXPECT_EQ(posts.back().header("Content-Type"), "multipart/form-data; boundary=" + boundary);
    EXPECT_EQ(bench.sim.phoneBookCsv(), body);

    // Read back what was posted.
    AddressBookTransfer again = bench.legacyBook();
    ASSERT_TRUE(again.Read());
    EXPECT_STREQ(again.faxRecords[2].name, "Carl");

    // A device that answers the upload with a failure: the save fails and the device's book stays.
    const std::string held = bench.sim.phoneBookCsv();
    bench.sim.setRefuseUpload(true);
    b.AddIndividual(3, L"Dana", L"", L"0555", 1);
    EXPECT_FALSE(b.Write());
    EXPECT_EQ(bench.sim.phoneBookCsv(), held);
    bench.sim.setRefuseUpload(false);

    // A download that is no phone-book file keeps the book.
    bench.sim.setPhoneBookCsv("");
    EXPECT_FALSE(again.Read());
    EXPECT_STREQ(again.faxRecords[2].name, "Carl");

    // A failed download keeps the book.
    bench.device().stop();
    EXPECT_FALSE(again.Read());
    EXPECT_STREQ(again.faxRecords[2].name, "Carl");
}

TEST(LegacyTransferTest, UploadAsksForTheDeviceLogin)
{
    DeviceBench bench;
    bench.sim.setPhoneBookCsv("QVR T100 Series,,\r\n\r\nIndex,Name,Tel Number/Group Number\r\n"
                              "S000,Alice,T0123\r\n");
    AddressBookTransfer b = bench.legacyBook();
    ASSERT_TRUE(b.Read());
    b.AddIndividual(2, L"Carl", L"", L"0789", 1);
    std::string body;
    AddressBookCsv::WriteLegacy(b, body);
    bench.sim.setRequireLogin(true);

    // Cancelled: nothing is stored and the save fails.
    int asked = 0;
    bench.ui.SetLoginDialogTestHook([&](std::wstring&, std::wstring&) { return ++asked, false; });
    EXPECT_FALSE(b.Write());
    EXPECT_EQ(asked, 1);
    EXPECT_NE(bench.sim.phoneBookCsv(), body);

    // Answered: the retry carries the log-in and the device takes the part.
    bench.device().records().clear();
    bench.ui.SetLoginDialogTestHook([&](std::wstring& user, std::wstring& password) {
        ++asked;
        user = L"admin";
        password = L"secret";
        return true;
    });
    ASSERT_TRUE(b.Write());
    bench.ui.SetLoginDialogTestHook(nullptr);
    EXPECT_EQ(asked, 2);
    auto posts = bench.device().records().httpTo("/FileDownload.cgi");
    ASSERT_GE(posts.size(), 2u);
    EXPECT_EQ(posts.front().status, 401);
    EXPECT_FALSE(posts.front().credentialsSent);
    EXPECT_EQ(posts.back().status, 200);
    EXPECT_EQ(posts.back().scheme, "Basic");
    EXPECT_TRUE(posts.back().credentialsValid);
    EXPECT_NE(posts.back().body.find("name=\"pb_csv_download\""), std::string::npos);
    EXPECT_EQ(bench.sim.phoneBookCsv(), body);
}

} // namespace
