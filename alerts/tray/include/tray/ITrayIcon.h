// The tray icon as the tray object keeps it.
#pragma once

#include <string>

#include "plat/types.h"

class ITrayIcon {
public:
    // True when the "Icon" element exists.
    virtual bool Initialize() = 0;
    // Deletes the icon's task.
    virtual HRESULT UnInitialize() = 0;
    // Registers the icon task; its number handed out.
    virtual HRESULT Register(ULONG& taskId) = 0;
    // Deletes the icon task.
    virtual HRESULT Unregister() = 0;
    // Gives the running task another icon and tooltip.
    virtual HRESULT Update(const std::wstring& iconPath, LONG iconIndex, const std::wstring& tooltip) = 0;

protected:
    ~ITrayIcon() = default;
};
