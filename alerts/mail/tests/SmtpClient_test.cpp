#include "mail/SmtpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>

#include "qvrtest/required.h"
#include "qvrtest/smtppeer.h"
#include "qvrtest/userlocale.h"

namespace {

// A small picture file in the test's home.
std::filesystem::path picture()
{
    const auto file = std::filesystem::temp_directory_path() / "jam.png";
    std::ofstream(file, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << std::string(64, 'p');
    return file;
}

} // namespace

TEST(SmtpClient, ChecksTheServerAndTheLogin)
{
    qvrtest::SmtpPeer peer("alert", "s3cret&<");
    SmtpClient client(peer.ip(), peer.port());
    client.SetTimeouts(2000, 2000);
    EXPECT_TRUE(client.VerifyConnection()) << client.LastError();
    client.SetLogin("alert", "s3cret&<");
    EXPECT_TRUE(client.VerifyLogin()) << client.LastError();
    client.SetLogin("alert", "wrong");
    EXPECT_FALSE(client.VerifyLogin());
    EXPECT_FALSE(client.LastError().empty());
    EXPECT_TRUE(peer.Mails().empty());
}

TEST(SmtpClient, LoginRefusedWithoutAnAccount)
{
    qvrtest::SmtpPeer peer;
    SmtpClient client(peer.ip(), peer.port());
    client.SetTimeouts(2000, 2000);
    client.SetLogin("alert", "pw");
    EXPECT_FALSE(client.VerifyLogin());
    EXPECT_FALSE(client.LastError().empty());
}

TEST(SmtpClient, SendsHtmlWithAnInlinePicture)
{
    qvrtest::SmtpPeer peer("alert", "pw");
    SmtpClient client(peer.ip(), peer.port());
    client.SetLogin("alert", "pw");
    SmtpMessage m;
    m.fromName = "Calder Wexley";
    m.fromAddress = "admin@example.org";
    m.to = {"admin@example.org"};
    m.subject = "Test email message";
    m.headers = {{"X-Mailer", "Wexley Mailer\r\nBcc: x@y.z"}};
    m.html = "<html><body><img src=\"cid:jam.png@20261219.120000\"/></body></html>";
    m.related = {{"jam.png@20261219.120000", picture()}};
    ASSERT_TRUE(client.Send(m)) << client.LastError();
    ASSERT_TRUE(peer.WaitForMails(1, 5000));
    const auto mail = peer.Mails().front();
    EXPECT_TRUE(mail.authenticated);
    EXPECT_EQ(mail.from, "admin@example.org");
    EXPECT_EQ(mail.rcpt, std::vector<std::string>{"admin@example.org"});
    EXPECT_NE(mail.data.find("multipart/related"), std::string::npos) << mail.data;
    EXPECT_NE(mail.data.find("Content-ID: <jam.png@20261219.120000>"), std::string::npos);
    EXPECT_NE(mail.data.find("X-Mailer: Wexley Mailer  Bcc: x@y.z"), std::string::npos) << mail.data;
    EXPECT_EQ(mail.data.find("\nBcc:"), std::string::npos);
    EXPECT_NE(mail.data.find("From: \"Calder Wexley\" <admin@example.org>"), std::string::npos);
}

// The mail's date is a mail date under any user's locale: English names, as RFC 5322 writes them.
TEST(SmtpClient, TheDateHeaderIsWrittenInEnglishUnderAnyLocale)
{
    qvrtest::SmtpPeer peer("alert", "pw");
    const std::regex date(
        "\r?\nDate: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] "
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) 2[0-9]{3} [0-2][0-9]:[0-5][0-9]:[0-6][0-9] "
        "\\+0000\r?\n");
    std::size_t sent = 0;
    for (const char* name : {"de_DE.UTF-8", "tr_TR.UTF-8"}) {
        qvrtest::UserLocale user(name);
        if (!user.set())
            QVRTEST_SKIP_UNLESS_CI(std::string("the locale ") + name +
                                   " is not installed (scripts/install-deps)");
        SmtpClient client(peer.ip(), peer.port());
        client.SetLogin("alert", "pw");
        SmtpMessage m;
        m.fromAddress = "admin@example.org";
        m.to = {"admin@example.org"};
        m.subject = "Toner";
        m.html = "<html><body>low</body></html>";
        ASSERT_TRUE(client.Send(m)) << client.LastError();
        ASSERT_TRUE(peer.WaitForMails(++sent, 5000));
        const std::string data = peer.Mails().back().data;
        EXPECT_TRUE(std::regex_search(data, date)) << name << ":\n" << data.substr(0, 400);
    }
}

TEST(SmtpClient, RefusedRecipientsAreReportedAndTheOthersGetTheMail)
{
    qvrtest::SmtpPeer peer;
    peer.RefuseRecipients({"gone@example.test"});
    SmtpClient client(peer.ip(), peer.port());
    client.SetTimeouts(2000, 2000);
    SmtpMessage m;
    m.fromAddress = "alert@example.test";
    m.subject = "Printer alert";
    m.html = "<p>Paper jam</p>";
    m.to = {"gone@example.test", "kept@example.test"};
    ASSERT_TRUE(client.Send(m)) << client.LastError();
    ASSERT_TRUE(peer.WaitForMails(1, 10000));
    EXPECT_EQ(peer.Mails()[0].rcpt, std::vector<std::string>{"kept@example.test"});
    ASSERT_EQ(client.RefusedRecipients().size(), 1u);
    EXPECT_EQ(client.RefusedRecipients()[0].rfind("gone@example.test (550", 0), 0u) << client.RefusedText();
    // Nobody taken: the send fails and says who was refused.
    m.to = {"gone@example.test"};
    EXPECT_FALSE(client.Send(m));
    EXPECT_NE(client.LastError().find("refused every recipient: gone@example.test (550"), std::string::npos)
        << client.LastError();
    EXPECT_EQ(peer.Mails().size(), 1u);
}

TEST(SmtpClient, FailuresAreBoundedAndReported)
{
    qvrtest::LoopbackAddress nobody;
    SmtpClient client(nobody.ip(), 25);
    client.SetTimeouts(2000, 2000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.VerifyConnection());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(client.LastError().empty());

    SmtpClient odd("a/b@c", 25);
    EXPECT_FALSE(odd.VerifyConnection());

    qvrtest::SmtpPeer peer;
    SmtpClient sender(peer.ip(), peer.port());
    SmtpMessage m;
    m.fromAddress = "a@b.c";
    m.to = {"a@b.c"};
    m.html = "x";
    m.related = {{"id", "/nonexistent/jam.png"}};
    EXPECT_FALSE(sender.Send(m));
    EXPECT_NE(sender.LastError().find("cannot be read"), std::string::npos);
}

TEST(SmtpClient, ClearLoginsOnlyToLoopback)
{
    EXPECT_TRUE(SmtpClient::IsLoopbackHost("127.0.0.1"));
    EXPECT_TRUE(SmtpClient::IsLoopbackHost("127.0.0.9"));
    EXPECT_TRUE(SmtpClient::IsLoopbackHost("localhost"));
    EXPECT_FALSE(SmtpClient::IsLoopbackHost("10.1.1.1"));
    EXPECT_FALSE(SmtpClient::IsLoopbackHost("a b"));
}
