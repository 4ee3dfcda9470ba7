// What the dialog tests share: the offscreen application, typing, and a screenshot kept in the build
// folder.
#pragma once

#include "TestApp.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <string>

namespace testapp {

// The application object the widgets need.
inline QApplication& app()
{
    return TestApp();
}

// Types the text into the edit, character by character, as its validator and limit allow.
inline void Type(QLineEdit* edit, const QString& text)
{
    for (QChar c : text)
        edit->insert(QString(c));
}

// Shows the widget and keeps its picture as `name`.png in the screenshot folder; the picture size.
inline QSize Screenshot(QWidget& widget, const char* name)
{
    std::filesystem::path dir = qEnvironmentVariableIsSet("QVR_SCREENSHOT_DIR")
                                    ? std::filesystem::path(qgetenv("QVR_SCREENSHOT_DIR").toStdString())
                                    : std::filesystem::path(QVR_SCREENSHOT_DIR);
    std::filesystem::create_directories(dir);
    const bool shown = widget.isVisible();
    widget.show();
    QApplication::processEvents();
    QPixmap picture = widget.grab();
    picture.save(QString::fromStdString((dir / (std::string(name) + ".png")).string()), "PNG");
    if (!shown)
        widget.hide();
    return picture.size();
}

} // namespace testapp
