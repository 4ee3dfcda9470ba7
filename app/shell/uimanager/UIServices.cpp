#include "UIServices.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <filesystem>
#include <system_error>

#include <QGuiApplication>
#include <QScreen>

#include "common/FileUtil.h"
#include "plat/text.h"

namespace fs = std::filesystem;

// Walks the interfaces for the first IPv4 address outside 127.0.0.0/8.
std::wstring LocalIPv4Address()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::wstring();
    std::wstring found;
    for (ifaddrs* a = list; a != nullptr && found.empty(); a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_UP) == 0 ||
            (a->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        in_addr address = reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr;
        if ((ntohl(address.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &address, text, sizeof text) != nullptr)
            found = plat::fromUtf8(text);
    }
    freeifaddrs(list);
    return found;
}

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
    fs::path folder = fs::path(FileUtil::GetAllUsersFolder()) / "IMG_DB";
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().wstring().find(L"USB") != std::wstring::npos && it->is_regular_file(ec))
            fs::remove(it->path(), ec);
    }
}
