#include "UIServices.h"

#include <filesystem>
#include <system_error>

#include <QGuiApplication>
#include <QScreen>

#include "common/FileUtil.h"
#include "plat/path.h"
#include "plat/text.h"

namespace fs = std::filesystem;

// No window has an input context to ask.
int IsImeOpen(void* window)
{
    (void)window;
    return 0;
}

// Truncates dpi / 96 * 100.
int ScalePercentOf(double dotsPerInch)
{
    return static_cast<int>(dotsPerInch / 96.0 * 100.0);
}

// The primary screen's horizontal logical dpi as a percent.
int GetScreenScalePercent()
{
    QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                          ? QGuiApplication::primaryScreen()
                          : nullptr;
    return screen != nullptr ? ScalePercentOf(screen->logicalDotsPerInchX()) : 100;
}

// Deletes the USB pictures; files that cannot be deleted and a missing folder are ignored.
void ClearImageCache()
{
    fs::path folder = plat::toPath(FileUtil::GetAllUsersFolder()) / "IMG_DB";
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().find("USB") != std::wstring::npos && it->is_regular_file(ec))
            fs::remove(it->path(), ec);
    }
}
