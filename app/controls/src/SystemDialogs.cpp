#include "controls/SystemDialogs.h"

#include <mutex>

namespace {

std::mutex g_hookLock;
SystemDialogs::FileHook g_fileHook;
SystemDialogs::ColorHook g_colorHook;

// The file hook in force.
SystemDialogs::FileHook fileHook()
{
    std::lock_guard<std::mutex> l(g_hookLock);
    return g_fileHook;
}

// Runs a file or folder dialog through the hook or the user; the first selection on OK.
bool runFileDialog(QFileDialog& dialog, std::wstring& path)
{
    if (SystemDialogs::FileHook hook = fileHook())
        return hook(dialog, path);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front().toStdWString();
    return true;
}

} // namespace

// Splits the bar-separated pairs; a trailing empty pair ends the list.
QStringList SystemDialogs::NameFilters(const std::wstring& filter)
{
    QStringList parts = QString::fromStdWString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            break;
        QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

// An open or save dialog with the request's title, default extension, name and filters.
bool SystemDialogs::ChooseFile(QWidget* owner, const FileRequest& request, std::wstring& path)
{
    QFileDialog dialog(owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.saveAs ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.saveAs ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Saving over an existing file asks first (Qt's default, kept explicit).
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!request.title.empty())
        dialog.setWindowTitle(QString::fromStdWString(request.title));
    if (!request.defaultExt.empty())
        dialog.setDefaultSuffix(QString::fromStdWString(request.defaultExt));
    if (!request.fileName.empty())
        dialog.selectFile(QString::fromStdWString(request.fileName));
    dialog.setNameFilters(NameFilters(request.filter));
    return runFileDialog(dialog, path);
}

// A folder dialog of existing folders.
bool SystemDialogs::ChooseFolder(QWidget* owner, const std::wstring& title, std::wstring& folder)
{
    QFileDialog dialog(owner, QString::fromStdWString(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return runFileDialog(dialog, folder) && !folder.empty();
}

// A colour dialog: the 0xRRGGBB number maps straight onto red, green and blue.
int SystemDialogs::ChooseColor(QWidget* owner, int rgb)
{
    QColorDialog dialog(owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    QColor start((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    dialog.setCurrentColor(start);
    ColorHook hook;
    {
        std::lock_guard<std::mutex> l(g_hookLock);
        hook = g_colorHook;
    }
    bool ok = hook ? hook(dialog) : dialog.exec() == QDialog::Accepted;
    QColor end = ok ? dialog.currentColor() : start;
    return (end.red() << 16) | (end.green() << 8) | end.blue();
}

// Installs or removes the file and folder hook.
void SystemDialogs::SetFileTestHook(FileHook hook)
{
    std::lock_guard<std::mutex> l(g_hookLock);
    g_fileHook = std::move(hook);
}

// Installs or removes the colour hook.
void SystemDialogs::SetColorTestHook(ColorHook hook)
{
    std::lock_guard<std::mutex> l(g_hookLock);
    g_colorHook = std::move(hook);
}
