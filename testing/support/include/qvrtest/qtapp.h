// The Qt application object of a test program, on the offscreen platform (or the one QVR_QT_PLATFORM
// names: a child a test runs under its own X server takes "xcb").
#pragma once

#include <QApplication>
#include <QIcon>
#include <QPointingDevice>

namespace qvrtest {

// Made on first use and kept for the process; `name` is the program's name.
inline QApplication& qtApp(const char* name = "qvr_tests")
{
    // Statics end in the reverse order of their making, and the application's destructor takes its
    // input devices off Qt's own list of them. Qt makes that list when a window first needs a
    // device, after the application: it would then be gone before the application. Made here,
    // before the holder is complete, it outlives the application. The icon theme's loader is made
    // here for the same reason: its clean-up runs among the application's.
    struct Holder {
        int argc = 1;
        char* argv[2];
        QApplication app;
        explicit Holder(const char* program) : argv{const_cast<char*>(program), nullptr}, app(argc, argv)
        {
            QPointingDevice::primaryPointingDevice();
            QIcon::hasThemeIcon(QStringLiteral("printer"));
        }
    };
    const QByteArray platform = qgetenv("QVR_QT_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    static Holder holder(name);
    return holder.app;
}

} // namespace qvrtest
