// The process's skin framework: skin files as the application's style sheet.
#include "controls/SkinFramework.h"

#include "plat/skin.h"
#include "plat/text.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include <filesystem>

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
    plat::skin::Schema schema;
    if (!app || skinFile.empty() || !plat::skin::parseFile(file, schema))
        return false;
    if (!iniName.empty())
        plat::skin::parseFile(file.parent_path() / plat::toUtf8(iniName), schema);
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
