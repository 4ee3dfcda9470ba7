// The pane tests' application object, made once for the test process and destroyed with the last
// test object that made it; the UI manager, destroyed when the tests end.
#pragma once

#include "UIManager.h"

#include <QApplication>

#include <gtest/gtest.h>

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

// A selection starts the UI manager's scan-settings prefetch worker; the manager's end joins it.
struct UIManagerEnd : ::testing::Environment {
    void TearDown() override { UIManager::DestroyInstance(); }
};
inline ::testing::Environment* const kUIManagerEnd = ::testing::AddGlobalTestEnvironment(new UIManagerEnd);
