// The widgets' application of the settings tests, made once per process on the offscreen platform.
#pragma once

#include <QApplication>

namespace settingstest {

// The process's QApplication.
inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "qvrsettings_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

} // namespace settingstest
