// The Qt application object of a test program, on the offscreen platform.
#pragma once

#include <QApplication>

namespace qvrtest {

// Made on first use and kept for the process; `name` is the program's name.
inline QApplication& qtApp(const char* name = "qvr_tests")
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

} // namespace qvrtest
