// Calder.OrderSupplies: the supplies ordering program. "/m:" with a model name and "/p:" with a port
// name choose the device shown first; every other argument ("/T=5" among them) is ignored. One
// instance at a time: a second start brings the first one's window forward and ends.
#include <QApplication>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "ViewHost.h"
#include "WebViews.h"
#include "ordersupply/COrderSupplies_isolatedApp.h"
#include "plat/folders.h"
#include "plat/text.h"

// Runs the program.
int main(int argc, char** argv)
{
    if (::geteuid() == 0)
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // The web views share one graphics context, which the web engine needs before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    std::vector<std::wstring> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(plat::fromUtf8(argv[i]));
    // The screen shows in a web view; under the browser-test setting the page goes to the browser.
    if (!ViewHost::BrowserMode())
        InstallWebViews(*ViewHost::Instance());
    // The order link opens in the desktop's browser, and only a web address.
    ViewHost::Instance()->SetNewWindowHandler(
        [](const QUrl& url) { OrderSupply::COrderSupplies_isolatedApp::OpenOrderLink(url); });
    OrderSupply::COrderSupplies_isolatedApp theApp(arguments,
                                                   plat::modulePath(reinterpret_cast<const void*>(&main)));
    theApp.InitInstance();
    const int rc = theApp.ExitInstance();
    ViewHost::DestroyInstance();
    return rc;
}
