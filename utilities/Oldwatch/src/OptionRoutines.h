// The small registry and screen routines of the options: a machine-hive text and DWORD, and where
// the desktop's notification area is.
#pragma once

#include <string>

#include "plat/types.h"

namespace oldwatch {

// A text value of a key below HKEY_LOCAL_MACHINE, at most 254 characters; false when the key or
// the value cannot be read.
bool GetRegStringHKLM(const std::wstring& key, const std::wstring& valueName, std::wstring& out);
// A REG_DWORD below HKEY_LOCAL_MACHINE: 0, or -1 with out 0 when it cannot be read.
int LoadRegDWORD(const std::wstring& key, const std::wstring& valueName, DWORD& out);
// Writes a REG_DWORD into an existing key below HKEY_LOCAL_MACHINE (never made).
bool SetRegDWORD(const std::wstring& key, const std::wstring& valueName, DWORD value);

// A rectangle of the screen.
struct NotifyRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const NotifyRect&) const = default;
};
// The notification area of a desktop whose panel is the strip the work area leaves of the screen
// (right and bottom exclusive): near the panel's end; without a panel, the work area's bottom-right
// corner of 150 by 30.
NotifyRect NotifyRectOf(const NotifyRect& screen, const NotifyRect& workArea);
// The same for the primary screen.
NotifyRect GetTrayNotifyRect();

} // namespace oldwatch
