// The pane tests' application object, made once for the test process and destroyed with the last
// test object that made it.
#pragma once

#include <QApplication>

#include <memory>

struct ScopedApp {
    ScopedApp()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (QApplication::instance() == nullptr)
            app = std::make_unique<QApplication>(argc, argv);
    }
    int argc = 1;
    char name[21] = "devicelistview_tests";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
};
