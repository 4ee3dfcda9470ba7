// The Qt application of the supplies program's window tests, made once for the process, and their
// fixture.
#pragma once

#include "SuppliesTestSupport.h"
#include "ViewHost.h"
#include "ordersupply/UIManager.h"

#include <QApplication>
#include <QByteArray>

#include <unistd.h>

namespace supplies_test {

// An offscreen application that the web engine can run in: its views share one graphics context,
// and as root its sandbox cannot run. It stays for the process: its fonts go with the process, not
// before the font cache's thread storage.
inline void makeApplication()
{
    static int argc = 1;
    static char name[] = "supplies_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (QApplication::instance() == nullptr) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        new QApplication(argc, argv);
    }
}

// The user's home with the application; the UI manager and the screens' host go after each test.
class SuppliesWindows : public SuppliesHome {
protected:
    void SetUp() override
    {
        SuppliesHome::SetUp();
        makeApplication();
    }
    void TearDown() override
    {
        OrderSupply::UIManager::DestroyInstance();
        ViewHost::DestroyInstance();
        SuppliesHome::TearDown();
    }
};

} // namespace supplies_test
