// The program this PC opens files of an extension with (the desktop's default application for the
// extension's content type), its name, and its icon as the 32 x 32 bitmap the settings pages show.
// The PC-scan and PC-fax settings plug-ins both use it.
#pragma once

#include <QIcon>
#include <QImage>

#include <filesystem>
#include <optional>
#include <string>

namespace DefaultApplication {

// The desktop entry of the default application for files ending in the extension (".pdf");
// none when the desktop names none.
std::optional<std::filesystem::path> EntryFor(const std::wstring& extension);
// The program's name as the desktop entry gives it.
std::wstring DescriptionOf(const std::filesystem::path& entry);
// The icon drawn on a 32 x 32 square of RGB(242, 242, 242).
QImage IconPicture(const QIcon& icon);
// Writes an uncompressed 32-bit bitmap file (14-byte file header, 40-byte header, rows bottom up);
// false, nothing left behind, when it cannot be written.
bool WriteBmp(const QImage& image, const std::filesystem::path& file);
// Whether a format id can name a picture file: letters, digits, "_" and "-" only.
bool IsPictureName(const std::wstring& id);
// The default application's name for files ending in the extension, its first icon drawn into
// `picture` (an empty path draws nothing; a picture that cannot be drawn keeps the old file); none
// when the desktop names no application.
std::optional<std::wstring> NameAndPicture(const std::wstring& extension, const std::filesystem::path& picture);

} // namespace DefaultApplication
