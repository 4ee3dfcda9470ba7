#include "pcscan/DefaultApplication.h"

#include "controls/ProgramInfo.h"

#include <plat/text.h>

#include <QPainter>

// Qt's "signals" keyword is a field name in GIO's headers.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <cstdint>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

namespace DefaultApplication {

namespace {

// Appends a little-endian number of `bytes` bytes.
void put(std::vector<char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

// The content type of a file of that extension, then its default application's entry.
std::optional<std::filesystem::path> EntryFor(const std::wstring& extension)
{
    if (extension.empty())
        return std::nullopt;
    const std::string name = "file" + plat::toUtf8(extension);
    std::unique_ptr<gchar, decltype(&g_free)> type(g_content_type_guess(name.c_str(), nullptr, 0, nullptr),
                                                   g_free);
    if (!type || g_content_type_is_unknown(type.get()))
        return std::nullopt;
    std::unique_ptr<GAppInfo, decltype(&g_object_unref)> app(
        g_app_info_get_default_for_type(type.get(), FALSE), g_object_unref);
    if (!app || !G_IS_DESKTOP_APP_INFO(app.get()))
        return std::nullopt;
    const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(app.get()));
    if (file == nullptr)
        return std::nullopt;
    return std::filesystem::path(file);
}

// The entry's Name=.
std::wstring DescriptionOf(const std::filesystem::path& entry)
{
    return ProgramInfo::NameOf(entry);
}

// A light grey square with the icon's 32-pixel picture on it.
QImage IconPicture(const QIcon& icon)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(242, 242, 242));
    QPainter painter(&image);
    painter.drawPixmap(0, 0, icon.pixmap(32, 32));
    painter.end();
    return image;
}

// File header, information header, then the rows from the bottom, blue-green-red-alpha.
bool WriteBmp(const QImage& source, const std::filesystem::path& file)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    const auto width = static_cast<std::uint32_t>(image.width());
    const auto height = static_cast<std::uint32_t>(image.height());
    const std::uint32_t pixels = width * height * 4;
    std::vector<char> out;
    put(out, 0x4D42, 2);
    put(out, 14 + 40 + pixels, 4);
    put(out, 0, 4);
    put(out, 14 + 40, 4);
    put(out, 40, 4);
    put(out, width, 4);
    put(out, height, 4);
    put(out, 1, 2);
    put(out, 32, 2);
    put(out, 0, 4);
    put(out, pixels, 4);
    for (int i = 0; i < 4; ++i)
        put(out, 0, 4);
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            put(out, row[x], 4);
    }
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path part = file.string() + ".part";
    {
        std::ofstream f(part, std::ios::binary | std::ios::trunc);
        if (!f.write(out.data(), static_cast<std::streamsize>(out.size())) || !f.flush()) {
            f.close();
            std::filesystem::remove(part, ec);
            return false;
        }
    }
    std::filesystem::rename(part, file, ec);
    if (ec)
        std::filesystem::remove(part, ec);
    return !ec;
}

// Letters, digits, "_" and "-", not empty.
bool IsPictureName(const std::wstring& id)
{
    if (id.empty())
        return false;
    for (wchar_t c : id)
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
              c == L'-'))
            return false;
    return true;
}

// The entry's name; its first icon, when it has one that loads, written as the picture.
std::optional<std::wstring> NameAndPicture(const std::wstring& extension, const std::filesystem::path& picture)
{
    const std::optional<std::filesystem::path> entry = EntryFor(extension);
    if (!entry)
        return std::nullopt;
    if (!picture.empty()) {
        const std::vector<QIcon> icons = ProgramInfo::IconsOf(*entry);
        if (!icons.empty() && !icons.front().isNull())
            WriteBmp(IconPicture(icons.front()), picture);
    }
    return DescriptionOf(*entry);
}

} // namespace DefaultApplication
