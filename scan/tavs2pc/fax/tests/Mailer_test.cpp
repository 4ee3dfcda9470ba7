// The fax-to-PC mail against a real SMTP server (aiosmtpd on a loopback address of the test's own),
// the compose dialog answered through its hook as a user would.
#include "MailComposeDlg.h"
#include "Mailer.h"

#include "controls/QVRMessageBox.h"

#include "qvrtest/qtapp.h"
#include "qvrtest/smtppeer.h"

#include <plat/text.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using s2pcfax::CMailer;
using s2pcfax::MailComposeDlg;

// A stored fax in the test's temporary folder.
fs::path storedFax(const std::string& name)
{
    const fs::path file = fs::temp_directory_path() / name;
    std::ofstream(file, std::ios::binary) << "%PDF-1.4\n" << std::string(300, 'f') << "\n%%EOF\n";
    return file;
}

s2pcfax::MailAccount accountAt(const qvrtest::SmtpPeer& peer, bool login)
{
    s2pcfax::MailAccount a;
    a.server = peer.ip();
    a.port = peer.port();
    a.from = "fax@example.org";
    a.login = login;
    if (login) {
        a.user = "fax";
        a.password = "pw&<";
    }
    return a;
}

// Fills the dialog as a user would, keeps its picture and clicks Send (or Cancel).
void answer(const std::string& to, bool send, std::vector<std::string>* shownAttachments = nullptr)
{
    DialogHook<MailComposeDlg>::Set([=](MailComposeDlg& d) {
        d.show();
        QCoreApplication::processEvents();
        if (shownAttachments)
            *shownAttachments = {d.AttachmentsLabel()->text().toStdString(),
                                 d.ToEdit()->text().toStdString()};
        d.ToEdit()->setText(QString::fromStdString(to));
        d.SubjectEdit()->setText(QStringLiteral("Received fax"));
        d.TextEdit()->setPlainText(QStringLiteral("Three pages <from> the office."));
        fs::create_directories(QVR_SCREENSHOT_DIR);
        if (send && !to.empty())
            d.grab().save(QString::fromStdString(std::string(QVR_SCREENSHOT_DIR) + "/fax_mail_compose.png"));
        if (send)
            d.SendButton()->click();
        else
            d.reject();
        return d.result() == QDialog::Accepted ? 1 : 2;
    });
}

class Mailer : public ::testing::Test {
protected:
    void SetUp() override { qvrtest::qtApp("tavs2pc_mailer_tests"); }
    void TearDown() override
    {
        DialogHook<MailComposeDlg>::Set({});
        DialogHook<QVRMessageBox>::Set({});
    }
};

TEST_F(Mailer, OneMessageWithTheFaxToTheDialogsRecipients)
{
    qvrtest::SmtpPeer peer("fax", "pw&<");
    const fs::path fax = storedFax("2013Y-04M-05D 06h_07m_08s.pdf");
    std::vector<std::string> shown;
    answer("one@example.org; two@example.org", true, &shown);
    CMailer mailer(accountAt(peer, true));
    ASSERT_TRUE(mailer.HasAccount());
    mailer.AddAttachment(plat::fromUtf8(fax.string()));
    bool boxed = false;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox&) {
        boxed = true;
        return 1;
    });
    EXPECT_EQ(mailer.SendMail(""), 0);
    EXPECT_EQ(mailer.LastError(), "");
    EXPECT_FALSE(boxed) << "a mail sent shows no box";
    EXPECT_TRUE(mailer.Attachments().empty());
    EXPECT_EQ(shown, (std::vector<std::string>{"2013Y-04M-05D 06h_07m_08s.pdf", ""}));

    ASSERT_TRUE(peer.WaitForMails(1, 10000));
    const auto mails = peer.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(mails[0].authenticated);
    EXPECT_EQ(mails[0].from, "fax@example.org");
    EXPECT_EQ(mails[0].rcpt, (std::vector<std::string>{"one@example.org", "two@example.org"}));
    // The body is quoted-printable: its soft line breaks joined.
    std::string data = mails[0].data;
    for (std::size_t at; (at = data.find("=\r\n")) != std::string::npos;)
        data.erase(at, 3);
    EXPECT_NE(data.find("Subject: Received fax"), std::string::npos);
    EXPECT_NE(data.find("Three pages &lt;from&gt; the office."), std::string::npos);
    EXPECT_NE(data.find("Content-Type: application/pdf"), std::string::npos);
    EXPECT_NE(data.find("filename=\"2013Y-04M-05D 06h_07m_08s.pdf\""), std::string::npos) << data;
    EXPECT_NE(data.find("JVBERi0xLjQK"), std::string::npos); // the file's first bytes in base64
}

TEST_F(Mailer, CancelledOrWithoutAnAccountNothingIsSentAndTheListEmpties)
{
    qvrtest::SmtpPeer peer;
    const fs::path fax = storedFax("cancelled.pdf");
    {
        answer("one@example.org", false);
        CMailer mailer(accountAt(peer, false));
        mailer.AddAttachment(plat::fromUtf8(fax.string()));
        EXPECT_EQ(mailer.SendMail("given@example.org"), 1);
        EXPECT_EQ(mailer.LastError(), "cancelled");
        EXPECT_TRUE(mailer.Attachments().empty());
    }
    {
        // The address given is the dialog's first recipient; a user who clears it sends nothing.
        std::vector<std::string> shown;
        answer("", true, &shown);
        DialogHook<QVRMessageBox>::Set([](QVRMessageBox&) { return 1; });
        CMailer mailer(accountAt(peer, false));
        mailer.AddAttachment(plat::fromUtf8(fax.string()));
        mailer.SendMail("given@example.org");
        EXPECT_EQ(shown.at(1), "given@example.org");
        EXPECT_EQ(mailer.LastError(), "no recipient");
        EXPECT_TRUE(mailer.Attachments().empty());
    }
    for (s2pcfax::MailAccount broken : {s2pcfax::MailAccount{}, [&] {
                                            auto a = accountAt(peer, true);
                                            a.password.clear();
                                            return a;
                                        }()}) {
        bool asked = false;
        DialogHook<MailComposeDlg>::Set([&](MailComposeDlg&) {
            asked = true;
            return 1;
        });
        CMailer mailer(broken);
        EXPECT_FALSE(mailer.HasAccount());
        mailer.AddAttachment(plat::fromUtf8(fax.string()));
        EXPECT_EQ(mailer.SendMail(""), 1);
        EXPECT_FALSE(asked);
        EXPECT_TRUE(mailer.Attachments().empty());
    }
    // The alert e-mail settings of a fresh user name no account.
    CMailer fromSettings;
    EXPECT_FALSE(fromSettings.HasAccount());
    EXPECT_FALSE(peer.WaitForMails(1, 200));
}

// Send pressed and the server refusing: the user sees the server's reason, nothing is taken.
TEST_F(Mailer, WhatTheServerRefusedIsShownAfterSend)
{
    const fs::path fax = storedFax("refused.pdf");
    struct Case {
        const char* what;
        bool rightPassword;
        std::vector<std::string> refused;
        const char* reason; // in the box's text
    } cases[] = {
        {"a wrong password", false, {}, "Login denied"},
        {"every recipient refused", true, {"one@example.org"}, "the server refused every recipient"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvrtest::SmtpPeer peer("fax", "pw&<");
        peer.RefuseRecipients(c.refused);
        std::vector<std::string> boxes;
        DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
            box.show();
            QCoreApplication::processEvents();
            fs::create_directories(QVR_SCREENSHOT_DIR);
            box.grab().save(QString::fromStdString(std::string(QVR_SCREENSHOT_DIR) + "/fax_mail_failed.png"));
            boxes.push_back(box.windowTitle().toStdString() + "|" + box.text().toStdString());
            return 1;
        });
        answer("one@example.org", true);
        s2pcfax::MailAccount account = accountAt(peer, true);
        if (!c.rightPassword)
            account.password = "wrong";
        CMailer mailer(account);
        mailer.AddAttachment(plat::fromUtf8(fax.string()));
        EXPECT_EQ(mailer.SendMail(""), 1);
        EXPECT_NE(mailer.LastError().find(c.reason), std::string::npos) << mailer.LastError();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].rfind("Fax To PC|The received fax could not be sent by mail:\n", 0), 0u)
            << boxes[0];
        EXPECT_NE(boxes[0].find(mailer.LastError()), std::string::npos) << boxes[0];
        EXPECT_FALSE(peer.WaitForMails(1, 200));
    }
}

// Without a display and a test hook, the failure box nobody can answer is not shown: the mail's
// failure is told to the trace and the call returns.
TEST_F(Mailer, WithoutADisplayTheFailureBoxDoesNotHoldTheProgram)
{
    const fs::path fax = storedFax("no-display.pdf");
    qvrtest::SmtpPeer peer("fax", "pw&<");
    answer("one@example.org", true);
    bool closedByTheTest = false;
    QTimer::singleShot(5000, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            closedByTheTest = true;
            modal->close();
        }
    });
    s2pcfax::MailAccount account = accountAt(peer, true);
    account.password = "wrong";
    CMailer mailer(account);
    mailer.AddAttachment(plat::fromUtf8(fax.string()));
    EXPECT_EQ(mailer.SendMail(""), 1);
    EXPECT_NE(mailer.LastError().find("Login denied"), std::string::npos) << mailer.LastError();
    EXPECT_FALSE(closedByTheTest) << "the box waited for an answer";
}

} // namespace
