// The application object the widgets of the controls' tests need, on the offscreen platform.
#pragma once

#include <QApplication>

// Made on first use and kept for the process.
inline QApplication& TestApp()
{
    static int argc = 1;
    static char name[] = "qvrcontrols_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}
