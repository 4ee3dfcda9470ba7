// The main application: the suite's window onto its devices.
#include "CQVRSkeleton1App.h"

#include "plat/text.h"

#include <QApplication>
#include <unistd.h>

// Runs start-up, the event loop while a window exists, then shut-down.
int main(int argc, char** argv)
{
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    QApplication qt(argc, argv);
    std::vector<std::wstring> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(plat::fromUtf8(argv[i]));
    CQVRSkeleton1App app;
    int code = 0;
    if (app.InitInstance(arguments) && app.MainWindow() != nullptr) {
        qt.setQuitOnLastWindowClosed(true);
        code = app.MainWindow()->isVisible() || app.CommandLine().m_mainCommand == L"noshow" ? qt.exec() : 0;
    }
    app.ExitInstance();
    return code;
}
