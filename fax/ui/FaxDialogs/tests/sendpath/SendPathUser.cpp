// The user of the send path's test, built into a FaxDialogs.so of the test's own: in Fax Options it
// adds the number of QVR_SENDPATH_NUMBER, presses Send and waits for the server's answers; in the
// progress window it waits for the end of the send (at most 60 s), writes the status text to
// QVR_SENDPATH_RESULT and closes it. Each screen's picture goes to QVR_SENDPATH_SCREENSHOTS.
#include "CFaxParsDlg.h"
#include "CFaxSendDlg.h"

#include "controls/UserHook.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

void Picture(QWidget& w, const char* name)
{
    const std::string folder = Env("QVR_SENDPATH_SCREENSHOTS");
    if (!folder.empty())
        w.grab().save(QString::fromStdString(folder + "/" + name + ".png"));
}

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

struct SendPathUser {
    SendPathUser()
    {
        // Every sleep of the test's process moves its clock: a slow build's relay reading the image
        // would outlast a bound of 15 s on it.
        CFaxParsDlg::SetImageExchangeMsForTests(120000);
        UserHook<CFaxParsDlg>::Set([](CFaxParsDlg& d) {
            d.findChild<QPushButton*>(QStringLiteral("1018"))->click();
            if (CEditInList* editor = d.RecipientList()->Editor()) {
                editor->selectAll();
                QTest::keyClicks(editor, QString::fromStdString(Env("QVR_SENDPATH_NUMBER")));
                QTest::keyClick(editor, Qt::Key_Return);
            }
            Settle();
            Picture(d, "SendPath-FaxParsDlg");
            d.findChild<QPushButton*>(QStringLiteral("1039"))->click();
            // The send goes on once the server answered for the fax's image (at most 60 s).
            for (int i = 0; i < 3000 && d.AskingImage(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                QCoreApplication::processEvents();
            }
            Settle();
        });
        UserHook<CFaxSendDlg>::Set([](CFaxSendDlg& s) {
            for (int i = 0; i < 3000 && s.GetState() != CFaxSendDlg::Idle; ++i) {
                s.OnTimer(CFaxSendDlg::kPollTimer);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                QCoreApplication::processEvents();
            }
            Settle();
            Picture(s, "SendPath-FaxSendDlg");
            std::ofstream(Env("QVR_SENDPATH_RESULT")) << s.StatusText().toStdString();
            s.findChild<QPushButton*>(QStringLiteral("1055"))->click();
        });
    }
} user;

} // namespace
