// The legacy status-monitor manager: started at log-on with "/autorun", by the printer's language
// monitor with its pipe, or by the panel program with a model.
#include <QApplication>

#include "COldwatchApp.h"
#include "Oldwatch.h"
#include "plat/folders.h"

namespace {

// An address in this program, for the platform to tell its path.
void here() {}

} // namespace

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    qt.setQuitOnLastWindowClosed(false);
    static oldwatch::COldwatchApp app;
    const std::filesystem::path executable = plat::modulePath(reinterpret_cast<const void*>(&here));
    oldwatch::SetProgramFolder(executable.parent_path());
    app.SetExecutable(executable);
    if (!app.InitInstance(oldwatch::COldwatchApp::CommandLineOf(argc, argv, executable)))
        return 0;
    return QApplication::exec();
}
