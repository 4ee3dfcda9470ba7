// The process's skin framework: skin files as the application's style sheet.
#include "controls/SkinFramework.h"

#include "plat/skin.h"
#include "plat/text.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The whole text of a file; false when it cannot be read.
bool readText(const std::filesystem::path& file, std::string& text)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

} // namespace

// The one framework of the process.
SkinFramework& SkinFramework::instance()
{
    static SkinFramework framework;
    return framework;
}

// Builds the style sheet of the skin and sets it on the application, on its own thread.
bool SkinFramework::LoadSkin(const std::wstring& skinFile, const std::wstring& iniName)
{
    QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    std::filesystem::path file(plat::toUtf8(skinFile));
    std::string text;
    if (!app || skinFile.empty() || !readText(file, text))
        return false;
    plat::skin::Schema schema;
    plat::skin::parseInto(text, schema);
    if (!iniName.empty() && readText(file.parent_path() / plat::toUtf8(iniName), text))
        plat::skin::parseInto(text, schema);
    QString sheet = QString::fromStdString(plat::skin::styleSheet(schema));
    if (sheet.isEmpty())
        return false;
    if (QThread::currentThread() == app->thread())
        app->setStyleSheet(sheet);
    else
        QMetaObject::invokeMethod(
            app, [app, sheet] { app->setStyleSheet(sheet); }, Qt::BlockingQueuedConnection);
    return true;
}
