#include "OptionRoutines.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include "CDataManager.h"
#include "Oldwatch.h"
#include "plat/registry.h"

namespace oldwatch {

bool GetRegStringHKLM(const std::wstring& key, const std::wstring& valueName, std::wstring& out)
{
    return CDataManager::GetRegString(key, valueName, out) != 0;
}

int LoadRegDWORD(const std::wstring& key, const std::wstring& valueName, DWORD& out)
{
    const std::optional<DWORD> value = ReadRegDword(HKEY_LOCAL_MACHINE, key, valueName);
    out = value.value_or(0);
    return value ? 0 : -1;
}

bool SetRegDWORD(const std::wstring& key, const std::wstring& valueName, DWORD value)
{
    plat::RegKey k;
    if (k.open(HKEY_LOCAL_MACHINE, key, KEY_WRITE) != ERROR_SUCCESS)
        return false;
    return k.setDword(valueName, value) == ERROR_SUCCESS;
}

// The panel is on the side where the work area stops short of the screen.
NotifyRect NotifyRectOf(const NotifyRect& screen, const NotifyRect& work)
{
    NotifyRect r;
    if (work.bottom < screen.bottom || work.top > screen.top) {
        const bool bottom = work.bottom < screen.bottom;
        r.top = bottom ? work.bottom : screen.top;
        r.bottom = bottom ? screen.bottom : work.top;
        r.left = screen.right - 100;
        r.right = screen.right - 16;
        return r;
    }
    if (work.left > screen.left || work.right < screen.right) {
        const bool left = work.left > screen.left;
        r.left = left ? screen.left : work.right;
        r.right = left ? work.left : screen.right;
        r.top = screen.bottom - 100;
        r.bottom = screen.bottom - 16;
        return r;
    }
    r = work;
    r.left = r.right - 150;
    r.top = r.bottom - 30;
    return r;
}

NotifyRect GetTrayNotifyRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return NotifyRectOf({}, {});
    auto of = [](const QRect& q) { return NotifyRect{q.left(), q.top(), q.right() + 1, q.bottom() + 1}; };
    return NotifyRectOf(of(screen->geometry()), of(screen->availableGeometry()));
}

} // namespace oldwatch
