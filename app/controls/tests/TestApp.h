// The application object the widgets of the controls' tests need, on the offscreen platform.
#pragma once

#include "qvrtest/qtapp.h"

#include <QApplication>
#include <QPointingDevice>

#include <memory>

// Made on first use and kept for the process.
inline QApplication& TestApp()
{
    return qvrtest::qtApp("qvrcontrols_tests");
}

// An application object for one test that sends key events: it is destroyed with the test, before
// the exit handlers remove the input devices those events brought. None is made when one exists.
class ScopedTestApp {
public:
    ScopedTestApp()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (QApplication::instance() == nullptr)
            app_ = std::make_unique<QApplication>(argc_, argv_);
    }

private:
    int argc_ = 1;
    char name_[18] = "qvrcontrols_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

// Shows the widget and saves its picture as `name`.png in the screenshot folder
// (QVR_SCREENSHOT_DIR, else the build folder's); false when it could not be saved.
inline bool SaveScreenshot(QWidget& w, const std::string& name)
{
    const char* env = std::getenv("QVR_SCREENSHOT_DIR");
    std::filesystem::path dir =
        env != nullptr && *env != 0 ? std::filesystem::path(env) : std::filesystem::path(QVR_SCREENSHOT_DIR);
    std::filesystem::create_directories(dir);
    w.show();
    QApplication::processEvents();
    QPixmap picture = w.grab();
    return picture.width() > 20 &&
           picture.save(QString::fromStdString((dir / (name + ".png")).string()), "PNG");
}

// A mouse of the tests' own for the events they send, so that no input device of the application
// object outlives it when the whole test program runs in one process.
inline const QPointingDevice* TestMouse()
{
    static QPointingDevice device(QStringLiteral("controls test mouse"), 1, QInputDevice::DeviceType::Mouse,
                                  QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position,
                                  1, 3);
    return &device;
}
