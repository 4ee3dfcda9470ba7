// The main application: the suite's window onto its devices.
#include "BrowserTestAnswers.h"
#include "CQVRSkeleton1App.h"
#include "ViewHost.h"
#include "WebViews.h"

#include "plat/msgloop.h"
#include "plat/text.h"
#include "tavbus/TavProxies.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Ends the event loop as a closed window would. A window that will not close (the progress dialog
// over a load that still waits on a device) does not keep the program from ending: every loop ends.
void endProgram(QApplication& qt)
{
    qt.quit();
    QCoreApplication::exit(0);
}

// Under the browser-test setting the test ends the program by closing its standard input, which
// then shuts down as on SIGTERM.
void quitAtEndOfInput(QApplication& qt)
{
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &qt);
    QObject::connect(notifier, &QSocketNotifier::activated, &qt, [&qt, notifier] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0 || (n < 0 && errno == EINTR))
            return;
        notifier->setEnabled(false);
        endProgram(qt);
    });
}

// Without a display (offscreen) and with QVR_SCREENSHOT_DIR set, saves a picture of the main
// window once its pages had time to load (QVR_SCREENSHOT_DELAY_MS, 4 s by default); with
// QVR_QUIT_AFTER_SCREENSHOT=1 the program then ends.
void screenshotLater(QApplication& qt, CQVRSkeleton1App& app)
{
    const char* dir = std::getenv("QVR_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == 0 || QGuiApplication::platformName() != QLatin1String("offscreen"))
        return;
    const char* delay = std::getenv("QVR_SCREENSHOT_DELAY_MS");
    int ms = delay != nullptr ? std::atoi(delay) : 4000;
    QString folder = QString::fromLocal8Bit(dir);
    QTimer::singleShot(ms > 0 ? ms : 4000, &qt, [&qt, &app, folder] {
        QMainWindow* window = app.MainWindow();
        QDir().mkpath(folder);
        QString file = folder + QStringLiteral("/Calder.Application.png");
        // Written aside and renamed, so a reader never sees half a picture.
        QString part = file + QStringLiteral(".part");
        if (window != nullptr && window->grab().save(part, "PNG") &&
            std::rename(part.toLocal8Bit().constData(), file.toLocal8Bit().constData()) == 0)
            std::printf("screenshot: %s\n", file.toLocal8Bit().constData());
        std::fflush(stdout);
        const char* quit = std::getenv("QVR_QUIT_AFTER_SCREENSHOT");
        if (quit != nullptr && std::string(quit) == "1")
            qt.quit();
    });
}

} // namespace

// Runs start-up, the event loop while a window exists, then shut-down.
int main(int argc, char** argv)
{
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // The web views share one graphics context, which the web engine needs before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qt(argc, argv);
    // SIGTERM and SIGINT shut the program down as a closed window would.
    plat::quitLoopOnTerminate([&qt] { endProgram(qt); });
    // The device-task server and the callback classes are local servers on the buses.
    RegisterTavProxies();
    // Under the browser-test setting the pages go to the browser and no web view is made.
    if (!ViewHost::BrowserMode())
        InstallWebViews(*ViewHost::Instance());
    else {
        AnswerDialogsForBrowserTests();
        quitAtEndOfInput(qt);
    }
    std::vector<std::wstring> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(plat::fromUtf8(argv[i]));
    CQVRSkeleton1App app;
    int code = 0;
    if (app.InitInstance(arguments) && app.MainWindow() != nullptr) {
        qt.setQuitOnLastWindowClosed(true);
        screenshotLater(qt, app);
        code = app.MainWindow()->isVisible() || app.CommandLine().m_mainCommand == L"noshow" ? qt.exec() : 0;
    }
    else if (!app.StartFailure().empty())
        code = 1;
    app.ExitInstance();
    return code;
}
