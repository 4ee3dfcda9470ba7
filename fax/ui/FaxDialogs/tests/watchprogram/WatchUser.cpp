// The user of the fax monitor's program test, built into a FaxDialogs.so of the test's own: the
// windows run their real exec(), and a timer of whichever loop runs acts on the active modal window
// as the steps of QVR_WATCHUSER_CASE say, each once its window is ready. What it saw goes to
// QVR_WATCHUSER_LOG, a line each; the times are of the steady clock, in milliseconds.
#include "CFaxParsDlg.h"
#include "CFaxSendDlg.h"
#include "FaxPrinter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

void Log(const std::string& line)
{
    std::ofstream(Env("QVR_WATCHUSER_LOG"), std::ios::app) << line << "\n";
}

long long Now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Click(QWidget& w, const char* id)
{
    if (auto* b = w.findChild<QPushButton*>(QString::fromLatin1(id)))
        b->click();
}

struct Step {
    const char* window;
    std::function<bool(QWidget&)> ready;
    std::function<void(QWidget&)> act;
};

bool OptionsReady(QWidget& w)
{
    auto& d = static_cast<CFaxParsDlg&>(w);
    return !d.AskingPort() && !d.AskingImage();
}

// Fax Options came back: its numbers are kept; Escape closes it.
Step Back()
{
    return {"101", OptionsReady, [](QWidget& w) {
                Log("back " + std::to_string(Now()) + " rows " +
                    std::to_string(static_cast<CFaxParsDlg&>(w).RecipientList()->rowCount()));
                Log("closed " + std::to_string(Now()));
                QTest::keyClick(&w, Qt::Key_Escape);
            }};
}

std::vector<Step> StepsOf(const std::string& name)
{
    const Step send{"101", OptionsReady, [](QWidget& w) { Click(w, "1039"); }};
    if (name == "send")
        return {send, {"104",
                       [](QWidget& w) {
                           auto& s = static_cast<CFaxSendDlg&>(w);
                           return s.GetState() == CFaxSendDlg::Idle && !s.Exchanging();
                       },
                       [](QWidget& w) {
                           Log("began " + std::to_string(static_cast<CFaxSendDlg&>(w).SendBegan()));
                           Log("closed " + std::to_string(Now()));
                           Click(w, "1055");
                       }}};
    if (name == "refused" || name == "unanswered")
        return {send,
                {"104",
                 [](QWidget& w) {
                     auto& s = static_cast<CFaxSendDlg&>(w);
                     return s.GetState() == CFaxSendDlg::Idle && !s.Exchanging();
                 },
                 [](QWidget& w) {
                     Log("began " + std::to_string(static_cast<CFaxSendDlg&>(w).SendBegan()));
                     Click(w, "1055");
                 }},
                Back()};
    if (name == "cancelled")
        return {send,
                {"104", [](QWidget& w) { return static_cast<CFaxSendDlg&>(w).GetState() == CFaxSendDlg::Starting; },
                 [](QWidget& w) { Click(w, "1055"); }},
                Back()};
    return {};
}

// Made with the program's application, on its thread; the fax printer is the port's of the test. The
// timer goes with the application.
void StartUser()
{
    SetFaxPrinterReader([](const std::wstring&, FaxPrinterInfo& out) {
        out.portName = L"CALDER PC Fax Port";
        out.attributes = PRINTER_ATTRIBUTE_LOCAL;
        return S_OK;
    });
    // A start unanswered for 300 ms is one the server never answered.
    if (Env("QVR_WATCHUSER_CASE") == "unanswered")
        CFaxSendDlg::SetExchangeBound(300);
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    auto steps = std::make_shared<std::vector<Step>>(StepsOf(Env("QVR_WATCHUSER_CASE")));
    auto next = std::make_shared<std::size_t>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, steps, next] {
        if (*next == steps->size()) {
            timer->stop();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        const Step& step = (*steps)[*next];
        if (!modal || !modal->isVisible() || modal->objectName() != QLatin1String(step.window) ||
            !step.ready(*modal))
            return;
        ++*next;
        QPointer<QWidget> target(modal);
        QTimer::singleShot(0, modal, [target, act = step.act] {
            if (target)
                act(*target);
        });
    });
    timer->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartUser)
