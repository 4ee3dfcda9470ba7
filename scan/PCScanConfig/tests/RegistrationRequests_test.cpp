// The registration documents and the rules by which the device's answers are read.
#include "RegistrationRequests.h"

#include <gtest/gtest.h>

using namespace PCScanConfig;

TEST(RegistrationRequests, DocumentsByCase)
{
    const std::wstring head = L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n\r<root>\n\r";
    const std::wstring tail = L"\n\r</root>";
    EXPECT_EQ(BuildScanToPcRegistrationXml(L"alice", L"d1g3st", L"Q7", L"ADD"),
              head + L"<S2PC_Regi UserID=\"alice\" UserPIN=\"d1g3st\" UniqueID=\"Q7\" RegiType=\"ADD\" />" +
                  tail);
    EXPECT_EQ(BuildScanToPcRegistrationXml(L"o'n<e>", L"", L"\"&", L"DELETE"),
              head +
                  L"<S2PC_Regi UserID=\"o&apos;n&lt;e&gt;\" UniqueID=\"&quot;&amp;\" RegiType=\"DELETE\" />" +
                  tail);
    EXPECT_EQ(BuildCurrentUserXml(), head + L"<S2PC_Regi RegiType=\"CHECK_CURRENT_USER\" />" + tail);
    EXPECT_EQ(BuildFaxToPcRegistrationXml(L"f", L"U"),
              head + L"<F2PC_Regi UserID=\"f\" UniqueID=\"U\" RegiType=\"ADD\"/>" + tail);
    EXPECT_EQ(BuildFaxToPcOptionXml(),
              head + L"<F2PC_Opt EnableFax2PC=\"TRUE\" PrintFax=\"FALSE\" />" + tail);
}

TEST(RegistrationRequests, ReplyTable)
{
    struct Scan {
        const wchar_t* reply;
        RegistrationReply outcome;
        const wchar_t* instance;
        const wchar_t* result;
    } scans[] = {
        {L"<r><S2PC_Regi UserID=\"a\" Result=\"ADD_OK\" InstanceID=\"12\"/></r>", RegistrationReply::Accepted,
         L"12", L"ADD_OK"},
        // A word no device gives concludes nothing; "OK" is the device's success too.
        {L"<r><S2PC_Regi Result=\"add_ok\" InstanceID=\"13\"/></r>", RegistrationReply::Unreadable, L"old",
         L"add_ok"},
        {L"<r><S2PC_Regi Result=\"OK\" InstanceID=\"41\"/></r>", RegistrationReply::Accepted, L"41", L"OK"},
        {L"<r><S2PC_Regi Result=\"NOT_EXIST\"/></r>", RegistrationReply::Refused, L"old", L"NOT_EXIST"},
        {L"<r><S2PC_Regi Result=\"LIST_FULL\"/></r>", RegistrationReply::Refused, L"old", L"LIST_FULL"},
        {L"<r><S2PC_Regi/></r>", RegistrationReply::Unreadable, L"old", L"none"},
        {L"<r><S2PC_Regi Result=\"DELETE_OK\"/></r>", RegistrationReply::Accepted, L"old", L"DELETE_OK"},
        {L"<r><S2PC_Regi Result=\"REGI_BY\" InstanceID=\"\"/></r>", RegistrationReply::Refused, L"old",
         L"REGI_BY"},
        {L"<r><Other/></r>", RegistrationReply::Refused, L"old", L"none"},
        {L"not xml", RegistrationReply::Unreadable, L"old", L"none"}};
    for (const Scan& c : scans) {
        std::wstring instance = L"old", result = L"none";
        EXPECT_EQ(ReadScanRegistrationReply(c.reply, instance, result), c.outcome);
        EXPECT_EQ(instance, c.instance);
        EXPECT_EQ(result, c.result);
    }
    struct Fax {
        const wchar_t* reply;
        RegistrationReply outcome;
        const wchar_t* instance;
    } faxes[] = {{L"<r><F2PC_Regi Result=\"ADD_OK\" RegiBy=\"x\" InstanceID=\"4\"/></r>",
                  RegistrationReply::Accepted, L"4"},
                 {L"<r><F2PC_Regi Result=\"OK\"/></r>", RegistrationReply::Accepted, L"old"},
                 {L"<r><F2PC_Regi Result=\"FAX2PC_DISABLE\" InstanceID=\"5\"/></r>",
                  RegistrationReply::Refused, L"old"},
                 {L"<r><F2PC_Regi Result=\"REGI_BY\"/></r>", RegistrationReply::Refused, L"old"},
                 {L"<r><F2PC_Regi Result=\"BUSY\" InstanceID=\"6\"/></r>", RegistrationReply::Unreadable, L"old"},
                 {L"<r/>", RegistrationReply::Refused, L"old"},
                 {L"", RegistrationReply::Unreadable, L"old"}};
    for (const Fax& c : faxes) {
        std::wstring instance = L"old";
        EXPECT_EQ(ReadFaxRegistrationReply(c.reply, instance), c.outcome) << c.reply;
        EXPECT_EQ(instance, c.instance);
    }
    EXPECT_TRUE(ReadFaxOptionReply(L"<r><F2PC_Opt Result=\"SUCCESS\"/></r>"));
    EXPECT_FALSE(ReadFaxOptionReply(L"<r><F2PC_Opt Result=\"SUCCESS \"/></r>"));
    EXPECT_TRUE(ReadFaxOptionReply(L"<r/>"));
    EXPECT_TRUE(ReadFaxOptionReply(L"junk"));
    std::wstring user = L"before";
    EXPECT_TRUE(ReadCurrentUserReply(L"<r><S2PC_Regi Result=\"OK\" Current_User=\"bob\"/></r>", user));
    EXPECT_EQ(user, L"bob");
    EXPECT_TRUE(ReadCurrentUserReply(L"<r><S2PC_Regi Result=\"OK\"/></r>", user));
    EXPECT_EQ(user, L"bob");
    EXPECT_FALSE(ReadCurrentUserReply(L"<r", user));
}
