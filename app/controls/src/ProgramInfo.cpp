#include "controls/ProgramInfo.h"

#include "controls/ControlsResources.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

// A desktop entry by its name.
bool isDesktopEntry(const std::filesystem::path& file)
{
    return file.extension() == ".desktop";
}

} // namespace

bool ProgramInfo::IsProgram(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return false;
    return isDesktopEntry(file) || ::access(file.c_str(), X_OK) == 0;
}

// Reads the key from the entry's main group; entries are small text files.
std::wstring ProgramInfo::EntryValue(const std::filesystem::path& file, const char* key)
{
    if (!isDesktopEntry(file))
        return {};
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text) || f.size() > (1 << 20))
        return {};
    const QByteArray prefix = QByteArray(key) + '=';
    bool inMain = false;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.startsWith('['))
            inMain = line == "[Desktop Entry]";
        else if (inMain && line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size()).trimmed()).toStdWString();
    }
    return {};
}

std::wstring ProgramInfo::NameOf(const std::filesystem::path& file)
{
    std::wstring name = EntryValue(file, "Name");
    return name.empty() ? file.filename().wstring() : name;
}

QIcon ProgramInfo::DefaultIcon()
{
    InitControlsResources();
    return QIcon(QStringLiteral(":/ICON/354"));
}

// Icon= names a theme icon or a picture file.
QIcon ProgramInfo::IconOf(const std::filesystem::path& file)
{
    const QString icon = QString::fromStdWString(EntryValue(file, "Icon"));
    if (!icon.isEmpty()) {
        if (QFileInfo(icon).isAbsolute()) {
            QIcon picture(icon);
            if (!picture.availableSizes().isEmpty())
                return picture;
        } else if (QIcon::hasThemeIcon(icon)) {
            return QIcon::fromTheme(icon);
        }
    }
    return DefaultIcon();
}
