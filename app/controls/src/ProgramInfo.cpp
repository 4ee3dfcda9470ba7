#include "controls/ProgramInfo.h"

#include "controls/ControlsResources.h"
#include "launch/ProgramLaunch.h"
#include "plat/path.h"

#include <QFile>
#include <QFileInfo>

namespace {

// A desktop entry by its name.
bool isDesktopEntry(const std::filesystem::path& file)
{
    return file.extension() == ".desktop";
}

// The icon source of the tests; empty for the entries' own.
ProgramInfo::IconSource& iconSource()
{
    static ProgramInfo::IconSource source;
    return source;
}

} // namespace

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
    return name.empty() ? plat::toWide(file.filename()) : name;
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

// The entry's Icon= picture or theme icon; none when it names nothing that loads.
std::vector<QIcon> ProgramInfo::IconsOf(const std::filesystem::path& file)
{
    if (iconSource())
        return iconSource()(file);
    const QString icon = QString::fromStdWString(ProgramLaunch::EntryIcon(file));
    if (icon.isEmpty())
        return {};
    QIcon picture;
    if (QFileInfo(icon).isAbsolute())
        picture = QIcon(icon);
    else if (QIcon::hasThemeIcon(icon))
        picture = QIcon::fromTheme(icon);
    if (picture.isNull() || picture.availableSizes().isEmpty())
        return {};
    return {picture};
}

// Replaces the icon source.
void ProgramInfo::SetIconSource(IconSource source)
{
    iconSource() = std::move(source);
}
