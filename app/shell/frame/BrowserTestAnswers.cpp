#include "BrowserTestAnswers.h"

#include "UIManager.h"

#include "controls/CNoPasteEdit.h"
#include "controls/CScanIDDlg.h"
#include "controls/S2PCSingleUserConfirmDlg.h"
#include "plat/text.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Prints what was answered.
void said(const char* kind, const QString& text)
{
    std::printf("%s: %s\n", kind, text.toUtf8().constData());
    std::fflush(stdout);
}

// Each box is answered with its first button; QVR_BRIDGE_TEST_QUESTIONS ("NY...") answers the
// Yes/No questions in turn with No (N) or Yes, and every one after them with Yes.
void answerMessageBoxes()
{
    const char* answers = std::getenv("QVR_BRIDGE_TEST_QUESTIONS");
    // Shared by every copy of the hook.
    auto turns = std::make_shared<std::string>(answers != nullptr ? answers : "");
    UIManager::Instance()->SetMessageBoxTestHook([turns](const std::wstring& text, unsigned type) {
        said("messagebox", QString::fromStdWString(text));
        const unsigned buttons = type & 0xF;
        if (buttons == 4 && !turns->empty()) {
            const char turn = turns->front();
            turns->erase(0, 1);
            if (turn == 'N')
                return 7;
        }
        return buttons == 3 || buttons == 4 ? 6 : 1;
    });
}

// The account dialog with the scan ID of QVR_BRIDGE_TEST_SCAN_ID ("TEST" when unset) and OK, the
// take-over question with "Use this device".
void answerActivationDialogs()
{
    CScanIDDlg::SetTestHook([](CScanIDDlg& d) {
        said("dialog", d.windowTitle());
        const char* id = std::getenv("QVR_BRIDGE_TEST_SCAN_ID");
        d.ScanIdField()->setText(QString::fromUtf8(id != nullptr && *id != 0 ? id : "TEST"));
        d.OkButton()->click();
    });
    S2PCSingleUserConfirmDlg::SetTestHook([](S2PCSingleUserConfirmDlg& d) {
        said("dialog", d.windowTitle());
        d.UseButton()->click();
    });
}

// Each dialog of the table is cancelled, unless QVR_BRIDGE_TEST_DIALOG_<id> names its reply: the
// path of a file or folder dialog, the colour ("#rrggbb") of the colour dialog, or the text of
// another's first field; that dialog is then confirmed (one that refuses the reply is cancelled).
void answerTableDialogs()
{
    UIManager::Instance()->SetModalDlgTestHook([](const std::wstring& id, QDialog& d) {
        said("dialog", d.windowTitle());
        const char* reply = std::getenv(("QVR_BRIDGE_TEST_DIALOG_" + plat::toUtf8(id)).c_str());
        if (reply == nullptr) {
            d.reject();
            return;
        }
        const QString text = QString::fromUtf8(reply);
        if (auto* files = qobject_cast<QFileDialog*>(&d)) {
            files->selectFile(text);
            d.done(QDialog::Accepted);
            return;
        }
        if (auto* colours = qobject_cast<QColorDialog*>(&d))
            colours->setCurrentColor(QColor(text));
        else if (auto* field = d.findChild<QLineEdit*>(); field != nullptr && !text.isEmpty())
            field->setText(text);
        d.accept();
        if (d.isVisible())
            d.reject();
    });
}

} // namespace

void AnswerDialogsForBrowserTests()
{
    answerMessageBoxes();
    answerActivationDialogs();
    answerTableDialogs();
}
